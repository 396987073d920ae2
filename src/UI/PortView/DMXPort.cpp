/*
 * Draws one port of a port view as a graphics item: a tinted box, a direction arrow, an RDM mark
 * and up to three texts. Setters store state and ask for a repaint; those that alter a colour go
 * through updateTextures(), which fetches just the tints that changed from the shared picture
 * cache. A size change recomputes each rectangle and font in updateLayout(), so paint() mostly
 * places ready-made parts. A start address, once set, takes precedence over the input and output
 * forms in paint().
 */
#include "UI/PortView/DMXPort.h"

#include "Manager/I_Manager.h"
#include "Resource/I_ResourceManager.h"
#include "UI/Painting/TintedPixmaps.h"
#include "UI/PortView/UniverseLabel.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace KeltoManager::UI {
namespace {

const char* const kFontFamily = "Source Code Pro";
// The device count that setDeviceCount() takes to mean no RDM, not a number to show.
constexpr int kNoRdmCount = 10000;
// The arrow picture's width to height; used when the picture cannot be read.
constexpr qreal kFallbackArrowRatio = 2.0;

QFont portFont(qreal pointSize, int weight = QFont::Normal)
{
    // The floor of 1 keeps the font valid for a port of no height, as QFont rejects point sizes of
    // zero or less.
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPointSizeF(std::max<qreal>(1, pointSize));
    font.setWeight(weight);
    return font;
}

} // namespace

DMXPort::DMXPort(QPointF position, QSizeF size, I_Manager* manager, Resource::I_ResourceManager* resources,
                 TintedPixmaps& pictures, QGraphicsItem* parent)
    : QGraphicsObject(parent),
      manager(manager),
      pictures(pictures),
      displayFormat(this->manager->displayFormat()),
      position(position),
      size(size)
{
    boxTexture.path = resources->resolvePath(QStringLiteral(":/textures/DMX_NODE_PORT_BORDER_BG.png"));
    inputTexture.path = resources->resolvePath(QStringLiteral(":/textures/DIR_IN.png"));
    outputTexture.path = resources->resolvePath(QStringLiteral(":/textures/DIR_OUT.png"));
    rdmTexture.path = resources->resolvePath(QStringLiteral(":/textures/RDM_ON.png"));
    // Must follow the path assignments: the layout reads the arrow picture for its proportions and
    // then fetches the tints.
    updateLayout();
    // With this port as the context object, Qt drops the connection when the port is destroyed.
    // The universe label is built in paint(), so a new format needs just a repaint.
    connect(this->manager, &I_Manager::displayFormatChanged, this, [this](DisplayFormat format) {
        displayFormat = format;
        update();
    });
}

QRectF DMXPort::boundingRect() const { return QRectF(QPointF(0, 0), size); }

QPainterPath DMXPort::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void DMXPort::setSize(QSizeF newSize)
{
    // Has to come before the size changes, because boundingRect() is derived from it and the scene
    // must learn of the old area first.
    prepareGeometryChange();
    size = newSize;
    updateLayout();
}

void DMXPort::updateLayout()
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QPixmap arrow = pictures.original(inputTexture.path);
    // An arrow picture of 40 by 20 gives a ratio of 2; at a port height of 64 the arrow is then 32
    // wide and 16 high.
    const qreal ratio = arrow.height() > 0 ? qreal(arrow.width()) / arrow.height() : kFallbackArrowRatio;

    arrowRect = QRectF(0.075 * w, 0.075 * h, ratio * h / 4, h / 4);
    rdmRect = QRectF(0.075 * w / 4, 0.75 * h - 0.075 * h / 1.5, ratio * h / 4, h / 4);
    letterRect = QRectF(0.5 * w + w / 8, 0.075 * h / 1.5, w / 4, h / 4);
    universeRect = QRectF(0, h / 4, w, h / 2 - h / 32);
    countRect = QRectF(w / 2 - w / 24, 0.75 * h - 0.075 * h, w / 2, h / 4);
    labelRect = QRectF(0, 0.75 * h - 0.075 * h / 1.5, w, h / 4);

    letterFont = portFont(h / 5);
    universeFont = portFont(h / 5);
    countFont = portFont(h / 6);
    // Keeps the weight a start address gave the label.
    labelFont = portFont(h / 6, hasStartAddress ? QFont::Normal : QFont::Bold);

    setPos(position);
    updateTextures();
}

void DMXPort::refresh(Tint& texture, const QColor& colour)
{
    // The fetched flag forces the first load even if the wanted colour equals the one the tint
    // starts with.
    if (texture.fetched && texture.colour == colour)
        return;
    texture.pixmap = pictures.tinted(texture.path, colour);
    texture.colour = colour;
    texture.fetched = true;
}

void DMXPort::updateTextures()
{
    refresh(boxTexture, boxColor);
    refresh(inputTexture, arrowColor);
    refresh(outputTexture, arrowColor);
    refresh(rdmTexture, rdmColor);
    update();
}

void DMXPort::setRdmActive(bool active)
{
    rdmColor = active ? QColor(0, 240, 0) : QColor(128, 128, 128);
    updateTextures();
}

void DMXPort::setInput(bool isInput)
{
    input = isInput;
    // Without the highlight both directions share one red; with it, inputs turn blue and outputs
    // yellow.
    if (!highlight)
        arrowColor = QColor(255, 32, 0);
    else
        arrowColor = input ? QColor(0, 180, 255) : QColor(255, 200, 0);
    updateTextures();
}

void DMXPort::setHighlight(bool active)
{
    highlight = active;
    // Runs the colour choice again for the unchanged direction.
    setInput(input);
}

void DMXPort::setBoxColor(const QColor& colour)
{
    boxColor = colour;
    updateTextures();
}

void DMXPort::setLetter(const QString& text)
{
    letter = text;
    update();
}

void DMXPort::setUniverseText(const QString& text)
{
    universeText = text;
    update();
}

void DMXPort::setCountText(const QString& text)
{
    countText = text;
    update();
}

void DMXPort::setDeviceCount(int count)
{
    if (count == kNoRdmCount) {
        countText = QStringLiteral("-");
        setRdmActive(false);
        return;
    }
    // Zero devices also show a dash, but the RDM mark turns green, unlike the no-RDM case above,
    // which leaves it grey.
    countText = count == 0 ? QStringLiteral("-") : QString::number(count);
    setRdmActive(true);
}

void DMXPort::setStartAddress(int address)
{
    hasStartAddress = true;
    startAddress = address;
    labelColor = QColor(0, 240, 0);
    labelFont.setWeight(QFont::Normal);
    // Clears the input state, yet paint() still picks the input arrow, since it tests
    // hasStartAddress as well.
    setInput(false);
}

void DMXPort::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const qreal w = size.width();
    const qreal h = size.height();
    if (w <= 0 || h <= 0)
        return;
    painter->setClipRect(option->exposedRect);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    const QPixmap& box = boxTexture.pixmap;
    painter->drawPixmap(QRectF(0, 0, w, h), box, box.rect());
    // The RDM mark belongs to plain outputs; inputs and ports with a start address get the input
    // arrow alone.
    if (!input && !hasStartAddress) {
        painter->drawPixmap(arrowRect, outputTexture.pixmap, outputTexture.pixmap.rect());
        painter->drawPixmap(rdmRect, rdmTexture.pixmap, rdmTexture.pixmap.rect());
    } else {
        painter->drawPixmap(arrowRect, inputTexture.pixmap, inputTexture.pixmap.rect());
    }

    painter->setFont(letterFont);
    painter->setPen(letterColor);
    painter->drawText(letterRect, Qt::AlignCenter, letter);

    const QString universeLabel = UniverseLabel::text(universeText, displayFormat);
    // The size is set anew on each paint, replacing the one from updateLayout(): text, format or
    // height may have changed, and fitToWidth() works on this same font object. Its result must be
    // in place before the font goes to the painter.
    universeFont.setPointSizeF(UniverseLabel::pointSize(universeText, displayFormat, h));
    UniverseLabel::fitToWidth(universeFont, universeLabel, UniverseLabel::room(w), painter->device());
    painter->setFont(universeFont);
    painter->setPen(universeColor);
    painter->drawText(universeRect, Qt::AlignCenter, universeLabel);

    // One text fills the bottom line: the start address first, else the label of an input, else
    // the device count of an output, which sits right of the RDM mark.
    if (hasStartAddress) {
        painter->setFont(labelFont);
        painter->setPen(labelColor);
        painter->drawText(labelRect, Qt::AlignCenter, QString::number(startAddress));
    } else if (input) {
        painter->setFont(labelFont);
        painter->setPen(labelColor);
        painter->drawText(labelRect, Qt::AlignCenter, labelText);
    } else {
        painter->setFont(countFont);
        painter->setPen(countColor);
        painter->drawText(countRect, Qt::AlignCenter, countText);
    }
}

} // namespace KeltoManager::UI
