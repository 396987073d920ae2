#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QRectF>
#include <QString>

namespace KeltoManager::UI {

// One slot of a universe in the DMX grid: a square whose green follows the value, with the
// channel number at the top and the value below it.
class DMXChannel : public QGraphicsItem {
public:
    // How the value is written; any other number reads as Decimal.
    enum DisplayMode { Decimal = 0, Hexadecimal = 1, Percent = 2, NoValue = 3 };
    // Channel numbers are left out when the grid is drawn smaller than this.
    static constexpr float kChannelNumberMinLevelOfDetail = 0.85f;

    DMXChannel(float x, float y, float width, float height);

    // Repaints only when the value changed: the monitor sets all 512 cells every 16 ms.
    void setValue(quint8 value);
    void setDisplayMode(int mode);
    void setShowChannelNumber(bool show);
    void setChannelText(const QString& text);

    quint8 value() const { return lastValue; }
    QColor colour() const { return fillColour; }
    int displayMode() const { return mode; }
    bool showsChannelNumber() const { return showChannelNumber; }
    QString channelNumberText() const { return channelText; }
    QRectF channelNumberRect() const { return channelRect; }
    QRectF valueTextRect() const { return valueRect; }
    // The text drawn for the value; empty when none is drawn.
    QString valueLabel() const { return valueLabel(mode, lastValue); }
    static QString valueLabel(int mode, quint8 value);
    // The fill colour that shows a value.
    static QColor colourFor(quint8 value);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    int mode = Decimal;
    float width;
    float height;
    QColor fillColour{ 0, 255, 0 };
    bool showChannelNumber = true;
    QFont channelFont;
    QColor channelPen{ Qt::white };
    QRectF channelRect;
    QString channelText = QStringLiteral("512");
    quint8 lastValue = 255;
    QFont valueFont;
    QColor valuePen{ Qt::white };
    QRectF valueRect;
};

} // namespace KeltoManager::UI
