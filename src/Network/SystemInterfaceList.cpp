/*
 * Forwards each call to the static functions of InterfaceController, so the object holds no state
 * and callers that use I_InterfaceList work on the one shared list.
 */
#include "Network/SystemInterfaceList.h"

#include "Network/InterfaceController.h"

namespace KeltoManager::Network {

SystemInterfaceList::Entries::iterator SystemInterfaceList::begin() { return InterfaceController::InterfacesBegin(); }

SystemInterfaceList::Entries::iterator SystemInterfaceList::end() { return InterfaceController::InterfacesEnd(); }

int SystemInterfaceList::enabledCount() const { return InterfaceController::EnabledCount(); }

InterfaceNotifier& SystemInterfaceList::notifier() { return InterfaceController::Notifier(); }

} // namespace KeltoManager::Network
