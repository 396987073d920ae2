#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QString>

namespace KeltoManager::UI {

// A block of text, possibly several lines, drawn centred in its own bounding rectangle.
class GraphicsTextItem : public QGraphicsItem {
public:
    explicit GraphicsTextItem(const QString& text);

    void setPosition(float x, float y);
    void setFont(const QFont& font);
    void setColour(const QColor& colour);
    // Hides the text without hiding the item.
    void setTextVisible(bool visible);

    QString text() const { return itemText; }
    bool textVisible() const { return visible; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // The size of the text laid out centred, at (0, 0).
    QRectF measure() const;

    bool visible = true;
    QFont font;
    QColor colour;
    QString itemText;
    QRectF bounds;
};

} // namespace KeltoManager::UI
