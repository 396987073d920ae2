/*
 * Keeps the process-wide list of usable network interfaces with their enabled flags and answers
 * questions about addresses and indexes from it. Init fills the list and starts a timer whose
 * ticks run UpdateInterfaces, which compares the list with the system and signals the notifier
 * when something changed. The static methods share one state object without a lock, so they belong
 * on a single thread. Address and index questions are answered from lookups that must be rebuilt
 * after every change to the entries.
 */
#include "Network/InterfaceController.h"

#include "Logging/Logging.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace KeltoManager::Network {
namespace {

constexpr const char* kChannel = "NETWORK";

struct ListState {
    InterfaceController::Entries entries;
    // When set, replaces the query to the system; when empty, systemInterfaces is used.
    InterfaceController::InterfaceSource source;
    // The application owns the timer; the QPointer turns null when it is deleted, so a later Init
    // creates a new one.
    QPointer<QTimer> timer;
    // Lookups rebuilt whenever the list changes, so the per-datagram questions are cheap.
    QSet<quint32> ipv4Addresses;
    QSet<QHostAddress> otherAddresses;
    // Interface index to position in entries. Erasing an entry shifts the positions behind it, so
    // a stale map would lead to the wrong entry or past the end.
    QHash<int, int> positionByIndex;
    // The refresh runs every 4000 ms: what it finds unchanged is logged once a minute.
    std::optional<Logging::WarningLimiter> logLimiter{ std::in_place };
};

ListState& state()
{
    static ListState listState;
    return listState;
}

bool mayLog(const QString& subject) { return state().logLimiter->allow(subject); }

QList<InterfaceRecord> systemInterfaces()
{
    QList<InterfaceRecord> records;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : all)
        records.append(InterfaceRecord::fromSystem(iface));
    return records;
}

void rebuildLookups()
{
    ListState& s = state();
    s.ipv4Addresses.clear();
    s.otherAddresses.clear();
    s.positionByIndex.clear();
    for (int position = 0; position < int(s.entries.size()); ++position) {
        const InterfaceRecord& record = s.entries[size_t(position)].interface;
        // When two entries carry the same index, the one earlier in the list answers for it.
        if (!s.positionByIndex.contains(record.index))
            s.positionByIndex.insert(record.index, position);
        for (const QNetworkAddressEntry& entry : record.addressEntries) {
            bool isIPv4 = false;
            const quint32 ipv4 = entry.ip().toIPv4Address(&isIPv4);
            if (isIPv4)
                s.ipv4Addresses.insert(ipv4);
            else
                s.otherAddresses.insert(entry.ip());
        }
    }
}

const InterfaceRecord* findByIdentity(const QList<InterfaceRecord>& records, const QString& identity)
{
    for (const InterfaceRecord& record : records) {
        if (record.identity() == identity)
            return &record;
    }
    return nullptr;
}

bool listedByName(const QString& name)
{
    for (const InterfaceEntry& entry : state().entries) {
        if (entry.interface.name == name)
            return true;
    }
    return false;
}

// The system's record of a listed interface: the one with its identity and name, else (a
// renamed adapter) one with its identity that no other entry holds by name. Interfaces that
// share a hardware address (VLANs of one adapter) must not take each other's record.
const InterfaceRecord* currentRecordOf(const InterfaceRecord& listed, const QList<InterfaceRecord>& current)
{
    const QString identity = listed.identity();
    const InterfaceRecord* renamed = nullptr;
    for (const InterfaceRecord& record : current) {
        if (record.identity() != identity)
            continue;
        if (record.name == listed.name)
            return &record;
        // Only a fallback, so the search goes on: a later record with the listed name still wins.
        // If eth0 and eth0.10 share an identity and are both listed, neither can be taken for a
        // renamed version of the other.
        if (!renamed && !listedByName(record.name))
            renamed = &record;
    }
    return renamed;
}

// A listed interface keeps its flag and place, but its addresses and index follow the system.
bool refreshListedRecords(const QList<InterfaceRecord>& current)
{
    bool changed = false;
    for (InterfaceEntry& entry : state().entries) {
        const InterfaceRecord* now = currentRecordOf(entry.interface, current);
        // Without a matching record the entry stays as it was; dropping entries is left to
        // RemoveLostInterfaces.
        if (now && *now != entry.interface) {
            entry.interface = *now;
            changed = true;
        }
    }
    return changed;
}

} // namespace

// Starts the list afresh, so flags the user changed are lost when it is called again. Wi-Fi
// interfaces begin disabled and others enabled. The notifier is not signalled.
void InterfaceController::Init()
{
    KM_INFO(kChannel, "Initializing Network Interfaces!");
    ListState& s = state();
    s.entries.clear();
    const QList<InterfaceRecord> usable = GetAllInterfaces();
    for (const InterfaceRecord& record : usable) {
        s.entries.push_back(InterfaceEntry{ record, record.type != QNetworkInterface::Wifi });
        KM_INFO(kChannel, "Adding interface: {0}", record.humanReadableName);
    }
    rebuildLookups();

    // A second Init reuses the timer, so the refresh is not connected twice; start then only
    // restarts the interval. The application object must exist by now, as it becomes the timer's
    // parent.
    if (!s.timer) {
        s.timer = new QTimer(QCoreApplication::instance());
        QObject::connect(s.timer, &QTimer::timeout, s.timer, &InterfaceController::UpdateInterfaces);
    }
    s.timer->start(kRefreshIntervalMs);
}

void InterfaceController::UpdateInterfaces()
{
    if (mayLog(QStringLiteral("refresh")))
        KM_INFO(kChannel, "Refreshing network interfaces");
    const QList<InterfaceRecord> current = GetAllInterfaces();
    bool changed = refreshListedRecords(current);
    if (current.size() != int(state().entries.size())) {
        // The compound assignment does not short-circuit: both steps run even when changed is
        // already true.
        changed |= AddNewInterfaces(current);
        changed |= RemoveLostInterfaces(current);
    }
    if (changed) {
        // Adding and removing rebuild the lookups themselves, but refreshed records have changed
        // addresses or indexes without doing so. It comes before the signal, so that a slot asking
        // about an address gets answers for the new list.
        rebuildLookups();
        Q_EMIT Notifier().InterfacesUpdated();
    }
}

QList<InterfaceRecord> InterfaceController::GetAllInterfaces()
{
    const ListState& s = state();
    const QList<InterfaceRecord> all = s.source ? s.source() : systemInterfaces();
    QList<InterfaceRecord> usable;
    for (const InterfaceRecord& record : all) {
        // Serves the log line only; whether an interface is returned is decided by isUsable below.
        const bool ethernetOrWifi = record.type == QNetworkInterface::Ethernet || record.type == QNetworkInterface::Wifi;
        // A change of kind or state is a subject of its own, so it shows at once.
        if (mayLog(QStringLiteral("detected %1 %2 %3").arg(record.name).arg(ethernetOrWifi).arg(record.isLive())))
            KM_INFO(kChannel, "Detected interface: {0}, {1}, {2}", record.humanReadableName, ethernetOrWifi,
                    record.isLive());
        if (record.isUsable())
            usable.append(record);
    }
    return usable;
}

bool InterfaceController::AddNewInterfaces(const QList<InterfaceRecord>& current)
{
    bool added = false;
    for (const InterfaceRecord& record : current) {
        if (ContainsInterface(record))
            continue;
        // May move the entries in memory: pointers from FindByIndex and iterators obtained earlier
        // are no longer valid afterwards.
        state().entries.push_back(InterfaceEntry{ record, true });
        // An interface that comes and goes (a loose cable) would repeat these at every refresh.
        if (mayLog(QStringLiteral("adding ") + record.name))
            KM_WARN(kChannel, "Adding interface {0}", record.humanReadableName);
        added = true;
    }
    if (added)
        rebuildLookups();
    return added;
}

bool InterfaceController::RemoveLostInterfaces(const QList<InterfaceRecord>& current)
{
    Entries& entries = state().entries;
    bool removed = false;
    for (auto it = entries.begin(); it != entries.end();) {
        // Compared by identity and not by name, so a renamed adapter is not taken for a lost one.
        if (findByIdentity(current, it->interface.identity())) {
            ++it;
            continue;
        }
        if (mayLog(QStringLiteral("removing ") + it->interface.name))
            KM_WARN(kChannel, "Removing interface {0}", it->interface.humanReadableName);
        // erase gives the iterator of the following entry, which is why only the branch that keeps
        // an entry advances it.
        it = entries.erase(it);
        removed = true;
    }
    if (removed)
        rebuildLookups();
    return removed;
}

bool InterfaceController::IsLocalAddress(const QHostAddress& address)
{
    const ListState& s = state();
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? s.ipv4Addresses.contains(ipv4) : s.otherAddresses.contains(address);
}

bool InterfaceController::ContainsInterface(const InterfaceRecord& iface)
{
    const QString identity = iface.identity();
    for (const InterfaceEntry& entry : state().entries) {
        if (entry.interface.identity() == identity)
            return true;
    }
    return false;
}

// Gives null for an index that is not listed. The pointer leads into the vector itself, so it must
// not be kept across a refresh or another Init.
InterfaceEntry* InterfaceController::FindByIndex(int interfaceIndex)
{
    ListState& s = state();
    const auto it = s.positionByIndex.constFind(interfaceIndex);
    return it == s.positionByIndex.constEnd() ? nullptr : &s.entries[size_t(*it)];
}

QString InterfaceController::InterfaceName(int interfaceIndex)
{
    const InterfaceEntry* entry = FindByIndex(interfaceIndex);
    return entry ? entry->interface.humanReadableName : QString();
}

const InterfaceController::Entries& InterfaceController::Listed() { return state().entries; }

// Counted anew at each call, because enabled flags are flipped directly through the iterators and
// a stored count would not notice.
int InterfaceController::EnabledCount()
{
    const Entries& entries = state().entries;
    return int(std::count_if(entries.cbegin(), entries.cend(), [](const InterfaceEntry& entry) { return entry.enabled; }));
}

InterfaceController::Entries::iterator InterfaceController::InterfacesBegin() { return state().entries.begin(); }

InterfaceController::Entries::iterator InterfaceController::InterfacesEnd() { return state().entries.end(); }

InterfaceNotifier& InterfaceController::Notifier()
{
    static InterfaceNotifier notifier;
    return notifier;
}

// Takes effect at the next query; entries already listed stay until Init or a refresh. An empty
// source brings back the system's interfaces.
void InterfaceController::SetInterfaceSource(InterfaceSource source) { state().source = std::move(source); }

// Builds a new limiter in place of the old one, so what was logged before no longer holds back a
// message.
void InterfaceController::SetLogClock(Logging::WarningLimiter::Clock clock) { state().logLimiter.emplace(std::move(clock)); }

} // namespace KeltoManager::Network
