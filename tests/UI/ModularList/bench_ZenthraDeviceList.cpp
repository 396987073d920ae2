#include "Logging/Logging.h"
#include "UI/PortView/DMXPortView.h"
#include "common/CpuMeter.h"
#include "common/ZenthraListRig.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using KeltoManager::Zenthra::I_ZenthraDevice;
using KeltoTest::CpuMeter;
using KeltoTest::DeviceListWindow;

namespace {

constexpr int kNodes = 500;
constexpr double kRefreshSeconds = 1.5;
constexpr double kTicksPerSecond = 1000.0 / 66.0;

} // namespace

// 500 nodes of every layout kind in the device list, drawn by the program's scripts into the
// real lists (offscreen). Figures: the CPU the 1500 ms header refresh and the 66 ms tick take
// per second while the nodes' status fields change, the cost of status replies that change a
// node, and the time of one mouse move while dragging a port selection.
class BenchZenthraDeviceList : public QObject {
    Q_OBJECT

    std::unique_ptr<KeltoTest::ZenthraListRig> w;

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        // The scripts log a few lines per node; the figures are of the list, not of the console.
        spdlog::set_level(spdlog::level::off);
        w = std::make_unique<KeltoTest::ZenthraListRig>();
        // Listed while the lists are hidden; bench_ZenthraDeviceListShown times listing into shown lists.
        w->window->setShown(false);
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; n < kNodes; ++n)
            w->addNode(n % 7);
        qInfo("%d nodes listed into hidden lists in %lld ms", kNodes, clock.elapsed());
        clock.start();
        w->window->setShown(true);
        QCoreApplication::processEvents();
        qInfo("lists shown in %lld ms", clock.elapsed());
        QCOMPARE(w->window->nodes()->topLevelItemCount(), kNodes);
        // A few nodes blink their identify lamp.
        w->rig.script()->loadString(QStringLiteral("local i = 0 for _, d in pairs(ztDevices) do i = i + 1 d.identify = i % 50 == 0 end"));
    }

    void cleanupTestCase() { w.reset(); }

    void listRefresh()
    {
        constexpr int kRounds = 20;
        CpuMeter meter;
        for (int round = 0; round < kRounds; ++round) {
            w->changeActivity(round);
            w->listEvent("ZenthraListRefresh");
        }
        const double perRefresh = meter.cpuSecondsUsed() / kRounds;
        qInfo("ZenthraListRefresh: %.2f ms CPU each, %.1f ms CPU per second (one every %.1f s)", perRefresh * 1e3,
              perRefresh / kRefreshSeconds * 1e3, kRefreshSeconds);
    }

    // Ten seconds' worth of ticks to every script; the activity changes before every 8th.
    void timerTicks()
    {
        constexpr int kTicks = 150;
        CpuMeter meter;
        for (int tick = 1; tick <= kTicks; ++tick) {
            if (tick % 8 == 0)
                w->changeActivity(tick);
            w->rig.host->broadcastEvent(QStringLiteral("TIMER_60"));
        }
        const double perTick = meter.cpuSecondsUsed() / kTicks;
        qInfo("TIMER_60: %.3f ms CPU per tick on average, %.1f ms CPU per second", perTick * 1e3, perTick * kTicksPerSecond * 1e3);
    }

    // Every node answers once with changed status fields: each reply redraws its node.
    void statusReplies()
    {
        constexpr int kRounds = 3;
        CpuMeter meter;
        for (int round = 1; round <= kRounds; ++round) {
            for (const auto& sim : w->sims) {
                sim->setField(QStringLiteral("DMX_Merge_Count"), QByteArray(16, char(round)));
                w->deliver(*sim);
            }
        }
        const double perReply = meter.cpuSecondsUsed() / (kRounds * kNodes);
        qInfo("a status reply that changes its node: %.3f ms CPU; %d nodes answering each second: %.0f ms CPU per second",
              perReply * 1e3, kNodes, perReply * kNodes * 1e3);
    }

    // A drag over the 16 ports of a node at the end of the list: each move selects one more.
    void dragMove()
    {
        I_ZenthraDevice* node = nullptr;
        for (int n = kNodes - 1; n >= 0 && !node; --n) {
            if (w->sims[size_t(n)]->options().layoutKind == 2)
                node = w->node(n);
        }
        QVERIFY(node);
        KeltoManager::UI::DMXPortView* view = w->window->portViewOf(node);
        QVERIFY(view);
        constexpr int kDrags = 20;
        qint64 selecting = 0;
        qint64 still = 0;
        int moves = 0;
        QElapsedTimer clock;
        for (int drag = 0; drag < kDrags; ++drag) {
            DeviceListWindow::mouse(view, QEvent::MouseButtonPress, QPoint(40, 40));
            for (int port = 2; port <= 16; ++port) {
                const QPoint at(((port - 1) % 8) * 80 + 40, ((port - 1) / 8) * 80 + 40);
                clock.start();
                DeviceListWindow::mouse(view, QEvent::MouseMove, at);
                selecting += clock.nsecsElapsed();
                clock.start();
                DeviceListWindow::mouse(view, QEvent::MouseMove, at + QPoint(3, 3));
                still += clock.nsecsElapsed();
                ++moves;
            }
            DeviceListWindow::mouse(view, QEvent::MouseButtonRelease, QPoint(40, 120));
        }
        QCOMPARE(w->window->sidePanel()->topLevelItem(0)->text(1), QStringLiteral("Sel: 16 Ports"));
        qInfo("mouse move while dragging over %d nodes: %.3f ms when it selects a port, %.3f ms when it does not", kNodes,
              double(selecting) / moves / 1e6, double(still) / moves / 1e6);
    }
};

QTEST_MAIN(BenchZenthraDeviceList)
#include "bench_ZenthraDeviceList.moc"
