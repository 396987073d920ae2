/*
 * Shows a byte array as address, hex and text columns on a grid of equal character cells, and lets
 * the hex digits be overwritten. The cursor counts digits, not bytes: digit 2n is the high half of
 * byte n and 2n+1 the low half. Keys, clicks and typed digits move it through one method that
 * clamps it, scrolls to its line and repaints. Painting and mouse hits share the same geometry
 * methods, so the layout must be changed there and not in either one alone.
 */
#include "UI/HexEdit/HexEdit.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace KeltoManager::UI {
namespace {

const QColor kHighlightColour(100, 100, 100);
const QColor kAddressAreaColour(40, 40, 40);
// Readable on the address area whatever the palette.
const QColor kAddressTextColour(200, 200, 200);
// With 16 bytes per line this is 32, the cursor's step for one line up or down.
const int kDigitsPerLine = 2 * HexEdit::kBytesPerLine;

// Gives 0 to 15, or -1 unless the text is exactly one hex digit; keys that produce no text also
// end up at -1.
int hexValue(const QString& text)
{
    if (text.size() != 1)
        return -1;
    const QChar c = text.at(0);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

HexEdit::HexEdit(QWidget* parent) : QAbstractScrollArea(parent)
{
    QFont mono(QStringLiteral("Droid Sans Mono"), 10);
    // The hint and the fixed pitch ask Qt for another monospaced font when the named one is not
    // installed.
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    setFont(mono);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    updateScrollBars();
}

void HexEdit::setData(const QByteArray& data)
{
    bytes = data;
    // The old position could lie beyond the end of the new data. No dataChanged is emitted here;
    // that is left to typed digits.
    cursor = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void HexEdit::setReadOnly(bool value)
{
    readOnly = value;
    // The caret is hidden in read-only mode, so the view has to be redrawn.
    viewport()->update();
}

QString HexEdit::hexText(int line) const
{
    QStringList pairs;
    const int end = std::min<int>(bytes.size(), (line + 1) * kBytesPerLine);
    for (int i = line * kBytesPerLine; i < end; ++i)
        pairs.append(QString::number(quint8(bytes.at(i)), 16).rightJustified(2, QLatin1Char('0')));
    return pairs.join(QLatin1Char(' '));
}

QSize HexEdit::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return QSize(lineWidth() + frame + verticalScrollBar()->sizeHint().width(), 8 * lineHeight() + frame);
}

// At least 1, because the mouse code divides by it; the line height has the same floor.
int HexEdit::charWidth() const { return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0'))); }

int HexEdit::lineHeight() const { return std::max(1, fontMetrics().height()); }

// Counts whole lines only: 100 pixels at 15 per line give 6. A cut-off seventh line is painted,
// but the cursor scrolls it fully into view.
int HexEdit::visibleLines() const { return std::max(1, viewport()->height() / lineHeight()); }

int HexEdit::addressDigits() const
{
    int digits = 4;
    // Four digits reach offset 0xffff, and each further 4 bits add one: a last offset of 0x12345
    // leaves 1 after the shift, which makes 5 digits.
    for (int last = std::max(0, bytes.size() - 1) >> 16; last > 0; last >>= 4)
        ++digits;
    return digits;
}

// Address area, one character of space, the 16 digit pairs, two characters, the text column.
int HexEdit::hexLeft() const { return (addressDigits() + 2) * charWidth(); }

// With 4 address digits the hex column starts at cell 6, the text at 6 + 49 = 55, and the line is
// 55 + 17 = 72 cells wide.
int HexEdit::asciiLeft() const { return hexLeft() + (3 * kBytesPerLine + 1) * charWidth(); }

int HexEdit::lineWidth() const { return asciiLeft() + (kBytesPerLine + 1) * charWidth(); }

void HexEdit::updateScrollBars()
{
    // The range stops where the last line reaches the bottom: 100 lines with 20 visible scroll to
    // 80 at most.
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - visibleLines()));
    verticalScrollBar()->setPageStep(visibleLines());
    horizontalScrollBar()->setRange(0, std::max(0, lineWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void HexEdit::moveCursor(int digit)
{
    // The position just past the last digit is allowed. After 16 full bytes that is 32, which
    // would fall on a line that does not exist, so the line is capped separately.
    cursor = std::clamp(digit, 0, digitCount());
    const int line = std::min(cursor / kDigitsPerLine, std::max(0, lineCount() - 1));
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value())
        bar->setValue(line);
    else if (line >= bar->value() + visibleLines())
        bar->setValue(line - visibleLines() + 1);
    viewport()->update();
}

void HexEdit::overwriteDigit(int value)
{
    if (readOnly || cursor >= digitCount())
        return;
    const int index = cursor / 2;
    const quint8 before = quint8(bytes.at(index));
    // Replaces one half and keeps the other: typing 5 on 0x3c gives 0x5c at an even cursor and
    // 0x35 at an odd one.
    const quint8 after = cursor % 2 == 0 ? quint8((value << 4) | (before & 0x0f)) : quint8((before & 0xf0) | value);
    bytes[index] = char(after);
    moveCursor(cursor + 1);
    // Retyping the same digit moves the cursor but reports no change.
    if (after != before)
        emit dataChanged();
}

void HexEdit::keyPressEvent(QKeyEvent* event)
{
    // Cursor 70 gives line start 64. Moves may overshoot either end, since moveCursor clamps them.
    // Digits pressed with Ctrl, Alt or Meta, or in read-only mode, go to the base class, so
    // shortcuts do not alter data.
    const int lineStart = cursor - cursor % kDigitsPerLine;
    if (event->matches(QKeySequence::MoveToNextChar))
        moveCursor(cursor + 1);
    else if (event->matches(QKeySequence::MoveToPreviousChar))
        moveCursor(cursor - 1);
    else if (event->matches(QKeySequence::MoveToNextLine))
        moveCursor(cursor + kDigitsPerLine);
    else if (event->matches(QKeySequence::MoveToPreviousLine))
        moveCursor(cursor - kDigitsPerLine);
    else if (event->matches(QKeySequence::MoveToNextPage))
        moveCursor(cursor + visibleLines() * kDigitsPerLine);
    else if (event->matches(QKeySequence::MoveToPreviousPage))
        moveCursor(cursor - visibleLines() * kDigitsPerLine);
    else if (event->matches(QKeySequence::MoveToStartOfLine))
        moveCursor(lineStart);
    else if (event->matches(QKeySequence::MoveToEndOfLine))
        moveCursor(std::min(lineStart + kDigitsPerLine, digitCount()) - 1);
    else if (event->matches(QKeySequence::MoveToStartOfDocument))
        moveCursor(0);
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        moveCursor(digitCount());
    else if (const int digit = hexValue(event->text());
             digit >= 0 && !readOnly && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        overwriteDigit(digit);
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void HexEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const int cw = charWidth();
    // Adding the scroll offset turns the viewport position into the unscrolled coordinates that
    // the column methods use.
    const int x = event->pos().x() + horizontalScrollBar()->value();
    const int line = verticalScrollBar()->value() + event->pos().y() / lineHeight();
    int column = 0;
    int digit = 0;
    if (x >= asciiLeft()) {
        column = (x - asciiLeft()) / cw;
    } else {
        // Each byte takes three cells, two digits and a space: character 7 is the low digit of
        // byte 2, and the space at 8 counts as that digit too. Clicks in the address area fall on
        // the line's first digit.
        const int character = std::max(0, x - hexLeft()) / cw;
        column = character / 3;
        digit = std::min(character % 3, 1);
    }
    // A click right of the last column picks the last byte of the line; one below the data is
    // clamped by moveCursor.
    column = std::min(column, kBytesPerLine - 1);
    moveCursor((line * kBytesPerLine + column) * 2 + digit);
}

void HexEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    // The background is filled before the translation, so it covers the viewport at every
    // horizontal scroll position.
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.translate(-horizontalScrollBar()->value(), 0);

    const int cw = charWidth();
    const int lh = lineHeight();
    const int ascent = fontMetrics().ascent();
    painter.fillRect(QRect(0, 0, hexLeft() - cw, area.height()), kAddressAreaColour);

    const int cursorByte = cursor / 2;
    const bool showCaret = hasFocus() && !readOnly && cursor < digitCount();
    for (int row = 0; row * lh < area.height(); ++row) {
        const int line = verticalScrollBar()->value() + row;
        if (line >= lineCount())
            break;
        const int top = row * lh;
        const int first = line * kBytesPerLine;
        // The size test leaves out the position past the end. The highlights are painted before
        // the text, which would otherwise be covered.
        if (cursorByte >= first && cursorByte < first + kBytesPerLine && cursorByte < bytes.size()) {
            const int column = cursorByte - first;
            painter.fillRect(QRect(hexLeft() + 3 * column * cw, top, 2 * cw, lh), kHighlightColour);
            painter.fillRect(QRect(asciiLeft() + column * cw, top, cw, lh), kHighlightColour);
            if (showCaret)
                painter.fillRect(QRect(hexLeft() + (3 * column + cursor % 2) * cw, top + lh - 2, cw, 2),
                                 palette().color(QPalette::Text));
        }

        QString text;
        for (int i = first; i < std::min<int>(bytes.size(), first + kBytesPerLine); ++i) {
            const char c = bytes.at(i);
            // Only printable ASCII is shown as itself. Bytes from 0x80 up become dots whether char
            // is signed or not, as they fail one of the two tests.
            text.append(c >= 0x20 && c < 0x7f ? QLatin1Char(c) : QLatin1Char('.'));
        }
        painter.setPen(kAddressTextColour);
        drawOnGrid(painter, cw, top + ascent, QString::number(first, 16).rightJustified(addressDigits(), QLatin1Char('0')));
        painter.setPen(palette().color(QPalette::Text));
        drawOnGrid(painter, hexLeft(), top + ascent, hexText(line));
        drawOnGrid(painter, asciiLeft(), top + ascent, text);
    }
}

void HexEdit::drawOnGrid(QPainter& painter, int left, int baseline, const QString& text) const
{
    // One character per cell: a whole string would drift from the cells by the font's
    // fractional advance, away from the highlight and the mouse's columns.
    const int cw = charWidth();
    for (int i = 0; i < text.size(); ++i)
        painter.drawText(left + i * cw, baseline, text.at(i));
}

void HexEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The visible lines and width depend on the viewport's size, so both scroll ranges are worked
    // out again.
    updateScrollBars();
}

void HexEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret is drawn only with focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void HexEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace KeltoManager::UI
