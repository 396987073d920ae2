/*
 * Checks three answers a record of one network interface gives: which of its own IPv4 addresses a
 * send starts from, whether a destination lies in one of its subnets or is the broadcast address
 * of one, and when two records count as the same interface. The first two run as tables: a _data
 * slot fills the rows, and Qt Test runs the slot of the matching name once per row. Each row's
 * address texts become a record through withAddresses, so the outcome rests on the entries and
 * their order. Identity is compared between records filled by hand.
 */
#include "Network/InterfaceRecord.h"
#include "common/MadeUpInterfaces.h"

#include <QtTest>

using KeltoManager::Network::InterfaceRecord;

namespace {

// A record holding only these address entries ("198.18.0.1/24").
InterfaceRecord withAddresses(const QStringList& entries)
{
    InterfaceRecord record;
    for (const QString& text : entries)
        record.addressEntries.append(KeltoTest::addressEntry(text));
    return record;
}

} // namespace

// The source address a send uses on one interface.
class TestInterfaceRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sourceAddressFor_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("source");
        // The two-interface example: each interface answers for itself.
        QTest::newRow("in subnet /8") << QStringList{ "10.0.0.5/8" } << "10.255.255.255" << "10.0.0.5";
        QTest::newRow("other subnet, only entry") << QStringList{ "192.168.1.10/24" } << "10.255.255.255" << "192.168.1.10";
        QTest::newRow("first matching entry") << QStringList{ "198.18.0.1/24", "198.18.1.1/16", "198.18.1.2/24" } << "198.18.1.9" << "198.18.1.1";
        QTest::newRow("no match: last IPv4") << QStringList{ "198.18.0.1/24", "198.18.1.1/24" } << "255.255.255.255" << "198.18.1.1";
        QTest::newRow("multicast") << QStringList{ "198.18.0.1/24" } << "239.255.0.0" << "198.18.0.1";
        // Off Windows the last entry is usually IPv6 link-local; it never suits an IPv4 socket.
        QTest::newRow("IPv6 entries last") << QStringList{ "198.18.0.1/24", "fe80::1/64", "2001:db8::1/64" } << "255.255.255.255" << "198.18.0.1";
        QTest::newRow("IPv6 entries first") << QStringList{ "fe80::1/64", "198.18.0.1/24" } << "198.18.0.255" << "198.18.0.1";
        QTest::newRow("no IPv4 entry") << QStringList{ "fe80::1/64" } << "255.255.255.255" << "";
        QTest::newRow("no entry") << QStringList{} << "255.255.255.255" << "";
    }

    void sourceAddressFor()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, destination);
        QFETCH(QString, source);
        const InterfaceRecord record = withAddresses(entries);
        QCOMPARE(record.sourceAddressFor(QHostAddress(destination)), source.isEmpty() ? QHostAddress() : QHostAddress(source));
    }

    // What decides whether a destination leaves by every interface or by one.
    void subnetOfADestination_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<bool>("broadcast");
        QTest::newRow("host in /24") << QStringList{ "192.168.1.10/24" } << "192.168.1.20" << true << false;
        QTest::newRow("broadcast of /24") << QStringList{ "192.168.1.10/24" } << "192.168.1.255" << true << true;
        QTest::newRow("broadcast of /8") << QStringList{ "10.0.0.5/8" } << "10.255.255.255" << true << true;
        QTest::newRow("broadcast of /30") << QStringList{ "198.18.5.1/30" } << "198.18.5.3" << true << true;
        // A /31 is just the pair .0 and .1, both usable as hosts, so the address with its host bit
        // set must not count as a broadcast.
        QTest::newRow("/31 has no broadcast") << QStringList{ "198.18.5.0/31" } << "198.18.5.1" << true << false;
        QTest::newRow("/32 holds only itself") << QStringList{ "198.18.5.7/32" } << "198.18.5.7" << true << false;
        QTest::newRow("second entry") << QStringList{ "198.18.0.1/24", "198.18.9.1/24" } << "198.18.9.255" << true << true;
        QTest::newRow("other subnet") << QStringList{ "192.168.1.10/24" } << "192.168.2.255" << false << false;
        QTest::newRow("all hosts is no subnet's") << QStringList{ "192.168.1.10/24" } << "255.255.255.255" << false << false;
        QTest::newRow("IPv6 entry ignored") << QStringList{ "fe80::1/64" } << "192.168.1.255" << false << false;
        QTest::newRow("IPv6 destination") << QStringList{ "192.168.1.10/24" } << "ff02::1" << false << false;
    }

    void subnetOfADestination()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, address);
        QFETCH(bool, holds);
        QFETCH(bool, broadcast);
        const InterfaceRecord record = withAddresses(entries);
        QCOMPARE(record.subnetHolds(QHostAddress(address)), holds);
        QCOMPARE(record.isSubnetBroadcast(QHostAddress(address)), broadcast);
    }

    void identity()
    {
        InterfaceRecord eth;
        eth.name = "eth0";
        eth.hardwareAddress = "00:11:22:33:44:55";
        // The copy keeps the hardware address and changes the name alone: a renamed interface must
        // still be recognised as the same one.
        InterfaceRecord renamed = eth;
        renamed.name = "eth9";
        QCOMPARE(eth.identity(), renamed.identity());

        InterfaceRecord tun0;
        tun0.name = "tun0";
        InterfaceRecord tun1;
        tun1.name = "tun1";
        QVERIFY(tun0.identity() != tun1.identity());
        // A name can never pass for a hardware address.
        InterfaceRecord namedLikeMac;
        // The hardware address stays unset, so the name has to identify this record, and that name
        // is the very text of eth's hardware address. An identity that returned the bare text of
        // either field would make the two equal.
        namedLikeMac.name = eth.hardwareAddress;
        QVERIFY(namedLikeMac.identity() != eth.identity());
    }
};

QTEST_GUILESS_MAIN(TestInterfaceRecord)
#include "tst_InterfaceRecord.moc"
