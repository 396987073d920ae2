/*
 * Draws one grid cell: a fill colour, a channel number and the value as text. The constructor
 * fixes the fonts and text rectangles from the cell size, the setters store state and ask for a
 * repaint, and paint() reads that state without changing it.
 */
#include "UI/DMXGrid/DMXChannel.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace KeltoManager::UI {

static const QString kGridFontFamily = QStringLiteral("Source Code Pro");

DMXChannel::DMXChannel(float x, float y, float width, float height) : width(width), height(height)
{
    channelFont.setFamily(kGridFontFamily);
    channelFont.setPointSizeF(height / 5);
    valueFont.setFamily(kGridFontFamily);
    valueFont.setPointSizeF(height / 3.5);
    // The number a tenth of the width in and 0.08 of the height down; the value in the lower 0.55.
    const float insetX = width * 0.12f;
    const float insetY = height * 0.12f;
    channelRect = QRectF(insetX / 1.2, insetY / 1.5, width, height / 5);
    const qreal valueHeight = height * 0.25 + insetY / 0.4;
    valueRect = QRectF(0, height - valueHeight, width, valueHeight);
    setPos(x, y);
}

void DMXChannel::setValue(quint8 value)
{
    if (value == lastValue)
        return;
    lastValue = value;
    fillColour = colourFor(value);
    update();
}

void DMXChannel::setDisplayMode(int displayMode)
{
    mode = displayMode;
    update();
}

void DMXChannel::setShowChannelNumber(bool show)
{
    showChannelNumber = show;
    update();
}

void DMXChannel::setChannelText(const QString& text)
{
    channelText = text;
    update();
}

QString DMXChannel::valueLabel(int mode, quint8 value)
{
    switch (mode) {
    case Hexadecimal:
        return QString::number(value, 16).toUpper();
    case Percent:
        // Integer division rounds down: 128 gives 50, 254 gives 99, and only 255 reads 100.
        return QString::number(int(value) * 100 / 255);
    case NoValue:
        return QString();
    default:
        return QString::number(value);
    }
}

QColor DMXChannel::colourFor(quint8 value)
{
    // Green runs from 44 to 200, so 128 gives 122; at 0 all three parts are 44 and the cell is
    // dark grey.
    const int green = int(float(value) / 255.0f * 156.0f + 44.0f);
    return QColor(44, green, 44);
}

// The size stays as constructed, so the setters need no prepareGeometryChange().
QRectF DMXChannel::boundingRect() const { return QRectF(0, 0, width, height); }

QPainterPath DMXChannel::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void DMXChannel::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setClipRect(option->exposedRect);
    // Taken from the whole transform, so it follows the view's scale: 1 is unscaled, and at half
    // size the number is dropped.
    const qreal levelOfDetail = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    painter->fillRect(boundingRect(), fillColour);
    if (levelOfDetail > kChannelNumberMinLevelOfDetail && showChannelNumber) {
        painter->setFont(channelFont);
        painter->setPen(channelPen);
        painter->drawText(channelRect, Qt::AlignLeft | Qt::AlignVCenter, channelText);
    }
    const QString label = valueLabel();
    // NoValue gives an empty label, which leaves the fill and, if shown, the number.
    if (label.isEmpty())
        return;
    painter->setFont(valueFont);
    painter->setPen(valuePen);
    painter->drawText(valueRect, Qt::AlignCenter, label);
}

} // namespace KeltoManager::UI
