#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

namespace KeltoManager::Wire {

// Reads fixed-offset fields of outside input. A byte outside the input reads as zero, so no
// read ever leaves the buffer; callers still check minimum lengths where a short input must
// be dropped rather than zero-filled.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& input) : data(input.constData()), length(input.size()) {}

    int size() const { return length; }
    // True when [offset, offset + count) lies inside the input.
    bool has(qint64 offset, qint64 count) const
    {
        return offset >= 0 && count >= 0 && offset + count <= qint64(length);
    }

    quint8 u8(qint64 offset) const { return has(offset, 1) ? quint8(data[offset]) : 0; }
    quint16 u16le(qint64 offset) const { return quint16(le(offset, 2)); }
    quint16 u16be(qint64 offset) const { return quint16(be(offset, 2)); }
    quint32 u32le(qint64 offset) const { return le(offset, 4); }
    quint32 u32be(qint64 offset) const { return be(offset, 4); }

    // An unsigned number `width` bytes wide (at most 4), least or most significant byte first.
    quint32 le(qint64 offset, int width) const
    {
        quint32 value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | u8(offset + i);
        return value;
    }
    quint32 be(qint64 offset, int width) const
    {
        quint32 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | u8(offset + i);
        return value;
    }

    // Exactly `count` bytes; the part beyond the input is zero.
    QByteArray bytes(qint64 offset, int count) const
    {
        QByteArray out(qMax(count, 0), '\0');
        const qint64 first = qBound<qint64>(0, offset, length);
        const qint64 last = qBound<qint64>(0, offset + out.size(), length);
        if (last > first)
            memcpy(out.data() + (first - offset), data + first, size_t(last - first));
        return out;
    }

    // True when the input holds exactly `expected` at offset.
    bool matches(qint64 offset, const QByteArray& expected) const
    {
        return has(offset, expected.size()) && memcmp(data + offset, expected.constData(), size_t(expected.size())) == 0;
    }

    // UTF-8 text of a field `width` bytes wide, ending at its first zero byte or at its width.
    QString text(qint64 offset, int width) const
    {
        const QByteArray field = bytes(offset, width);
        const int end = field.indexOf('\0');
        return QString::fromUtf8(field.constData(), end < 0 ? field.size() : end);
    }

private:
    const char* data;
    int length;
};

} // namespace KeltoManager::Wire
