#pragma once

#include "Manager/DisplayFormat.h"

#include <QColor>
#include <QFont>
#include <QGraphicsObject>
#include <QPixmap>

namespace KeltoManager {
class I_Manager;
}

namespace KeltoManager::Resource {
class I_ResourceManager;
}

namespace KeltoManager::UI {

class TintedPixmaps;

// One DMX port of a node's port view: a tinted box, a direction arrow, an RDM indicator, the
// port letter, the universe in the user's display format and, at the bottom, the DMX start
// address, "INPUT" or the RDM device count.
class DMXPort : public QGraphicsObject {
    Q_OBJECT
public:
    // Pictures come from `pictures`, which must outlive the port.
    DMXPort(QPointF position, QSizeF size, I_Manager* manager, Resource::I_ResourceManager* resources,
            TintedPixmaps& pictures, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Recomputes the inner rectangles and fonts from the size and moves the item to its position.
    void updateLayout();
    // Fetches the pictures tinted with the current colours; only colours that changed are looked up.
    void updateTextures();
    void setSize(QSizeF size);

    void setRdmActive(bool active);
    void setInput(bool input);
    void setHighlight(bool highlight);
    void setBoxColor(const QColor& colour);
    void setLetter(const QString& letter);
    void setUniverseText(const QString& text);
    void setCountText(const QString& text);
    // Count 10000 means "no RDM on this port": indicator off and "-"; 0 shows "-" with the
    // indicator on.
    void setDeviceCount(int count);
    // Shown instead of the count from now on, in green; the port becomes an output.
    void setStartAddress(int address);

    bool isInput() const { return input; }
    QColor arrowColour() const { return arrowColor; }
    QColor rdmColour() const { return rdmColor; }
    QColor boxColour() const { return boxColor; }
    QString universe() const { return universeText; }
    QString count() const { return countText; }
    QString portLetter() const { return letter; }

private:
    struct Tint {
        QString path;
        QColor colour;
        QPixmap pixmap;
        bool fetched = false;
    };
    void refresh(Tint& texture, const QColor& colour);

    bool highlight = false;
    bool hasStartAddress = false;
    int startAddress = 0;
    I_Manager* manager;
    TintedPixmaps& pictures;
    DisplayFormat displayFormat;
    QPointF position;
    QSizeF size;
    QColor boxColor{ Qt::white };
    Tint boxTexture;
    QColor arrowColor{ Qt::white };
    Tint inputTexture;
    Tint outputTexture;
    QRectF arrowRect;
    QColor rdmColor{ Qt::white };
    Tint rdmTexture;
    QRectF rdmRect;
    QFont letterFont;
    QColor letterColor{ Qt::white };
    QRectF letterRect;
    QString letter{ QStringLiteral("A") };
    QFont universeFont;
    QColor universeColor{ Qt::white };
    QRectF universeRect;
    QString universeText{ QStringLiteral("-") };
    QFont countFont;
    QColor countColor{ Qt::white };
    QRectF countRect;
    QString countText{ QStringLiteral("1") };
    QFont labelFont;
    QColor labelColor{ 0, 190, 255 };
    QRectF labelRect;
    QString labelText{ QStringLiteral("INPUT") };
    bool input = false;
};

} // namespace KeltoManager::UI
