#pragma once

#include "Logging/WarningLimiter.h"
#include "Network/InterfaceEntry.h"
#include "Network/InterfaceNotifier.h"
#include "Network/InterfaceRecord.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace KeltoManager::Network {

// The process-wide list of interfaces the lighting protocols may use, each with the user's
// enabled flag. Built by Init and refreshed every 4000 ms. GUI thread only.
class InterfaceController {
public:
    using Entries = std::vector<InterfaceEntry>;
    using InterfaceSource = std::function<QList<InterfaceRecord>()>;

    static constexpr int kRefreshIntervalMs = 4000;

    // Builds the list from scratch and starts the refresh timer.
    static void Init();
    // The refresh: adds and removes interfaces when the number of usable ones changed, and
    // brings the stored record of every listed interface up to date.
    static void UpdateInterfaces();
    // The usable interfaces of the system, in the system's order.
    static QList<InterfaceRecord> GetAllInterfaces();
    // Both return whether they changed the list.
    static bool AddNewInterfaces(const QList<InterfaceRecord>& current);
    static bool RemoveLostInterfaces(const QList<InterfaceRecord>& current);

    // True for an address of any listed interface, enabled or not. A hash lookup: every
    // controller asks it for every datagram.
    static bool IsLocalAddress(const QHostAddress& address);
    static bool ContainsInterface(const InterfaceRecord& iface);
    // The first entry with that interface index, or null; valid until the list changes.
    static InterfaceEntry* FindByIndex(int interfaceIndex);
    // Human-readable name of the first entry with that index; empty when none has it.
    static QString InterfaceName(int interfaceIndex);

    // The list as it stands, read-only; valid until the list changes.
    static const Entries& Listed();
    // How many listed interfaces are enabled: the ones datagrams leave by.
    static int EnabledCount();
    // Through these the settings window flips `enabled`; nothing else of an entry may change.
    static Entries::iterator InterfacesBegin();
    static Entries::iterator InterfacesEnd();

    static InterfaceNotifier& Notifier();

    // Where the system's interfaces are read from; an empty source restores the system's own.
    static void SetInterfaceSource(InterfaceSource source);
    // The clock that paces the lines every refresh would repeat (at most one a minute per
    // subject); an empty clock restores the list's own. What was logged is forgotten.
    static void SetLogClock(Logging::WarningLimiter::Clock clock);
};

} // namespace KeltoManager::Network
