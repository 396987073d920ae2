#include "UI/PortView/UniverseLabel.h"

#include <algorithm>

namespace KeltoManager::UI::UniverseLabel {
namespace {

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
        return QString::asprintf("%d%d.%d.%d", u >> 12, (u >> 8) & 15, (u >> 4) & 15, u & 15);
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

} // namespace KeltoManager::UI::UniverseLabel
