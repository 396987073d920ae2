/*
 * Tests the port lookup functions and QtSerial against a fake port list and an interface simulated
 * on a pseudo-terminal. In the line tests a UsbInterfaceSim supplies a port path, a
 * FakePortEnumerator lists that path under a serial number, and QtSerial resolves the number
 * through the list whenever it opens. Bytes then go out through Write and are counted at the
 * simulator, or are injected there and come back through Read. The fake list must outlive the
 * QtSerial built on it, and tests change it between opens to move or remove a port. Each function
 * ending in _data fills the rows its namesake fetches.
 */
#include "Logging/Logging.h"
#include "Logging/WarningLimiter.h"
#include "USB/SerialAPI/QtSerial/QtSerial.h"
#include "USB/SerialAPI/SerialPorts.h"
#include "USB/SerialAPI/SystemPortEnumerator.h"
#include "common/FakePortEnumerator.h"
#include "common/LogCapture.h"
#include "sim/UsbInterfaceSim.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace KeltoManager::USB;
using KeltoManager::Logging::WarningLimiter;
using KeltoTest::FakePortEnumerator;
using KeltoTest::UsbInterfaceSim;

namespace {

// "name:serial" pairs, comma separated; an empty serial after the colon.
QList<SerialPortEntry> portsFrom(const QString& spec)
{
    QList<SerialPortEntry> ports;
    // Skipping empty parts makes an empty spec give an empty list. Otherwise splitting "" would
    // yield one empty part and add a port without a name.
    for (const QString& part : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QLatin1Char(':'));
        // value() returns an empty string for a missing field, so a part without a colon becomes a
        // port without a serial number instead of an out-of-range access.
        ports.append(FakePortEnumerator::port(fields.value(0), fields.value(1)));
    }
    return ports;
}

QStringList namesOf(const QList<SerialPortEntry>& ports)
{
    QStringList names;
    for (const SerialPortEntry& port : ports)
        names.append(port.portName);
    return names;
}

// Two zero bytes, then 512 equal levels, 514 bytes in all. The zeros use the count constructor
// because the literal "\0" would be read as an empty C string and add nothing.
QByteArray dmxFrame(char level) { return QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(512, level); }

} // namespace

class TestQtSerial : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    // --- The port list ---

    void listedPorts_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("none") << "" << QStringList();
        QTest::newRow("without serial numbers") << "ttyS0:,ttyS1:" << QStringList();
        // The names are deliberately unsorted: ttyS0 falls out for lack of a number, and ttyUSB1
        // must still come before ttyUSB0.
        QTest::newRow("empty serial numbers dropped, order kept")
            << "ttyUSB1:B7,ttyS0:,ttyUSB0:A1,ttyACM0:C2" << QStringList{ "ttyUSB1", "ttyUSB0", "ttyACM0" };
        QTest::newRow("a duplicate is listed as the system lists it") << "ttyUSB0:A1,ttyUSB1:A1"
                                                                       << QStringList{ "ttyUSB0", "ttyUSB1" };
    }
    void listedPorts()
    {
        QFETCH(QString, system);
        QFETCH(QStringList, listed);
        FakePortEnumerator ports;
        ports.setPorts(portsFrom(system));
        QCOMPARE(namesOf(ListSerialPorts(ports)), listed);
    }

    void lookUpBySerialNumber_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("found");
        QTest::newRow("found") << "ttyUSB0:A1,ttyUSB1:B2" << "B2" << "ttyUSB1";
        // First means first in the system's list, not lowest by name: ttyUSB3 stands ahead of
        // ttyUSB0 and wins.
        QTest::newRow("a duplicate resolves to the first") << "ttyUSB3:A1,ttyUSB0:A1" << "A1" << "ttyUSB3";
        QTest::newRow("unknown") << "ttyUSB0:A1" << "Z9" << "";
        // Here the number sought and the port's own number are both empty, so a plain comparison
        // would match. The lookup must still return nothing.
        QTest::newRow("empty number finds no port without one") << "ttyS0:" << "" << "";
    }
    void lookUpBySerialNumber()
    {
        QFETCH(QString, system);
        QFETCH(QString, serial);
        QFETCH(QString, found);
        FakePortEnumerator ports;
        ports.setPorts(portsFrom(system));
        const std::optional<SerialPortEntry> port = FindPortBySerialNumber(ports, serial);
        // No port becomes a null QString, which compares equal to the "" in the rows.
        QCOMPARE(port ? port->portName : QString(), found);
    }

    void extraPortsFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("serials");
        QTest::newRow("unset") << "" << QStringList() << QStringList();
        QTest::newRow("two") << "/dev/pts/3=KSIM1;/dev/pts/4=KSIM2" << QStringList{ "/dev/pts/3", "/dev/pts/4" }
                             << QStringList{ "KSIM1", "KSIM2" };
        // In turn: no equals sign, no path, no serial number, one complete pair, then empty parts
        // from the extra semicolons. Only /dev/pts/6 has both halves and survives.
        QTest::newRow("malformed parts left out") << "/dev/pts/3;=KSIM1;/dev/pts/5=;/dev/pts/6=K6;;"
                                                   << QStringList{ "/dev/pts/6" } << QStringList{ "K6" };
    }
    void extraPortsFromTheEnvironment()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, serials);
        const QList<SerialPortEntry> ports = SystemPortEnumerator::extraPorts(value);
        QCOMPARE(namesOf(ports), paths);
        QStringList numbers;
        for (const SerialPortEntry& port : ports)
            numbers.append(port.serialNumber);
        // Names and numbers are compared as parallel lists, so equal positions must describe the
        // same port.
        QCOMPARE(numbers, serials);
    }

    // --- Open and close on a pseudo-terminal ---

    void openCloseAndReopen()
    {
        UsbInterfaceSim sim;
        QVERIFY(!sim.portPath().isEmpty());
        FakePortEnumerator ports;
        ports.add(FakePortEnumerator::port(sim.portPath(), "KS1"));
        WarningLimiter logs;
        // The entry's name matches no port. Opening can succeed only if the path is taken from the
        // list by serial number KS1.
        QtSerial serial(FakePortEnumerator::port("stale name", "KS1"), ports, logs);
        QVERIFY(!serial.IsOpen());
        QVERIFY(serial.OpenSerial());
        QVERIFY(serial.IsOpen());
        // Open again while open: closed first, then opened anew.
        QVERIFY(serial.OpenSerial());
        QVERIFY(serial.Write(dmxFrame(7)));
        // The frame crosses the pseudo-terminal asynchronously, so the count is polled until it
        // arrives rather than read once.
        QTRY_COMPARE(sim.dmxFrameCount(), 1);
        serial.CloseSerial();
        QVERIFY(!serial.IsOpen());
        QVERIFY(!serial.Write(dmxFrame(7)));
        QVERIFY(serial.OpenSerial());
        QVERIFY(serial.Write(dmxFrame(8)));
        // Three writes were tried but two frames are expected, because the one made while closed
        // must not be kept and sent after the reopen. Level 8 identifies the later frame.
        QTRY_COMPARE(sim.dmxFrameCount(), 2);
        QCOMPARE(sim.dmxFrames().back().levels, QByteArray(512, char(8)));
    }

    // The port is looked up at every open: gone from the list, it does not open, and the
    // flag says so even though it was open before.
    void unknownSerialNumber()
    {
        UsbInterfaceSim sim;
        FakePortEnumerator ports;
        ports.add(FakePortEnumerator::port(sim.portPath(), "KS1"));
        WarningLimiter logs;
        QtSerial serial(FakePortEnumerator::port(sim.portPath(), "KS1", "Bench interface"), ports, logs);
        QVERIFY(serial.OpenSerial());
        ports.remove("KS1");
        // Capturing starts after the successful open, so the one critical line counted below
        // belongs to the failed attempt.
        KeltoTest::LogCapture log("USB");
        QVERIFY(!serial.OpenSerial());
        QVERIFY(!serial.IsOpen());
        QCOMPARE(log.messages(spdlog::level::critical).size(), 1);
        QVERIFY(log.messages(spdlog::level::critical).first().startsWith("COULD NOT OPEN PORT Bench interface, Kelto tests, KS1, error - "));
        // Found again under a new name, as a replugged interface is.
        UsbInterfaceSim replugged;
        ports.add(FakePortEnumerator::port(replugged.portPath(), "KS1"));
        QVERIFY(serial.OpenSerial());
        QVERIFY(serial.Write(dmxFrame(1)));
        QTRY_COMPARE(replugged.dmxFrameCount(), 1);
        // The first simulator still exists, so a frame sent to the old path would show up here.
        QCOMPARE(sim.dmxFrameCount(), 0);
    }

    // Two ports with one serial number: an entry for either opens the first.
    void duplicateOpensTheFirst()
    {
        UsbInterfaceSim first;
        UsbInterfaceSim second;
        FakePortEnumerator ports;
        ports.add(FakePortEnumerator::port(first.portPath(), "DUP"));
        ports.add(FakePortEnumerator::port(second.portPath(), "DUP"));
        WarningLimiter logs;
        // last() is the entry for the second port, yet its serial number leads the lookup to the
        // first.
        QtSerial serial(ports.availablePorts().last(), ports, logs);
        QVERIFY(serial.OpenSerial());
        QVERIFY(serial.Write(dmxFrame(3)));
        QTRY_COMPARE(first.dmxFrameCount(), 1);
        QCOMPARE(second.dmxFrameCount(), 0);
    }

    // --- Reading a reply ---

    // A second piece close behind the first belongs to the same reply; one that comes after
    // the line fell silent is left for the next read.
    void readMergesOrSplitsPieces_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("merged");
        QTest::newRow("together") << 0 << true;
        // A gap of 2 ms must be shorter than the silence that ends a read, and the 60 ms of the
        // next row longer. Changing the default timings beyond either bound breaks a row.
        QTest::newRow("2 ms apart") << 2 << true;
        QTest::newRow("60 ms apart") << 60 << false;
    }
    void readMergesOrSplitsPieces()
    {
        QFETCH(int, gapMs);
        QFETCH(bool, merged);
        UsbInterfaceSim sim;
        FakePortEnumerator ports;
        ports.add(FakePortEnumerator::port(sim.portPath(), "KS1"));
        WarningLimiter logs;
        QtSerial serial(ports.availablePorts().first(), ports, logs);
        QVERIFY(serial.OpenSerial());
        std::atomic<bool> secondSent{ false };
        // The pieces come from another thread because Read blocks this one while it waits for the
        // line to fall silent.
        std::thread line([&] {
            sim.inject("first");
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            sim.inject("second");
            secondSent = true;
        });
        // Filled beforehand to show that Read replaces the buffer's content and does not append to
        // it.
        QByteArray reply = "left over";
        serial.Read(reply);
        // Joined before any check: a failing QCOMPARE returns from the function, and destroying a
        // thread that is still joinable terminates the program. It also ensures that the second
        // piece has been injected before the next Read.
        line.join();
        if (merged) {
            QCOMPARE(reply, QByteArray("firstsecond"));
            return;
        }
        QCOMPARE(reply, QByteArray("first"));
        QVERIFY(secondSent);
        // Read returns the number of bytes it delivered, six for "second".
        QCOMPARE(serial.Read(reply), 6);
        QCOMPARE(reply, QByteArray("second"));
    }

    void readWithNothingOnTheLine()
    {
        UsbInterfaceSim sim;
        FakePortEnumerator ports;
        ports.add(FakePortEnumerator::port(sim.portPath(), "KS1"));
        WarningLimiter logs;
        QtSerial serial(ports.availablePorts().first(), ports, logs);
        QVERIFY(serial.OpenSerial());
        QByteArray reply = "old";
        // Silence gives a count of 0 and also empties the buffer, so a caller cannot mistake the
        // previous reply for a new one.
        QCOMPARE(serial.Read(reply), 0);
        QVERIFY(reply.isEmpty());
    }

    // A line that never falls silent cannot hold a read: it stops at its byte cap, or at its
    // time cap while the line still delivers.
    void readIsCapped()
    {
        UsbInterfaceSim sim;
        FakePortEnumerator ports;
        ports.add(FakePortEnumerator::port(sim.portPath(), "KS1"));
        SerialTimings timings;
        WarningLimiter logs;
        QtSerial serial(ports.availablePorts().first(), ports, logs, timings);
        QVERIFY(serial.OpenSerial());

        // Three times the cap is waiting, and the read must return exactly one cap's worth.
        sim.inject(QByteArray(3 * timings.maxReadBytes, 'x'));
        QByteArray reply;
        QCOMPARE(serial.Read(reply), timings.maxReadBytes);
        // Removes the rest of the x bytes, which would otherwise be read together with the drip
        // below.
        serial.DiscardInput();

        std::atomic<bool> dripping{ true };
        std::thread drip([&] {
            QElapsedTimer clock;
            clock.start();
            // One byte about every 2 ms leaves no gap long enough to count as silence. The 3000 ms
            // bound ends the thread by itself should Read not return sooner.
            while (clock.elapsed() < 3000 && dripping) {
                sim.inject("d");
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        serial.Read(reply);
        const bool stillDripping = dripping;
        // Cleared before the join, which would otherwise wait out the rest of the 3000 ms.
        dripping = false;
        drip.join();
        QVERIFY(stillDripping);
        QVERIFY(!reply.isEmpty());
        // Staying under the byte cap shows that this read was not ended by its size.
        QVERIFY(reply.size() < timings.maxReadBytes);
    }

    // What arrived unasked is dropped before a request goes out.
    void discardInput()
    {
        UsbInterfaceSim sim;
        FakePortEnumerator ports;
        ports.add(FakePortEnumerator::port(sim.portPath(), "KS1"));
        WarningLimiter logs;
        QtSerial serial(ports.availablePorts().first(), ports, logs);
        QVERIFY(serial.OpenSerial());
        sim.inject("late answer");
        // Gives the late answer time to reach the port. Discarded too early, it could still arrive
        // afterwards and merge with the reply.
        QTest::qWait(20);
        serial.DiscardInput();
        sim.inject("reply");
        QByteArray reply;
        serial.Read(reply);
        QCOMPARE(reply, QByteArray("reply"));
    }

    // --- Writing ---

    // Nobody takes the bytes: the write gives up after its wait. What did not leave is
    // dropped, so the line works again once it is read.
    void writeThatCannotComplete()
    {
        UsbInterfaceSim sim;
        FakePortEnumerator ports;
        ports.add(FakePortEnumerator::port(sim.portPath(), "KS1"));
        SerialTimings timings;
        // Bounds how long the blocked write below can hold up the test.
        timings.writeTimeoutMs = 200;
        WarningLimiter logs;
        QtSerial serial(ports.availablePorts().first(), ports, logs, timings);
        QVERIFY(serial.OpenSerial());
        sim.setReading(false);
        // 256 KiB is far more than a pseudo-terminal buffers, so with the simulator not reading,
        // the write cannot finish.
        QVERIFY(!serial.Write(QByteArray(256 * 1024, '\x55')));
        sim.setReading(true);
        // The macro may evaluate its expression several times, and each evaluation writes a frame.
        // That is why the next check asks for at least one frame and the last one is compared.
        QTRY_VERIFY(serial.Write(dmxFrame(9)));
        QTRY_VERIFY(sim.dmxFrameCount() >= 1);
        QCOMPARE(sim.dmxFrames().back().levels, QByteArray(512, char(9)));
    }

    // Unlike a line that is merely not being read, this one has lost its other end, and Write must
    // report that as failure too.
    void writeToAnUnpluggedLine()
    {
        UsbInterfaceSim sim;
        FakePortEnumerator ports;
        ports.add(FakePortEnumerator::port(sim.portPath(), "KS1"));
        WarningLimiter logs;
        QtSerial serial(ports.availablePorts().first(), ports, logs);
        QVERIFY(serial.OpenSerial());
        sim.unplug();
        QVERIFY(!serial.Write(dmxFrame(1)));
    }
};

// Creates a QCoreApplication without a GUI, which the polling checks and qWait need for their
// event processing. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestQtSerial)
#include "tst_QtSerial.moc"
