/*
 * Draws the DMX ports of one node in a graphics scene and connects them to the scripts in both
 * directions. Scripts address a port by its number; every setter finds it through port() and
 * reports whether it exists. Mouse presses, releases and moves go the other way, through
 * sendMouseEvent, as named script events. addPort fills the numbered list and the scene together,
 * so the order of its calls decides the port numbers.
 */
#include "UI/PortView/DMXPortView.h"

#include "Lua/I_Lua.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/MainScripts.h"
#include "Lua/ScriptEvent.h"
#include "UI/PortView/DMXPort.h"

#include <QMouseEvent>

namespace KeltoManager::UI {

DMXPortView::DMXPortView(Lua::I_Lua* lua, QWidget* parent)
    : QGraphicsView(parent), lua(lua), portScene(new QGraphicsScene(this))
{
    // Without an index the scene keeps no search tree up to date as items change; a lookup goes
    // through all items.
    portScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(portScene);
    // No frame: the view's coordinates, which the scripts receive, are the scene's.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(24, 24);
}

void DMXPortView::addPort(DMXPort* port)
{
    portList.append(port);
    portScene->addItem(port);
}

DMXPort* DMXPortView::port(qint64 number) const
{
    // The range is checked in 64 bits before narrowing: 4294967297 would otherwise become index 0
    // and hit the first port.
    return number >= 1 && number <= portList.size() ? portList.at(int(number - 1)) : nullptr;
}

bool DMXPortView::setPortBoxColor(qint64 number, const QColor& colour)
{
    DMXPort* target = port(number);
    if (target)
        target->setBoxColor(colour);
    // The pointer converts to bool: false tells the caller that no port has this number.
    return target;
}

bool DMXPortView::setPortUniverse(qint64 number, const QString& universe)
{
    DMXPort* target = port(number);
    if (target)
        target->setUniverseText(universe);
    return target;
}

bool DMXPortView::setPortDeviceCount(qint64 number, int count)
{
    DMXPort* target = port(number);
    if (target)
        target->setDeviceCount(count);
    return target;
}

bool DMXPortView::setPortInput(qint64 number, bool input)
{
    DMXPort* target = port(number);
    if (target)
        target->setInput(input);
    return target;
}

bool DMXPortView::setPortHighlight(qint64 number, bool highlight)
{
    DMXPort* target = port(number);
    if (target)
        target->setHighlight(highlight);
    return target;
}

bool DMXPortView::setPortStartAddress(qint64 number, int address)
{
    DMXPort* target = port(number);
    if (target)
        target->setStartAddress(address);
    return target;
}

// The base handlers are not called: the scene and its ports never see the mouse.
void DMXPortView::mousePressEvent(QMouseEvent* event) { sendMouseEvent("GLMousePress", event); }

void DMXPortView::mouseReleaseEvent(QMouseEvent* event) { sendMouseEvent("GLMouseRelease", event); }

void DMXPortView::mouseMoveEvent(QMouseEvent* event) { sendMouseEvent("GLMouseMove", event); }

void DMXPortView::sendMouseEvent(const char* name, const QMouseEvent* event)
{
    const QPointF position = event->localPos();
    // For a move this is Qt::NoButton, 0, because button() names only the button that caused the
    // event.
    const int button = int(event->button());
    // The callback captures locals by reference, so it has to run before this function returns.
    // Scripts receive name, view, x, y and button in this order.
    Lua::sendScriptEvent(*lua, QString::fromLatin1(Lua::MainScripts::kDeviceList), [&](Lua::I_LuaScript* script) {
        script->pushString(name);
        script->pushPointer(static_cast<void*>(this));
        script->pushInteger(qRound(position.x()));
        script->pushInteger(qRound(position.y()));
        script->pushInteger(button);
    });
}

} // namespace KeltoManager::UI
