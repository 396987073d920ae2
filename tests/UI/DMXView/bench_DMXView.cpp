#include "DMX/GeneratorStreams.h"
#include "UI/DMXView/DmxMerge.h"
#include "UI/DMXView/DmxMergeFeeder.h"
#include "UI/DMXView/UIDMXView.h"
#include "common/CpuMeter.h"
#include "common/FakeArtNet.h"
#include "common/FakesACN.h"

#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <vector>

using KeltoManager::UI::DmxMergeFeeder;
using KeltoManager::UI::UIDMXView;
namespace DmxMerge = KeltoManager::UI::DmxMerge;

// The monitor's CPU on its own timers while sACN sources send at 44 Hz: every frame differs
// from the last, so every universe is merged again on every tick and the grid repainted.
class BenchDMXView : public QObject {
    Q_OBJECT

    static constexpr int kSeconds = 10;
    static constexpr int kFramesPerSecond = 44;
    static constexpr int kVariants = 16;
    static constexpr int kShown = 5;

    // moving: every source sends the round's pattern (odd ones a step ahead), so the merged
    // levels change every round; steady: the sources cycle through all patterns at once, so
    // each frame differs from the source's last but the merge does not change.
    void run(int universes, bool moving, const char* what)
    {
        KeltoTest::FakeArtNet artNet;
        KeltoTest::FakesACN sacn;
        KeltoManager::DMX::GeneratorStreams generator;
        DmxMergeFeeder feeder(generator);
        UIDMXView monitor(&artNet, &sacn, feeder);
        monitor.resize(1280, 720);
        monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        monitor.findChild<QSpinBox*>(QStringLiteral("universeSpinBox"))->setValue(kShown);

        // Made beforehand, so the work measured is the monitor's.
        const int sources = universes * DmxMerge::kSourcesPerUniverse;
        std::vector<QByteArray> cids;
        for (int s = 0; s < sources; ++s)
            cids.push_back(QByteArray(16, char(s & 0xFF)) + QByteArray::number(s));
        std::vector<QByteArray> frames;
        for (int v = 0; v < kVariants; ++v) {
            QByteArray dmx(513, '\0');
            for (int c = 1; c <= 512; ++c)
                dmx[c] = char((c * 3 + v * 16) & 0xFF);
            frames.push_back(dmx);
        }
        const QByteArray name("Bench source");
        const QHostAddress sender(QStringLiteral("10.0.0.2"));

        qint64 sent = 0;
        int round = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer send;
        send.setTimerType(Qt::PreciseTimer);
        connect(&send, &QTimer::timeout, this, [&] {
            // Catch up to 44 rounds a second whatever the timer's jitter.
            while (round < clock.elapsed() * kFramesPerSecond / 1000) {
                for (int s = 0; s < sources; ++s) {
                    const int universe = universes == 1 ? kShown : s / DmxMerge::kSourcesPerUniverse;
                    const int variant = moving ? round + (s & 1) : round + s;
                    emit sacn.sACNDmxData(frames[size_t(variant % kVariants)], ushort(universe), cids[size_t(s)], name,
                                          uchar(round), uchar(100), sender);
                }
                sent += sources;
                ++round;
            }
        });
        send.start(5);
        QTest::qWait(1000);

        const qint64 sentBefore = sent;
        KeltoTest::CpuMeter meter;
        QTest::qWait(kSeconds * 1000);
        const double seconds = meter.wallSeconds();
        std::printf("monitor, %s, merged levels %s: %.1f %% of one core (%.1f ms CPU per second), %.0f frames a second, "
                    "%d sources live\n",
                    what, moving ? "moving" : "steady", meter.percentOfOneCore(), 1000 * meter.cpuSecondsUsed() / seconds,
                    double(sent - sentBefore) / seconds, monitor.sacnSources());
        std::fflush(stdout);
        QCOMPARE(monitor.sacnSources(), DmxMerge::kSourcesPerUniverse);
    }

private Q_SLOTS:
    void sources_data()
    {
        QTest::addColumn<int>("universes");
        QTest::addColumn<bool>("moving");
        QTest::newRow("16 on the shown universe, moving") << 1 << true;
        QTest::newRow("16 on the shown universe, steady") << 1 << false;
        QTest::newRow("16 on each of 32 universes, moving") << int(DmxMerge::kUniverses) << true;
        QTest::newRow("16 on each of 32 universes, steady") << int(DmxMerge::kUniverses) << false;
    }

    void sources()
    {
        QFETCH(int, universes);
        QFETCH(bool, moving);
        run(universes, moving,
            universes == 1 ? "16 sACN sources at 44 Hz on its universe" : "512 sACN sources at 44 Hz (16 on each of 32 universes)");
    }
};

QTEST_MAIN(BenchDMXView)
#include "bench_DMXView.moc"
