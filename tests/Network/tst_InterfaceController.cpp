/*
 * Checks how the process-wide interface list is built and refreshed, using invented interfaces in
 * place of the machine's own. The list gets its input from a source callback that returns the
 * member system, so a test assigns system, calls Init to build the list, then assigns system again
 * and calls UpdateInterfaces. Results are read back through the list's iterators, its lookups by
 * address and index, its change signal and its log lines. The list outlives a single test, so
 * every test calls Init before it checks anything.
 */
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "common/LogCapture.h"
#include "common/MadeUpInterfaces.h"

#include <QSignalSpy>
#include <QtTest>

using namespace KeltoManager::Network;
using KeltoTest::LogCapture;
using KeltoTest::addressEntry;
using KeltoTest::interfaceRecord;

namespace {

// Gives the list in its own order, with the enabled flag folded into the text, so one comparison
// covers membership, order and flag. A disabled wlan0 reads "wlan0 (disabled)".
QStringList listed()
{
    QStringList names;
    for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it)
        names.append(it->interface.name + (it->enabled ? "" : " (disabled)"));
    return names;
}

// Returns a reference into the controller's list, not a copy: setting enabled on it changes what
// later refreshes work with. A missing name ends the run through qFatal, which does not return, so
// no value is needed after the loop.
InterfaceEntry& entryNamed(const QString& name)
{
    for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it) {
        if (it->interface.name == name)
            return *it;
    }
    qFatal("no entry %s", qPrintable(name));
}

} // namespace

// Lets InterfaceRecord be a column type for addColumn and QFETCH. The macro specializes a Qt
// template, so it has to stand outside the namespaces and before the first use.
Q_DECLARE_METATYPE(KeltoManager::Network::InterfaceRecord)

// The interface list fed with made-up system interfaces.
class TestInterfaceController : public QObject {
    Q_OBJECT

    QList<InterfaceRecord> system;

    // The four adapters differ in hardware address, index and subnet, so a lookup by any of these
    // can hit just one of them. The number before the address list is the system index that
    // FindByIndex and InterfaceName take.
    InterfaceRecord eth0() const { return interfaceRecord("eth0", QNetworkInterface::Ethernet, "00:11:22:33:44:00", 2, { "198.18.0.1/24" }); }
    InterfaceRecord eth1() const { return interfaceRecord("eth1", QNetworkInterface::Ethernet, "00:11:22:33:44:01", 3, { "198.18.1.1/24" }); }
    InterfaceRecord eth2() const { return interfaceRecord("eth2", QNetworkInterface::Ethernet, "00:11:22:33:44:02", 4, { "198.18.2.1/24" }); }
    InterfaceRecord wlan0() const { return interfaceRecord("wlan0", QNetworkInterface::Wifi, "00:11:22:33:44:0f", 5, { "198.18.9.1/24" }); }
    InterfaceRecord lo() const { return interfaceRecord("lo", QNetworkInterface::Loopback, "00:00:00:00:00:00", 1, { "127.0.0.1/8" }); }

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        // The lambda reads system at the time of the call, so assigning the member is enough to
        // change what the next Init or UpdateInterfaces sees.
        InterfaceController::SetInterfaceSource([this] { return system; });
    }

    // The source captures this, so it is taken out of the static controller before the test object
    // goes away.
    void cleanupTestCase() { InterfaceController::SetInterfaceSource({}); }

    // The disabled start of Wi-Fi belongs to Init. An adapter that left and came back during
    // refreshes gets a new entry, and that one is enabled.
    void wifiStartsDisabledAndComesBackEnabled()
    {
        system = { eth0(), wlan0() };
        InterfaceController::Init();
        QCOMPARE(listed(), QStringList({ "eth0", "wlan0 (disabled)" }));

        system = { eth0() };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth0" }));
        system = { eth0(), wlan0() };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth0", "wlan0" }));
    }

    // Rows that give no addresses or flags rely on the defaults of interfaceRecord, which have to
    // describe a usable interface for the "ethernet" row to hold. "unknown" and "ppp" differ in
    // type alone, so the type decides between them.
    void onlyUsableInterfacesAreListed_data()
    {
        QTest::addColumn<InterfaceRecord>("candidate");
        QTest::addColumn<bool>("listed");
        QTest::newRow("ethernet") << interfaceRecord("x", QNetworkInterface::Ethernet, "02:00:00:00:00:01", 9) << true;
        QTest::newRow("virtual") << interfaceRecord("x", QNetworkInterface::Virtual, "02:00:00:00:00:01", 9) << true;
        QTest::newRow("unknown") << interfaceRecord("x", QNetworkInterface::Unknown, "", 9) << true;
        QTest::newRow("loopback") << lo() << false;
        QTest::newRow("ppp") << interfaceRecord("x", QNetworkInterface::Ppp, "", 9) << false;
        // An address is present, but an IPv6 one alone does not make the interface usable.
        QTest::newRow("no IPv4") << interfaceRecord("x", QNetworkInterface::Ethernet, "02:00:00:00:00:01", 9, { "fe80::1/64" }) << false;
        QTest::newRow("no address") << interfaceRecord("x", QNetworkInterface::Ethernet, "02:00:00:00:00:01", 9, {}) << false;
        QTest::newRow("down") << interfaceRecord("x", QNetworkInterface::Ethernet, "02:00:00:00:00:01", 9, { "198.18.5.1/24" },
                                        QNetworkInterface::CanMulticast)
                              << false;
        // Up but without IsRunning, which is how an unplugged adapter shows itself.
        QTest::newRow("cable out") << interfaceRecord("x", QNetworkInterface::Ethernet, "02:00:00:00:00:01", 9, { "198.18.5.1/24" },
                                             QNetworkInterface::IsUp | QNetworkInterface::CanMulticast)
                                   << false;
        QTest::newRow("no multicast") << interfaceRecord("x", QNetworkInterface::Ethernet, "02:00:00:00:00:01", 9, { "198.18.5.1/24" },
                                                QNetworkInterface::IsUp | QNetworkInterface::IsRunning)
                                      << false;
    }

    void onlyUsableInterfacesAreListed()
    {
        QFETCH(InterfaceRecord, candidate);
        QFETCH(bool, listed);
        system = { eth0(), candidate };
        InterfaceController::Init();
        // The fetched bool named listed hides the function of that name, hence the leading colons.
        QCOMPARE(::listed().contains(candidate.name), listed);
        QCOMPARE(InterfaceController::GetAllInterfaces().size(), listed ? 2 : 1);

        // Nor does a refresh add it.
        system = { candidate };
        // For an unusable candidate the list holds one entry and the system reports one interface,
        // yet eth0 has to go. The count that a refresh compares is therefore that of the usable
        // interfaces: 1 listed against 0 usable.
        InterfaceController::UpdateInterfaces();
        QCOMPARE(::listed(), listed ? QStringList({ candidate.name }) : QStringList());
    }

    void refreshAddsAndRemovesOnlyWhenTheCountChanges()
    {
        system = { eth0(), eth1(), eth2() };
        InterfaceController::Init();
        entryNamed("eth2").enabled = false;
        // Created after Init, so it counts signals from the refreshes alone.
        QSignalSpy updated(&InterfaceController::Notifier(), &InterfaceNotifier::InterfacesUpdated);

        // Two lost in one refresh: both go, the rest keep their place and flag.
        system = { eth2() };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth2 (disabled)" }));
        QCOMPARE(updated.count(), 1);

        // Same count, other interface: nothing changes until the count differs.
        system = { eth0() };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth2 (disabled)" }));
        QCOMPARE(updated.count(), 1);

        // One entry listed against two in the system, so the refresh acts: eth2 goes, eth0 and
        // eth1 come, and a single signal covers all three changes.
        system = { eth0(), eth1() };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth0", "eth1" }));
        QCOMPARE(updated.count(), 2);
    }

    void refreshKeepsRecordsCurrent()
    {
        system = { eth0(), eth1() };
        InterfaceController::Init();
        entryNamed("eth1").enabled = false;
        QSignalSpy updated(&InterfaceController::Notifier(), &InterfaceNotifier::InterfacesUpdated);

        // Same interfaces, eth1 now on another address and index: flag and order stay.
        InterfaceRecord moved = eth1();
        moved.addressEntries = { addressEntry("198.18.7.1/24") };
        moved.index = 30;
        // The count stays at two and the order is swapped. The refresh must pair records with
        // entries by identity, not by position, or the disabled flag would end up on eth0.
        system = { moved, eth0() };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth0", "eth1 (disabled)" }));
        QCOMPARE(updated.count(), 1);
        QVERIFY(InterfaceController::IsLocalAddress(QHostAddress("198.18.7.1")));
        // The old address and, below, the old index 3 must be gone: the new record replaces the
        // old one and is not merged with it.
        QVERIFY(!InterfaceController::IsLocalAddress(QHostAddress("198.18.1.1")));
        QCOMPARE(entryNamed("eth1").interface.sourceAddressFor(QHostAddress("255.255.255.255")), QHostAddress("198.18.7.1"));
        QCOMPARE(InterfaceController::InterfaceName(30), QStringLiteral("eth1 adapter"));
        QVERIFY(!InterfaceController::FindByIndex(3));

        // Nothing new: no signal.
        InterfaceController::UpdateInterfaces();
        // The system still reports eth1 before eth0 while the list has them the other way round,
        // so a difference in order alone does not count as a change.
        QCOMPARE(updated.count(), 1);
    }

    // tun0 and tun1 carry the same hardware address string, so matching by it would take tun1 for
    // the tun0 already listed: it would never be added, and later tun0 would stay in its place.
    void interfacesWithoutHardwareAddressAreMatchedByName()
    {
        const InterfaceRecord tun0 = interfaceRecord("tun0", QNetworkInterface::Unknown, "", 20, { "198.18.20.1/24" });
        const InterfaceRecord tun1 = interfaceRecord("tun1", QNetworkInterface::Unknown, "", 21, { "198.18.21.1/24" });
        system = { eth0(), tun0 };
        InterfaceController::Init();
        system = { eth0(), tun0, tun1 };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth0", "tun0", "tun1" }));
        QVERIFY(InterfaceController::ContainsInterface(tun1));

        system = { eth0(), tun1 };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth0", "tun1" }));
        QVERIFY(!InterfaceController::ContainsInterface(tun0));
    }

    // The reverse case: the name changes and the hardware address stays. The added eth2 raises the
    // count from 2 to 3, so the refresh does add and remove entries. Without a match by hardware
    // address, enp3s0 would come in as a new, enabled entry and eth1 would be dropped.
    void adapterRenamedKeepsItsEntry()
    {
        system = { eth0(), eth1() };
        InterfaceController::Init();
        entryNamed("eth1").enabled = false;
        InterfaceRecord renamed = eth1();
        renamed.name = "enp3s0";
        renamed.humanReadableName = "Stage network";
        system = { eth0(), renamed, eth2() };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth0", "enp3s0 (disabled)", "eth2" }));
    }

    void interfacesSharingAHardwareAddressKeepTheirOwnRecords()
    {
        // A VLAN reports the hardware address of its adapter.
        const InterfaceRecord vlan = interfaceRecord("eth0.10", QNetworkInterface::Ethernet, eth0().hardwareAddress, 8, { "198.18.10.1/24" });
        system = { eth0(), vlan };
        InterfaceController::Init();
        QCOMPARE(listed(), QStringList({ "eth0", "eth0.10" }));

        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth0", "eth0.10" }));
        QCOMPARE(InterfaceController::InterfaceName(8), QStringLiteral("eth0.10 adapter"));
        QVERIFY(InterfaceController::IsLocalAddress(QHostAddress("198.18.10.1")));

        // A change of one reaches only its own entry.
        InterfaceRecord moved = vlan;
        moved.addressEntries = { addressEntry("198.18.11.1/24") };
        system = { eth0(), moved };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth0", "eth0.10" }));
        QCOMPARE(entryNamed("eth0.10").interface.sourceAddressFor(QHostAddress("255.255.255.255")), QHostAddress("198.18.11.1"));
        QCOMPARE(entryNamed("eth0").interface.sourceAddressFor(QHostAddress("255.255.255.255")), QHostAddress("198.18.0.1"));

        // Renamed, it takes its own new record, not its adapter's.
        InterfaceRecord renamed = moved;
        // The new name matches no entry and the hardware address fits both. The eth0 record
        // belongs to the entry of that name, which leaves the renamed record for the entry that
        // was eth0.10.
        renamed.name = "vlan10";
        system = { eth0(), renamed };
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listed(), QStringList({ "eth0", "vlan10" }));
    }

    // Local means an address held by a listed interface, enabled or not. Loopback is therefore not
    // local here, and neither is the subnet's broadcast address. The IPv4-mapped row needs a
    // comparison that treats both notations as the same address.
    void localAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("local");
        QTest::newRow("enabled interface") << "198.18.0.1" << true;
        QTest::newRow("second address") << "198.18.0.77" << true;
        QTest::newRow("disabled interface") << "198.18.9.1" << true;
        QTest::newRow("IPv6 entry") << "fe80::1" << true;
        QTest::newRow("IPv4-mapped") << "::ffff:198.18.0.1" << true;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("peer") << "198.18.0.2" << false;
        QTest::newRow("broadcast") << "198.18.0.255" << false;
        QTest::newRow("null") << "" << false;
    }

    void localAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, local);
        InterfaceRecord first = eth0();
        first.addressEntries.append(addressEntry("198.18.0.77/24"));
        first.addressEntries.append(addressEntry("fe80::1/64"));
        system = { lo(), first, wlan0() };
        InterfaceController::Init();
        // Confirms what the rows build on: lo is in the system but not listed, and wlan0 is listed
        // but disabled.
        QCOMPARE(listed(), QStringList({ "eth0", "wlan0 (disabled)" }));
        QCOMPARE(InterfaceController::IsLocalAddress(QHostAddress(address)), local);
    }

    void findsEntriesByIndex()
    {
        system = { eth0(), wlan0() };
        InterfaceController::Init();
        QCOMPARE(InterfaceController::InterfaceName(5), QStringLiteral("wlan0 adapter"));
        // Compares pointers: the lookup has to hand out the list's own entry, not a copy.
        QCOMPARE(InterfaceController::FindByIndex(5), &entryNamed("wlan0"));
        QCOMPARE(InterfaceController::InterfaceName(99), QString());
        // Qt uses index 0 for an interface whose index is unknown, so it must not find an entry.
        QVERIFY(!InterfaceController::FindByIndex(0));
    }

    void logLines()
    {
        InterfaceController::SetLogClock({});
        LogCapture log("NETWORK");
        InterfaceRecord loopback = lo();
        // Without CanMulticast. The interface still gets its "Detected" line but no "Adding" line,
        // so detection is logged before unusable ones are left out.
        loopback.flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
        system = { eth0(), wlan0(), loopback };
        InterfaceController::Init();
        QCOMPARE(log.lines(), QStringList({
                                  "info: Initializing Network Interfaces!",
                                  "info: Detected interface: eth0 adapter, true, true",
                                  "info: Detected interface: wlan0 adapter, true, true",
                                  "info: Detected interface: lo adapter, false, false",
                                  "info: Adding interface: eth0 adapter",
                                  "info: Adding interface: wlan0 adapter",
                              }));
        log.clear();
        system = { eth1() };
        InterfaceController::UpdateInterfaces();
        // Compares the exact text and order. A refresh writes additions before removals and as
        // warnings, while Init writes its additions as info. Two entries against one usable
        // interface make the counts differ, so the refresh acts.
        QCOMPARE(log.lines(), QStringList({
                                  "info: Refreshing network interfaces",
                                  "info: Detected interface: eth1 adapter, true, true",
                                  "warning: Adding interface eth1 adapter",
                                  "warning: Removing interface eth0 adapter",
                                  "warning: Removing interface wlan0 adapter",
                              }));
    }

    // The refresh runs every 4000 ms: a line it would write each time about the same thing is
    // written at most once a minute, by the list's log clock.
    void refreshLinesAtMostOnceAMinute_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("flapping");
        QTest::newRow("refresh") << "info: Refreshing network interfaces" << false;
        QTest::newRow("interface found again") << "info: Detected interface: eth0 adapter, true, true" << false;
        // eth1's cable is loose: it is there at one refresh and gone at the next.
        QTest::newRow("interface comes") << "warning: Adding interface eth1 adapter" << true;
        QTest::newRow("interface goes") << "warning: Removing interface eth1 adapter" << true;
    }

    // Uses a hand-driven clock, so minutes pass without waiting. The "Detected" line for eth0 is
    // also written by Init at time 0, and the expected count of 1 shows that Init and the
    // refreshes share one limit.
    void refreshLinesAtMostOnceAMinute()
    {
        QFETCH(QString, line);
        QFETCH(bool, flapping);
        qint64 now = 0;
        InterfaceController::SetLogClock([&now] { return now; });
        LogCapture log("NETWORK");
        system = { eth0() };
        InterfaceController::Init();
        // 40 s of refreshes every 2 s.
        const auto refreshes = [&] {
            for (int i = 0; i < 20; ++i) {
                // When flapping, even rounds have eth1 and odd rounds do not, so 20 rounds bring
                // ten arrivals and ten departures, each of which changes the count and makes the
                // refresh act.
                system = flapping && i % 2 == 0 ? QList<InterfaceRecord>{ eth0(), eth1() } : QList<InterfaceRecord>{ eth0() };
                InterfaceController::UpdateInterfaces();
                now += 2000;
            }
        };
        refreshes();
        QCOMPARE(log.lines().count(line), 1);
        // The first series ends with the clock at 40000, so the second starts at 100000 and makes
        // its last refresh at 138000. A line first written at 0 is due again at 100000 and then
        // not before 160000, which gives exactly one more.
        now += 60000; // a minute later
        refreshes();
        QCOMPARE(log.lines().count(line), 2);
        InterfaceController::SetLogClock({});
    }
};

QTEST_GUILESS_MAIN(TestInterfaceController)
#include "tst_InterfaceController.moc"
