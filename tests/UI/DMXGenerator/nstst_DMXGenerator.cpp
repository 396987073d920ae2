// netlab: --links 1
#include "DMX/DmxOutputBuffer.h"
#include "DMX/GeneratorStreams.h"
#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "common/LabControllers.h"
#include "common/NetLab.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/sACNSink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using KeltoManager::UI::DMXGeneratorWindow;
using KeltoTest::NetLab;

// The generator's Art-Net and sACN output on real sockets, received by the simulators on the
// peer side and compared value for value with what the generator computed.
class TestDMXGeneratorLab : public QObject {
    Q_OBJECT

    KeltoTest::LabControllers lab;
    KeltoManager::DMX::DmxOutputBuffer buffer;
    KeltoManager::DMX::GeneratorStreams published;
    // Built anew by init() and dropped by cleanup(), while the lab, the buffer and the published
    // streams it points to last for the whole run.
    std::unique_ptr<DMXGeneratorWindow> generator;

    template <class Widget>
    Widget* get(const char* name) const
    {
        return generator->findChild<Widget*>(QLatin1String(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        lab.start();
    }

    // A standing sine: every channel a different level, the same in every frame.
    void init()
    {
        generator = std::make_unique<DMXGeneratorWindow>(
            DMXGeneratorWindow::Outputs{ lab.artNet.get(), lab.sacn.get(), nullptr, &buffer, &published });
        get<QTabWidget>("tabWidget")->setCurrentIndex(1);
        get<QSlider>("sineSpeedSlider")->setValue(0);
        get<QSlider>("sineWidthSlider")->setValue(300);
        // The levels are zero until one of the window's own ticks has computed the sine. Without
        // this wait a test could start sending zeros and then compare them with later levels.
        QTRY_VERIFY(generator->levels() != QByteArray(512, '\0'));
    }

    // Also runs after a test that returned early with the generator already gone; resetting an
    // empty pointer does nothing.
    void cleanup() { generator.reset(); }

    void cleanupTestCase() { lab.stop(); }

    void artNetReachesTheNode()
    {
        KeltoTest::ArtNetNodeSim node;
        QVERIFY(node.isBound());
        // The two bytes differ, so a universe sent with them swapped, 0x0302, would fail the
        // comparison below.
        get<QSpinBox>("uniField")->setValue(0x0203);
        get<QLineEdit>("ipField")->clear();
        QTest::keyClicks(get<QLineEdit>("ipField"), NetLab::peerAddress(0).toString());
        QTest::mouseClick(generator->findChild<QWidget*>(QStringLiteral("startBtn")), Qt::LeftButton);
        QVERIFY(generator->isRunning());

        QTRY_VERIFY_WITH_TIMEOUT(node.dmxFrames().size() >= 5, 5000);
        for (const KeltoTest::SimReceivedDmx& frame : node.dmxFrames()) {
            QCOMPARE(frame.to, NetLab::peerAddress(0));
            QCOMPARE(frame.portAddress, quint16(0x0203));
            QCOMPARE(frame.length, quint16(512));
            // Frames received earlier can be compared with the present levels only because the
            // sine stands still.
            QCOMPARE(frame.levels, generator->levels());
        }

        QTest::mouseClick(generator->findChild<QWidget*>(QStringLiteral("stopBtn")), Qt::LeftButton);
        // Frames already under way when Stop was clicked get 100 ms to arrive and are then
        // cleared; after that, one frame in 200 ms fails the test.
        QTest::qWait(100);
        node.clearReceived();
        QTest::qWait(200);
        QCOMPARE(node.dmxFrames().size(), 0);
    }

    void sacnReachesTheReceiver()
    {
        KeltoTest::sACNSink sink;
        // The group is joined before the generator starts, so that its first packets are not
        // missed. If open() fails, join() is not tried.
        QVERIFY(NetLab::inPeer([&sink] { return sink.open() && sink.join(7, NetLab::peerDevice(0)); }));
        get<QComboBox>("protField")->setCurrentIndex(DMXGeneratorWindow::SacnProtocol);
        get<QSpinBox>("uniField")->setValue(7);
        generator->startGen();

        QVERIFY(sink.waitFor(7, 5));
        const QList<KeltoTest::sACNSink::Packet> packets = sink.packetsFor(7);
        for (int i = 0; i < packets.size(); ++i) {
            const KeltoTest::sACNSink::Packet& packet = packets[i];
            QVERIFY2(packet.fault.isEmpty(), qPrintable(packet.fault));
            // 125 bytes of E1.31 headers, the start code and 512 levels make 638.
            QCOMPARE(packet.size, 638);
            QCOMPARE(packet.destination, QHostAddress(QStringLiteral("239.255.0.7")));
            QCOMPARE(packet.priority, quint8(100));
            // The source name field has a fixed width of 64 bytes, so the expected name is filled
            // up with zeros.
            QCOMPARE(packet.sourceName, QByteArray("Veranto KeltoManager 2").leftJustified(64, '\0'));
            QCOMPARE(packet.startCode, quint8(0));
            QCOMPARE(packet.levels, generator->levels());
            QCOMPARE(packet.cid, published.sacn->CID().toRfc4122());
            // The cast lets the count wrap, so 0 after 255 passes, while a lost, doubled or
            // reordered packet fails.
            if (i > 0)
                QCOMPARE(packet.sequence, quint8(packets[i - 1].sequence + 1));
        }
        generator->stopGen();
    }

    // Stopping and closing the generator end its sACN stream as E1.31 asks, and a generator
    // opened again is the same source to every receiver (the same CID).
    void sacnStreamEndsAndStaysOneSource()
    {
        KeltoTest::sACNSink sink;
        QVERIFY(NetLab::inPeer([&sink] { return sink.open() && sink.join(7, NetLab::peerDevice(0)); }));
        // Reads the generator through this at the time of the call, so the same lambda also drives
        // the window that init() builds later in the test.
        const auto runOnUniverse7 = [this] {
            get<QComboBox>("protField")->setCurrentIndex(DMXGeneratorWindow::SacnProtocol);
            get<QSpinBox>("uniField")->setValue(7);
            generator->startGen();
        };

        runOnUniverse7();
        QVERIFY(sink.waitFor(7, 5));
        generator->stopGen();
        // A failed check inside the helper returns from the helper alone, so the test has to ask
        // whether it failed and leave by itself.
        expectEnded(sink);
        if (QTest::currentTestFailed())
            return;
        // The last packet here is the final terminated one, so the restarted stream has to number
        // on from the end marks and not from the last data.
        const quint8 lastSequence = sink.packetsFor(7).last().sequence;
        const QByteArray cid = sink.packetsFor(7).first().cid;
        QCOMPARE(cid, lab.sacn->sourceCid().toRfc4122());

        // Started again, it goes on where it ended.
        sink.clear();
        generator->startGen();
        QVERIFY(sink.waitFor(7, 3));
        QCOMPARE(sink.packetsFor(7).first().sequence, quint8(lastSequence + 1));
        QVERIFY(!sink.packetsFor(7).first().terminated());

        // Closed while running.
        generator.reset();
        // The window is already destroyed, yet the three end packets must still reach the sink.
        expectEnded(sink);
        if (QTest::currentTestFailed())
            return;
        for (const KeltoTest::sACNSink::Packet& packet : sink.packetsFor(7))
            QCOMPARE(packet.cid, cid);

        // Opened again: the same source.
        sink.clear();
        // Qt Test calls init() once before a test, so the second window is made by hand; cleanup()
        // removes it.
        init();
        runOnUniverse7();
        QVERIFY(sink.waitFor(7, 3));
        for (const KeltoTest::sACNSink::Packet& packet : sink.packetsFor(7))
            QCOMPARE(packet.cid, cid);
    }

private:
    // The universe's packets end with exactly three marked Stream_Terminated, numbered on from
    // the data before them and with its levels, and nothing comes after them.
    void expectEnded(const KeltoTest::sACNSink& sink)
    {
        const auto terminatedCount = [&sink] {
            int count = 0;
            for (const KeltoTest::sACNSink::Packet& packet : sink.packetsFor(7))
                count += packet.terminated() ? 1 : 0;
            return count;
        };
        // Waiting for at least three lets a fourth end packet through to the loop below, which
        // then finds it before firstEnd and fails.
        QTRY_VERIFY_WITH_TIMEOUT(terminatedCount() >= 3, 5000);
        QTest::qWait(300); // anything sent after the end would be in by now
        const QList<KeltoTest::sACNSink::Packet> packets = sink.packetsFor(7);
        // Three end packets need one data packet before them, or packets[firstEnd - 1] would be
        // out of range.
        QVERIFY(packets.size() >= 4);
        // With 8 packets firstEnd is 5: 0 to 4 must be data and 5 to 7 terminated.
        const int firstEnd = packets.size() - 3;
        for (int i = 0; i < packets.size(); ++i) {
            QVERIFY2(packets[i].fault.isEmpty(), qPrintable(packets[i].fault));
            QCOMPARE(packets[i].terminated(), i >= firstEnd);
            if (i > 0)
                QCOMPARE(packets[i].sequence, quint8(packets[i - 1].sequence + 1));
            // The end packets repeat the levels of the last data packet, so each is compared with
            // that one.
            if (i >= firstEnd)
                QCOMPARE(packets[i].levels, packets[firstEnd - 1].levels);
        }
        qInfo("captured on universe 7: data seq %u..%u, Stream_Terminated seq %u %u %u, nothing for 300 ms after; CID %s",
              packets.first().sequence, packets[firstEnd - 1].sequence, packets[firstEnd].sequence,
              packets[firstEnd + 1].sequence, packets[firstEnd + 2].sequence, packets.last().cid.toHex().constData());
    }
};

QTEST_MAIN(TestDMXGeneratorLab)
#include "nstst_DMXGenerator.moc"
