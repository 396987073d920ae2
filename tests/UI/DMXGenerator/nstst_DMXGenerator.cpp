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
        QTRY_VERIFY(generator->levels() != QByteArray(512, '\0'));
    }

    void cleanup() { generator.reset(); }

    void cleanupTestCase() { lab.stop(); }

    void artNetReachesTheNode()
    {
        KeltoTest::ArtNetNodeSim node;
        QVERIFY(node.isBound());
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
            QCOMPARE(frame.levels, generator->levels());
        }

        QTest::mouseClick(generator->findChild<QWidget*>(QStringLiteral("stopBtn")), Qt::LeftButton);
        QTest::qWait(100);
        node.clearReceived();
        QTest::qWait(200);
        QCOMPARE(node.dmxFrames().size(), 0);
    }

    void sacnReachesTheReceiver()
    {
        KeltoTest::sACNSink sink;
        QVERIFY(NetLab::inPeer([&sink] { return sink.open() && sink.join(7, NetLab::peerDevice(0)); }));
        get<QComboBox>("protField")->setCurrentIndex(DMXGeneratorWindow::SacnProtocol);
        get<QSpinBox>("uniField")->setValue(7);
        generator->startGen();

        QVERIFY(sink.waitFor(7, 5));
        const QList<KeltoTest::sACNSink::Packet> packets = sink.packetsFor(7);
        for (int i = 0; i < packets.size(); ++i) {
            const KeltoTest::sACNSink::Packet& packet = packets[i];
            QVERIFY2(packet.fault.isEmpty(), qPrintable(packet.fault));
            QCOMPARE(packet.size, 638);
            QCOMPARE(packet.destination, QHostAddress(QStringLiteral("239.255.0.7")));
            QCOMPARE(packet.priority, quint8(100));
            QCOMPARE(packet.sourceName, QByteArray("Veranto KeltoManager 2").leftJustified(64, '\0'));
            QCOMPARE(packet.startCode, quint8(0));
            QCOMPARE(packet.levels, generator->levels());
            QCOMPARE(packet.cid, published.sacn->CID().toRfc4122());
            if (i > 0)
                QCOMPARE(packet.sequence, quint8(packets[i - 1].sequence + 1));
        }
        generator->stopGen();
    }
};

QTEST_MAIN(TestDMXGeneratorLab)
#include "nstst_DMXGenerator.moc"
