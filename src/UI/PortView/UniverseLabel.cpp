#include "UI/PortView/UniverseLabel.h"

#include <QFontMetricsF>

#include <algorithm>

namespace KeltoManager::UI::UniverseLabel {
namespace {

// Share of the port's width on each side that a label leaves free: the box picture's frame
// (6 of its 128 pixels) and a gap of 2.
constexpr qreal kBoxMargin = 8.0 / 128;

quint16 universeNumber(const QString& universeText)
{
    bool ok = false;
    const ushort value = universeText.toUShort(&ok, 10);
    return ok ? value : 0;
}

} // namespace

QString letters(quint32 universe)
{
    if (universe == 0)
        return QStringLiteral("0");
    QString label;
    // Each step takes one letter off the right; A..Z stand for 1..26, so there is no zero digit.
    while (universe > 0) {
        const quint32 digit = (universe - 1) % 26;
        label.prepend(QChar(char('A' + digit)));
        universe = (universe - 1) / 26;
    }
    return label;
}

QString text(const QString& universeText, DisplayFormat format)
{
    const quint16 u = universeNumber(universeText);
    switch (format) {
    case DisplayFormat::Hex:
        return QString::asprintf("%02X.%X.%X", u >> 8, (u >> 4) & 15, u & 15);
    case DisplayFormat::Base16:
        // Net, sub-net and universe, each in decimal: the net's two hex digits written side by
        // side in decimal would read 7 and 15 as "715".
        return QString::asprintf("%02d.%d.%d", u >> 8, (u >> 4) & 15, u & 15);
    case DisplayFormat::Letters:
        return letters(u);
    case DisplayFormat::Decimal:
        break;
    }
    return universeText;
}

qreal pointSize(const QString& universeText, DisplayFormat format, qreal height)
{
    const int length = universeText.size();
    qreal size = height / 3.5;
    switch (format) {
    case DisplayFormat::Decimal:
        size = length < 4 ? height / 3.5 : length == 4 ? height / 4.5 : height / 5;
        break;
    case DisplayFormat::Hex:
        size = height / 6;
        break;
    case DisplayFormat::Base16:
        size = height / 7.5;
        break;
    case DisplayFormat::Letters:
        size = length < 3 ? height / 3.5 : height / 4;
        break;
    }
    return std::max<qreal>(1, size);
}

qreal room(qreal portWidth) { return std::max<qreal>(0, portWidth * (1 - 2 * kBoxMargin)); }

void fitToWidth(QFont& font, const QString& label, qreal width, QPaintDevice* device)
{
    const qreal needed = QFontMetricsF(font, device).horizontalAdvance(label);
    if (needed > width && needed > 0)
        font.setPointSizeF(std::max<qreal>(1, font.pointSizeF() * width / needed));
}

} // namespace KeltoManager::UI::UniverseLabel
