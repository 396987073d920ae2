#!/usr/bin/env python3
"""Draws the device-list pictures and icons that the scripts and profiles name, as small RGBA
PNG files: the node models (resources/img/<name>.png), the identify lamp and the indicator
icons (resources/img/theme/<name>.png). Plain Python, no imaging library: shapes are sampled
4 x 4 times per pixel and laid over each other.

    scripts/draw-device-pictures.py        (from the project folder)
"""

import math
import os
import struct
import zlib

SAMPLES = 4

BODY = (58, 60, 66, 255)
BODY_EDGE = (96, 100, 108, 255)
SOCKET = (24, 24, 26, 255)
SOCKET_RING = (150, 150, 156, 255)
PIN = (190, 190, 196, 255)
SCREEN = (40, 110, 160, 255)
WHITE = (255, 255, 255, 255)


def rounded_rect(x0, y0, x1, y1, r, colour):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside, colour


def circle(cx, cy, r, colour):
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r), colour


def polygon(points, colour):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside, colour


def render(width, height, shapes):
    rows = []
    for py in range(height):
        row = bytearray()
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    r = g = b = a = 0.0
                    for inside, (cr, cg, cb, ca) in shapes:
                        if inside(x, y):
                            alpha = ca / 255.0
                            r = cr * alpha + r * (1 - alpha)
                            g = cg * alpha + g * (1 - alpha)
                            b = cb * alpha + b * (1 - alpha)
                            a = alpha + a * (1 - alpha)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                # Colour without its coverage, as PNG stores it.
                row += bytes(int(min(255, round(c / n / alpha))) for c in acc[:3])
            else:
                row += b"\0\0\0"
            row.append(int(round(alpha * 255)))
        rows.append(bytes(row))
    return rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# Node pictures: a box 128 x 24 with its DMX sockets.

def node_body(width=128, height=24):
    return [rounded_rect(0.5, 1.5, width - 0.5, height - 1.5, 4, BODY_EDGE),
            rounded_rect(1.5, 2.5, width - 1.5, height - 2.5, 3, BODY)]


def xlr_sockets(count, x0, x1, cy, r):
    shapes = []
    step = (x1 - x0) / count
    for i in range(count):
        cx = x0 + step * (i + 0.5)
        shapes += [circle(cx, cy, r, SOCKET_RING), circle(cx, cy, r - 1.2, SOCKET)]
        for k in range(3):
            angle = math.pi / 2 + k * 2 * math.pi / 3
            shapes.append(circle(cx + math.cos(angle) * r * 0.45, cy - math.sin(angle) * r * 0.45, 0.9, PIN))
    return shapes


def square_sockets(count, x0, x1, cy, size, led=None):
    shapes = []
    step = (x1 - x0) / count
    for i in range(count):
        cx = x0 + step * (i + 0.5)
        shapes += [rounded_rect(cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2, 1.5, SOCKET_RING),
                   rounded_rect(cx - size / 2 + 1, cy - size / 2 + 1, cx + size / 2 - 1, cy + size / 2 - 1, 1, SOCKET)]
        if led:
            shapes.append(circle(cx, cy - size / 2 - 2.5, 1.3, led[i % len(led)]))
    return shapes


def screen(x0, x1):
    return [rounded_rect(x0, 6, x1, 18, 2, SOCKET_RING), rounded_rect(x0 + 1, 7, x1 - 1, 17, 1.5, SCREEN)]


PIXEL_COLOURS = [(255, 60, 60, 255), (60, 220, 60, 255), (70, 110, 255, 255)]

NODES = {
    "LITE": node_body() + xlr_sockets(2, 40, 120, 12, 8),
    "4SPORT": node_body() + xlr_sockets(4, 8, 120, 12, 8),
    "4PORT": node_body() + square_sockets(4, 6, 122, 12, 12),
    "4PORT_SCREEN": node_body() + screen(6, 34) + xlr_sockets(4, 38, 124, 12, 7.5),
    "6PORT": node_body() + xlr_sockets(6, 6, 122, 12, 7.5),
    "6PORT_LED": node_body() + square_sockets(6, 6, 122, 13.5, 10, PIXEL_COLOURS),
    "QUADRIN_1x6": node_body() + screen(4, 22) + xlr_sockets(6, 24, 126, 12, 7),
    "8PORT": node_body() + xlr_sockets(8, 4, 124, 12, 6.5),
    "16PORT": node_body() + xlr_sockets(8, 4, 124, 7.5, 3.6) + xlr_sockets(8, 4, 124, 16.5, 3.6),
    "BELCOR": node_body() + [rounded_rect(6, 7, 30, 17, 2, (230, 170, 40, 255))]
              + square_sockets(4, 34, 124, 13.5, 10, PIXEL_COLOURS),
}


# The identify lamp, 24 x 24; the scripts tint it red while it blinks on.

def lamp(glass, glow):
    shapes = []
    if glow:
        shapes.append(circle(12, 10, 11, (255, 255, 255, 70)))
    shapes += [circle(12, 10, 7.5, glass),
               rounded_rect(8.5, 15, 15.5, 18.5, 1, (170, 170, 176, 255)),
               rounded_rect(9.5, 18.5, 14.5, 21.5, 1.5, (120, 120, 126, 255))]
    return shapes


LAMPS = {
    "LAMPOFF": lamp((110, 110, 116, 255), False),
    "LAMPON": lamp(WHITE, True),
}


# Theme icons, 16 x 16.

def indicator(colour, right):
    x0, x1 = (9, 15) if right else (1, 7)
    dark = tuple(int(c * 0.45) for c in colour[:3]) + (255,)
    return [rounded_rect(x0, 2, x1, 14, 3, dark), rounded_rect(x0 + 1, 3, x1 - 1, 13, 2, colour)]


def warning(colour):
    return [polygon([(8, 1), (15.5, 14.5), (0.5, 14.5)], colour),
            rounded_rect(7.1, 5, 8.9, 10.5, 0.8, SOCKET),
            circle(8, 12.4, 1.1, SOCKET)]


GREEN = (0, 220, 60, 255)
RED = (230, 30, 30, 255)
THEME = {
    "IND_GREEN_LEFT": indicator(GREEN, False),
    "IND_RED_LEFT": indicator(RED, False),
    "IND_GREEN_RIGHT": indicator((0, 240, 0, 255), True),
    "IND_RED_RIGHT": indicator(RED, True),
    "IND_PURPLE_RIGHT": indicator((220, 40, 255, 255), True),
    "IND_GOLD_RIGHT": indicator((228, 207, 0, 255), True),
    "warning_orange": warning((255, 160, 0, 255)),
}


def main():
    base = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "img")
    os.makedirs(os.path.join(base, "theme"), exist_ok=True)
    for sets, folder, width, height in ((NODES, "", 128, 24), (LAMPS, "", 24, 24), (THEME, "theme", 16, 16)):
        for name, shapes in sets.items():
            path = os.path.join(base, folder, name + ".png")
            write_png(path, width, height, render(width, height, shapes))
            print(path)


if __name__ == "__main__":
    main()
