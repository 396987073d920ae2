#include "Network/SendRoute.h"
#include "common/MadeUpInterfaces.h"

#include <QtTest>

using KeltoManager::Network::InterfaceEntry;
using KeltoManager::Network::SendRoute;
using KeltoTest::interfaceRecord;

namespace {

// eth0 and usb0 share a subnet, as Wi-Fi and Ethernet on one LAN do; wlan0 is listed disabled.
std::vector<InterfaceEntry> listed(const QStringList& disabled)
{
    std::vector<InterfaceEntry> entries{
        { interfaceRecord("eth0", QNetworkInterface::Ethernet, "02:00:00:00:00:02", 2, { "192.168.1.10/24" }), true },
        { interfaceRecord("eth1", QNetworkInterface::Ethernet, "02:00:00:00:00:03", 3, { "fe80::3/64", "10.0.0.5/8" }), true },
        { interfaceRecord("wlan0", QNetworkInterface::Wifi, "02:00:00:00:00:04", 4, { "172.16.0.2/16" }), false },
        { interfaceRecord("usb0", QNetworkInterface::Ethernet, "02:00:00:00:00:05", 5, { "192.168.1.11/24" }), true },
    };
    // Can only switch entries off: wlan0 is already disabled above and stays so whatever the row
    // says.
    for (InterfaceEntry& entry : entries) {
        if (disabled.contains(entry.interface.name))
            entry.enabled = false;
    }
    return entries;
}

} // namespace

// Which enabled interfaces a datagram leaves by: every one for broadcast and multicast, one
// for unicast.
class TestSendRoute : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choose_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<int>("routeIndex");
        QTest::addColumn<QStringList>("leavesBy");
        QTest::addColumn<int>("lookups");

        const QStringList every{ "eth0", "eth1", "usb0" };
        QTest::newRow("all hosts") << "255.255.255.255" << QStringList() << 0 << every << 0;
        QTest::newRow("broadcast of a /8") << "10.255.255.255" << QStringList() << 0 << every << 0;
        QTest::newRow("broadcast of a /24") << "192.168.1.255" << QStringList() << 0 << every << 0;
        QTest::newRow("broadcast of the disabled one's subnet") << "172.16.255.255" << QStringList() << 0 << every << 0;
        QTest::newRow("broadcast with one disabled") << "255.255.255.255" << QStringList{ "eth1" } << 0 << QStringList{ "eth0", "usb0" } << 0;
        QTest::newRow("multicast") << "239.255.0.1" << QStringList() << 0 << every << 0;
        QTest::newRow("multicast, none enabled") << "239.255.0.1" << every << 0 << QStringList() << 0;

        QTest::newRow("unicast in one subnet") << "10.1.2.3" << QStringList() << 2 << QStringList{ "eth1" } << 0;
        QTest::newRow("unicast in two subnets: the first") << "192.168.1.20" << QStringList() << 0 << QStringList{ "eth0" } << 0;
        QTest::newRow("unicast, first of two disabled") << "192.168.1.20" << QStringList{ "eth0" } << 0 << QStringList{ "usb0" } << 0;
        QTest::newRow("unicast to a subnet's network address") << "10.0.0.0" << QStringList() << 0 << QStringList{ "eth1" } << 0;
        QTest::newRow("off-subnet: the route's interface") << "8.8.8.8" << QStringList() << 3 << QStringList{ "eth1" } << 1;
        // Index 4 is wlan0. When the route leads to a disabled interface nothing is chosen, rather
        // than some other enabled one that the route does not use.
        QTest::newRow("off-subnet: route by a disabled interface") << "8.8.8.8" << QStringList() << 4 << QStringList() << 1;
        QTest::newRow("off-subnet: route by an unlisted interface") << "8.8.8.8" << QStringList() << 9 << QStringList() << 1;
        QTest::newRow("off-subnet: no route") << "8.8.8.8" << QStringList() << 0 << QStringList() << 1;
        QTest::newRow("disabled interface's subnet, routed there") << "172.16.0.9" << QStringList() << 4 << QStringList() << 1;
        QTest::newRow("subnet's interface disabled, routed elsewhere")
            << "10.1.2.3" << QStringList{ "eth1" } << 2 << QStringList{ "eth0" } << 1;
    }

    void choose()
    {
        QFETCH(QString, destination);
        QFETCH(QStringList, disabled);
        QFETCH(int, routeIndex);
        QFETCH(QStringList, leavesBy);
        QFETCH(int, lookups);

        const std::vector<InterfaceEntry> entries = listed(disabled);
        int asked = 0;
        const auto route = [&](const QHostAddress& address) {
            ++asked;
            // QCOMPARE leaves the enclosing function with a plain return, which does not compile
            // in a lambda that returns int. The inner void lambda takes that return; a mismatch is
            // still recorded as a failure.
            [&] { QCOMPARE(address, QHostAddress(destination)); }();
            return routeIndex;
        };
        QStringList names;
        for (const InterfaceEntry* entry : SendRoute::choose(QHostAddress(destination), entries, route))
            names.append(entry->interface.name);
        QCOMPARE(names, leavesBy);
        QCOMPARE(asked, lookups);
    }
};

QTEST_GUILESS_MAIN(TestSendRoute)
#include "tst_SendRoute.moc"
