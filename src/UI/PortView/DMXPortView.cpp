#include "UI/PortView/DMXPortView.h"

#include "Lua/I_Lua.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/MainScripts.h"
#include "Lua/ScriptEvent.h"
#include "UI/PortView/DMXPort.h"

#include <QMouseEvent>
#include <QSet>

namespace KeltoManager::UI {
namespace {

QSet<const void*>& liveViews()
{
    static QSet<const void*> views;
    return views;
}

} // namespace

DMXPortView::DMXPortView(Lua::I_Lua* lua, QWidget* parent)
    : QGraphicsView(parent), lua(lua), portScene(new QGraphicsScene(this))
{
    liveViews().insert(this);
    portScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(portScene);
    // No frame: the view's coordinates, which the scripts receive, are the scene's.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(24, 24);
}

DMXPortView::~DMXPortView() { liveViews().remove(this); }

bool DMXPortView::isLive(const void* view) { return view && liveViews().contains(view); }

void DMXPortView::addPort(DMXPort* port)
{
    portList.append(port);
    portScene->addItem(port);
}

DMXPort* DMXPortView::port(qint64 number) const
{
    return number >= 1 && number <= portList.size() ? portList.at(int(number - 1)) : nullptr;
}

// The base handlers are not called: the scene and its ports never see the mouse.
void DMXPortView::mousePressEvent(QMouseEvent* event) { sendMouseEvent("GLMousePress", event); }

void DMXPortView::mouseReleaseEvent(QMouseEvent* event) { sendMouseEvent("GLMouseRelease", event); }

void DMXPortView::mouseMoveEvent(QMouseEvent* event) { sendMouseEvent("GLMouseMove", event); }

void DMXPortView::sendMouseEvent(const char* name, const QMouseEvent* event)
{
    const QPointF position = event->localPos();
    const int button = int(event->button());
    Lua::sendScriptEvent(*lua, QString::fromLatin1(Lua::MainScripts::kDeviceList), [&](Lua::I_LuaScript* script) {
        script->pushString(name);
        script->pushPointer(static_cast<void*>(this));
        script->pushInteger(qRound(position.x()));
        script->pushInteger(qRound(position.y()));
        script->pushInteger(button);
    });
}

} // namespace KeltoManager::UI
