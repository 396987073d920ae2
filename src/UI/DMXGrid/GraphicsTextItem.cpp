/*
 * Draws a text block centred in a rectangle measured from its font; the size is measured again
 * when the font changes, and paint() relies on it.
 */
#include "UI/DMXGrid/GraphicsTextItem.h"

#include <QPainter>
#include <QPixmap>

namespace KeltoManager::UI {

GraphicsTextItem::GraphicsTextItem(const QString& text) : itemText(text)
{
    bounds = measure();
    setPos(0, 0);
}

void GraphicsTextItem::setPosition(float x, float y) { setPos(x, y); }

void GraphicsTextItem::setFont(const QFont& newFont)
{
    // Has to come before bounds changes, or the scene's index keeps the old rectangle.
    prepareGeometryChange();
    font = newFont;
    bounds = measure();
}

void GraphicsTextItem::setColour(const QColor& newColour)
{
    colour = newColour;
    update();
}

void GraphicsTextItem::setTextVisible(bool show)
{
    visible = show;
    update();
}

QRectF GraphicsTextItem::measure() const
{
    // A painter needs a device to measure text; nothing is drawn on this pixmap.
    QPixmap surface(1, 1);
    QPainter painter(&surface);
    painter.setFont(font);
    const QRectF laidOut = painter.boundingRect(QRectF(0, 0, 0, 0), Qt::AlignCenter, itemText);
    // Centring on an empty rectangle gives a negative origin, so only the size is kept.
    return QRectF(0, 0, laidOut.width(), laidOut.height());
}

QRectF GraphicsTextItem::boundingRect() const { return bounds; }

QPainterPath GraphicsTextItem::shape() const
{
    QPainterPath path;
    path.addRect(bounds);
    return path;
}

void GraphicsTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!visible)
        return;
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(bounds, Qt::AlignCenter, itemText);
}

} // namespace KeltoManager::UI
