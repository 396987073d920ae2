// netlab: --links 1 --peer-ips 1
#include "DMX/GeneratorStreams.h"
#include "UI/DMXGrid/DMXChannel.h"
#include "UI/DMXView/DmxMergeFeeder.h"
#include "UI/DMXView/UIDMXView.h"
#include "common/LabControllers.h"
#include "common/NetLab.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/sACNSource.h"

#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <memory>

using KeltoTest::NetLab;
using KeltoTest::sACNSource;

namespace {

constexpr quint16 kUniverse = 5;

QByteArray firstLevels(std::initializer_list<int> first)
{
    QByteArray levels(512, '\0');
    int i = 0;
    for (int value : first)
        levels[i++] = char(value);
    return levels;
}

} // namespace

// The DMX monitor on real sockets: simulated sACN sources and an Art-Net node on the peer side
// send one universe, and the monitor shows it merged.
class TestDMXViewLab : public QObject {
    Q_OBJECT

    KeltoTest::LabControllers lab;

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        lab.start();
    }

    void cleanupTestCase() { lab.stop(); }

    // Priority first, then the highest level: the sACN source at 100 and the Art-Net node
    // (100 too) merge by level, the source at 80 loses every channel.
    void sourcesAppearMerged()
    {
        KeltoManager::DMX::GeneratorStreams generator;
        KeltoManager::UI::DmxMergeFeeder feeder(generator);
        KeltoManager::UI::UIDMXView monitor(lab.artNet.get(), lab.sacn.get(), feeder);
        monitor.show();
        monitor.findChild<QSpinBox*>(QStringLiteral("universeSpinBox"))->setValue(kUniverse);

        sACNSource high(QByteArray::fromHex("11111111111111111111111111111111"), "High");
        sACNSource low(QByteArray::fromHex("22222222222222222222222222222222"), "Low");
        high.priority = 100;
        low.priority = 80;
        QVERIFY(NetLab::inPeer([&] { return high.open() && low.open(); }));
        KeltoTest::ArtNetNodeSim nodes;
        QVERIFY(nodes.isBound());
        KeltoTest::ArtNetSimNode node;
        node.address = QHostAddress(QStringLiteral("198.18.0.10"));
        const int index = nodes.addNode(node);

        // The senders keep sending, as real ones do, while the monitor's timers run.
        QTimer send;
        connect(&send, &QTimer::timeout, this, [&] {
            high.sendData(kUniverse, firstLevels({ 10, 200, 0, 7 }));
            low.sendData(kUniverse, firstLevels({ 255, 255, 255, 255 }));
            nodes.sendDmx(index, NetLab::appAddress(0), kUniverse, firstLevels({ 50, 100, 0, 0 }));
            // Another universe, which the monitor must not mix in.
            nodes.sendDmx(index, NetLab::appAddress(0), kUniverse + 1, firstLevels({ 99, 99, 99, 99 }));
        });
        send.start(40);

        const auto shown = [&monitor] {
            QList<int> values;
            for (int i = 0; i < 5; ++i)
                values.append(monitor.channels()[i]->value());
            return values;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), (QList<int>{ 50, 200, 0, 7, 0 }), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(monitor.sacnSources(), 2, 2000);
        QCOMPARE(monitor.artNetSources(), 1);

        // The source at 100 stops: the one at 80 and the node, both heard, merge on.
        send.stop();
        QTimer lowOnly;
        connect(&lowOnly, &QTimer::timeout, this, [&] {
            low.sendData(kUniverse, firstLevels({ 255, 255, 255, 255 }));
            nodes.sendDmx(index, NetLab::appAddress(0), kUniverse, firstLevels({ 50, 100, 0, 0 }));
        });
        lowOnly.start(40);
        // sACN data times out after 2500 ms; Art-Net at 100 then beats the source at 80.
        QTRY_COMPARE_WITH_TIMEOUT(monitor.sacnSources(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), (QList<int>{ 50, 100, 0, 0, 0 }), 2000);
    }
};

QTEST_MAIN(TestDMXViewLab)
#include "nstst_DMXView.moc"
