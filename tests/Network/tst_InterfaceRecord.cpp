#include "Network/InterfaceRecord.h"
#include "common/MadeUpInterfaces.h"

#include <QtTest>

using KeltoManager::Network::InterfaceRecord;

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
        InterfaceRecord record;
        for (const QString& text : entries)
            record.addressEntries.append(KeltoTest::addressEntry(text));
        QCOMPARE(record.sourceAddressFor(QHostAddress(destination)), source.isEmpty() ? QHostAddress() : QHostAddress(source));
    }

    void identity()
    {
        InterfaceRecord eth;
        eth.name = "eth0";
        eth.hardwareAddress = "00:11:22:33:44:55";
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
        namedLikeMac.name = eth.hardwareAddress;
        QVERIFY(namedLikeMac.identity() != eth.identity());
    }
};

QTEST_GUILESS_MAIN(TestInterfaceRecord)
#include "tst_InterfaceRecord.moc"
