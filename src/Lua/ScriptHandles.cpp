#include "Lua/ScriptHandles.h"

#include "Lua/I_ScriptPortView.h"

namespace KeltoManager::Lua {

const void* ScriptHandles::addPortView(I_ScriptPortView* view)
{
    QObject* object = view ? view->object() : nullptr;
    if (!object)
        return nullptr;
    if (!portViews.contains(object)) {
        portViews.insert(object, view);
        // Only the address is used once the view is being destroyed.
        connect(object, &QObject::destroyed, this, [this, object] { portViews.remove(object); });
    }
    return object;
}

I_ScriptPortView* ScriptHandles::portView(const void* handle) const { return handle ? portViews.value(handle) : nullptr; }

} // namespace KeltoManager::Lua
