#pragma once

#include <QColor>
#include <QString>

class QObject;

namespace KeltoManager::Lua {

// What the port-view host functions do to a node's port view. Ports are numbered from 1; a
// setter given a number outside the view's ports does nothing and returns false.
class I_ScriptPortView {
public:
    virtual ~I_ScriptPortView() = default;

    // The view as an object: its address is the context the scripts hold, and its end ends
    // the context.
    virtual QObject* object() = 0;

    virtual bool setPortBoxColor(qint64 port, const QColor& colour) = 0;
    virtual bool setPortUniverse(qint64 port, const QString& universe) = 0;
    virtual bool setPortDeviceCount(qint64 port, int count) = 0;
    virtual bool setPortInput(qint64 port, bool input) = 0;
    virtual bool setPortHighlight(qint64 port, bool highlight) = 0;
    virtual bool setPortStartAddress(qint64 port, int address) = 0;
};

} // namespace KeltoManager::Lua
