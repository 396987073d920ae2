#pragma once

#include "Lua/I_ScriptPortView.h"

#include <QGraphicsView>
#include <QList>

namespace KeltoManager::Lua {
class I_Lua;
}

namespace KeltoManager::UI {

class DMXPort;

// The picture of one node's DMX ports, placed in a list cell. Its address is the "context"
// the scripts hold; mouse presses, moves (while a button is held) and releases go to the
// script "main_deviceList" for its drag selection of ports.
class DMXPortView : public QGraphicsView, public Lua::I_ScriptPortView {
    Q_OBJECT
public:
    // A null host means the process-wide one.
    explicit DMXPortView(Lua::I_Lua* lua, QWidget* parent = nullptr);

    // The scene takes ownership.
    void addPort(DMXPort* port);
    const QList<DMXPort*>& ports() const { return portList; }
    // Port `number` counted from 1; null outside 1..ports.
    DMXPort* port(qint64 number) const;

    QObject* object() override { return this; }
    bool setPortBoxColor(qint64 number, const QColor& colour) override;
    bool setPortUniverse(qint64 number, const QString& universe) override;
    bool setPortDeviceCount(qint64 number, int count) override;
    bool setPortInput(qint64 number, bool input) override;
    bool setPortHighlight(qint64 number, bool highlight) override;
    bool setPortStartAddress(qint64 number, int address) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void sendMouseEvent(const char* name, const QMouseEvent* event);

    Lua::I_Lua* lua;
    QGraphicsScene* portScene;
    QList<DMXPort*> portList;
};

} // namespace KeltoManager::UI
