#pragma once

#include <QHash>
#include <QObject>

namespace KeltoManager::Lua {

class I_ScriptPortView;

// The objects the host has handed to scripts as light userdata, by the address the scripts
// hold. Scripts keep handles after their objects are gone and the console can pass any
// address, so a host function uses a handle only once it is found here; an object leaves the
// table when it is destroyed.
class ScriptHandles : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The view's handle (its object's address), valid until the view is destroyed.
    const void* addPortView(I_ScriptPortView* view);
    // Null unless the handle is that of a live port view.
    I_ScriptPortView* portView(const void* handle) const;

private:
    QHash<const void*, I_ScriptPortView*> portViews;
};

} // namespace KeltoManager::Lua
