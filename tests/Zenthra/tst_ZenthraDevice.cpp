/*
 * Checks one node object by itself: how a signed type code turns into a type, a layout kind and a
 * class string, which config fields a new node has, how MAC and IP addresses are compared, and
 * when the node goes offline. The timing tests swap the node's clock for a local variable and
 * deliver the timer's timeout by hand, so none of them waits in real time. The timeout only asks
 * the question; the clock's distance from the last reply decides the answer. Going offline is seen
 * through the deviceOffline signal and the RDM_Device_Count field.
 */
#include "Config/DynamicConfig.h"
#include "Logging/Logging.h"
#include "Zenthra/Device/ZenthraDevice.h"
#include "Zenthra/Device/ZenthraDeviceType.h"
#include "common/DescribeConfig.h"

#include <QSignalSpy>
#include <QtTest>

using namespace KeltoManager;
using namespace KeltoManager::Zenthra;

namespace {

// Finds the timer as a child by its object name, so these tests depend on that name; with another
// name findChild returns null.
QTimer* onlineTimerOf(ZenthraDevice& device) { return device.findChild<QTimer*>(QStringLiteral("onlineTimer")); }

// A timer's timeout, at once, as its event would deliver it.
void fire(QTimer* timer) { QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); }

} // namespace

// Qt Test runs each private slot as a test, and one with a twin ending in _data once per row. Each
// test that needs a node builds its own, so no online state or clock carries over.
class TestZenthraDevice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Logging::initLogging(false); }

    void deviceTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("deviceClass");
        QTest::newRow("3") << 3 << 3 << 0 << "zenthraT4";
        QTest::newRow("4") << 4 << 4 << 2 << "zenthraT16";
        QTest::newRow("6") << 6 << 6 << 3 << "zenthraNova";
        QTest::newRow("7") << 7 << 7 << 1 << "zenthraD4";
        QTest::newRow("8") << 8 << 8 << 4 << "zenthraLite";
        QTest::newRow("9") << 9 << 9 << 6 << "belcor";
        // Code 2 is folded into type 9 and shares its kind and class.
        QTest::newRow("2 is 9") << 2 << 9 << 6 << "belcor";
        QTest::newRow("11") << 11 << 11 << 5 << "zenthrahue6";
        // Codes 1, 5 and 127 stay their own types, yet layoutKindOf answers -1 for them, as it
        // does for 128.
        QTest::newRow("1") << 1 << 1 << -1 << "";
        QTest::newRow("5") << 5 << 5 << -1 << "";
        QTest::newRow("127") << 127 << 127 << -1 << "";
        // From here on the codes have no type of their own and give 128. A qint8 ends at 127, so
        // this result cannot collide with a code.
        QTest::newRow("0") << 0 << 128 << -1 << "";
        QTest::newRow("10") << 10 << 128 << -1 << "";
        QTest::newRow("12") << 12 << 128 << -1 << "";
        // The byte 0xF0 read as signed: 240 - 256 = -16.
        QTest::newRow("0xF0") << -16 << 128 << -1 << "";
        QTest::newRow("-1") << -1 << 128 << -1 << "";
    }

    void deviceTypes()
    {
        QFETCH(int, code);
        QFETCH(int, type);
        QFETCH(int, kind);
        QFETCH(QString, deviceClass);
        QCOMPARE(deviceTypeFromCode(qint8(code)), type);
        QCOMPARE(layoutKindOf(type), kind);
        QCOMPARE(QString::fromLatin1(deviceClassOf(type)), deviceClass);
    }

    void newNodeHoldsTheSevenFields()
    {
        ZenthraDevice device(8, 5);
        // The names come in list order, so this pins the order of the fields as well as the set.
        QCOMPARE(KeltoTest::fieldNames(*device.config()), (QStringList{ "DEVICE_TYPE", "DEVICE_CLASS", "MACAddress", "IPAddress", "NetworkInterfaceName",
                                      "FirmwareVersion", "VENDOR" }));
        QCOMPARE(device.deviceType(), 8);
        QCOMPARE(int(device.protocolVersion()), 5);
        QVERIFY(device.isOnline());
        QVERIFY(device.isValid());
        QVERIFY(!device.isVirtual());
    }

    void macEquals_data()
    {
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray::fromHex("801f12345678") << true;
        // Length counts as well as content: neither a matching prefix nor an extra 00 at the end
        // is taken as equal.
        QTest::newRow("first five bytes") << QByteArray::fromHex("801f123456") << false;
        QTest::newRow("one more byte") << QByteArray::fromHex("801f1234567800") << false;
        QTest::newRow("last byte differs") << QByteArray::fromHex("801f12345679") << false;
    }

    void macEquals()
    {
        QFETCH(QByteArray, other);
        QFETCH(bool, equal);
        ZenthraDevice device(3, 4);
        device.setMac(QByteArray::fromHex("801f12345678"));
        QCOMPARE(device.macEquals(other), equal);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same IPv4") << "10.0.0.7" << "10.0.0.7" << true;
        QTest::newRow("other IPv4") << "10.0.0.7" << "10.0.0.8" << false;
        QTest::newRow("null counts as 0") << "" << "0.0.0.0" << true;
        QTest::newRow("IPv6 counts as 0") << "fe80::1" << "" << true;
        // The 0 of a null address matches only another 0; it is no wildcard for a real address.
        QTest::newRow("null against address") << "" << "10.0.0.7" << false;
    }

    void addresses()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, equal);
        ZenthraDevice device(3, 4);
        // Both slots get the same address, since the primary and the secondary must follow the
        // same comparison rule.
        device.setAddress(QHostAddress(stored));
        device.setSecondaryAddress(QHostAddress(stored));
        QCOMPARE(device.hasAddress(QHostAddress(asked)), equal);
        QCOMPARE(device.hasSecondaryAddress(QHostAddress(asked)), equal);
    }

    // The node's own timer, fired directly: a precise one of 5000 ms. Its timeout takes the
    // node offline once the node has been silent that long on its clock, and only once.
    void timeoutTakesTheNodeOfflineOnce()
    {
        ZenthraDevice device(3, 4);
        qint64 nowMs = 0;
        // The lambda holds nowMs by reference, so each assignment below moves the node's clock
        // without another setClock call.
        device.setClock([&] { return nowMs; });
        QTimer* timer = onlineTimerOf(device);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 5000);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        // Non-zero bytes, so that the clearing checked further down can be seen.
        device.config()->getField("RDM_Device_Count")->setData(QByteArray(64, char(3)));
        QSignalSpy offline(&device, &I_ZenthraDevice::deviceOffline);
        // One millisecond under the limit keeps the node online; at exactly 5000 the silence is
        // long enough.
        nowMs = 4999;
        fire(timer);
        QCOMPARE(offline.count(), 0);
        QVERIFY(device.isOnline());
        nowMs = 5000;
        fire(timer);
        QCOMPARE(offline.count(), 1);
        QVERIFY(!device.isOnline());
        QCOMPARE(offline.first().first().value<I_ZenthraDevice*>(), static_cast<I_ZenthraDevice*>(&device));
        const Config::Field* counts = device.config()->getField("RDM_Device_Count");
        // Going offline zeroes the bytes but keeps their number, 64, and the field's type.
        QCOMPARE(counts->value, QByteArray(64, '\0'));
        QCOMPARE(counts->type, Config::ByteArray);
        nowMs = 15000;
        fire(timer);
        fire(timer);
        QCOMPARE(offline.count(), 1);
    }

    void timeoutCreatesMissingCounts()
    {
        ZenthraDevice device(3, 4);
        // Called straight after construction on the node's own clock, the timeout still leaves the
        // field behind, with no bytes in it rather than 64 zeros.
        device.deviceOnlineTimerTimeout();
        QVERIFY(device.config()->hasField("RDM_Device_Count"));
        QVERIFY(device.config()->getField("RDM_Device_Count")->value.isEmpty());
    }

    // Every reply starts the silence over; a node that went offline and answers again is
    // online until it is silent for a whole interval again.
    void repliesKeepTheNodeOnline()
    {
        ZenthraDevice device(3, 4);
        qint64 nowMs = 0;
        device.setClock([&] { return nowMs; });
        QTimer* timer = onlineTimerOf(device);
        QSignalSpy offline(&device, &I_ZenthraDevice::deviceOffline);
        device.setOnlineTimeout(100000);
        QCOMPARE(timer->interval(), 100000);
        nowMs = 90000;
        device.setAlive(true);
        nowMs = 100000; // the timeout, 10 s after the reply: armed for the rest
        fire(timer);
        QCOMPARE(offline.count(), 0);
        QVERIFY(timer->isActive());
        // The reply at 90000 moves the limit to 90000 + 100000 = 190000, and at 100000 that leaves
        // 90000.
        QCOMPARE(timer->interval(), 90000);
        // Stopped by hand, so the next check passes only if setAlive(true) starts the timer
        // itself.
        timer->stop();
        device.setAlive(true);
        QVERIFY(timer->isActive());

        // The last reply came at 100000, so this is exactly one full interval of silence.
        nowMs = 200000;
        fire(timer);
        QCOMPARE(offline.count(), 1);
        device.setAlive(true);
        QVERIFY(device.isOnline());
        QVERIFY(timer->isActive());
        // A second signal is due: the reply at 200000 brought the node back, and 100000 more have
        // passed without another.
        nowMs = 300000;
        fire(timer);
        QCOMPARE(offline.count(), 2);
        // Marking it offline by hand does not restart the timer.
        timer->stop();
        device.setAlive(false);
        QVERIFY(!timer->isActive());
    }
};

QTEST_GUILESS_MAIN(TestZenthraDevice)
#include "tst_ZenthraDevice.moc"
