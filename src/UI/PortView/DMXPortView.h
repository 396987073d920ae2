#pragma once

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
class DMXPortView : public QGraphicsView {
    Q_OBJECT
public:
    // A null host means the process-wide one.
    explicit DMXPortView(Lua::I_Lua* lua, QWidget* parent = nullptr);
    ~DMXPortView() override;

    // Whether the address is a port view that still exists: scripts keep contexts of views
    // whose rows are gone.
    static bool isLive(const void* view);

    // The scene takes ownership.
    void addPort(DMXPort* port);
    const QList<DMXPort*>& ports() const { return portList; }
    // Port `number` counted from 1; null outside 1..ports.
    DMXPort* port(qint64 number) const;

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
