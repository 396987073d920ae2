#include "Logging/Logging.h"
#include "UI/ModularList/UIModularList.h"
#include "common/CpuMeter.h"
#include "common/ZenthraListRig.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using KeltoTest::CpuMeter;

namespace {

// Which fill figures to take; KELTO_BENCH_NODES="100,250" picks others (a slow build of the
// list takes minutes at 500).
QList<int> nodeCounts()
{
    const QByteArray chosen = qgetenv("KELTO_BENCH_NODES");
    if (chosen.isEmpty())
        return { 100, 250, 500 };
    QList<int> counts;
    for (const QByteArray& part : chosen.split(','))
        counts.append(part.toInt());
    return counts;
}

} // namespace

// The device list as a technician sees it: the lists shown (offscreen) and sorted as the main
// window sorts them, while nodes are listed one at a time. Figures: the time per node added,
// both within one event-loop turn (a burst of replies read at once) and with the event loop
// running after every node (replies trickling in), and the cost of the 1500 ms header refresh
// and the 66 ms tick once the nodes are there.
class BenchZenthraDeviceListShown : public QObject {
    Q_OBJECT

    std::unique_ptr<KeltoTest::ZenthraListRig> w;

    void makeRig()
    {
        w.reset();
        w = std::make_unique<KeltoTest::ZenthraListRig>();
        w->window->nodes()->setSortingEnabled(true);
        w->window->list(QStringLiteral("artnetDeviceList"))->tree()->setSortingEnabled(true);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        spdlog::set_level(spdlog::level::off);
    }

    void cleanupTestCase() { w.reset(); }

    void fill_data()
    {
        QTest::addColumn<int>("nodes");
        QTest::addColumn<bool>("eventLoopPerNode");
        for (int nodes : nodeCounts()) {
            QTest::addRow("%d nodes, one turn", nodes) << nodes << false;
            QTest::addRow("%d nodes, a turn each", nodes) << nodes << true;
        }
    }

    void fill()
    {
        QFETCH(int, nodes);
        QFETCH(bool, eventLoopPerNode);
        makeRig();
        QElapsedTimer clock;
        clock.start();
        qint64 lastTenth = 0;
        for (int n = 0; n < nodes; ++n) {
            w->addNode(n % 7);
            if (eventLoopPerNode)
                QCoreApplication::processEvents();
            if (n == nodes - nodes / 10 - 1)
                lastTenth = clock.nsecsElapsed();
        }
        const qint64 listed = clock.nsecsElapsed();
        QCoreApplication::processEvents();
        const qint64 settled = clock.nsecsElapsed();
        QCOMPARE(w->window->nodes()->topLevelItemCount(), nodes);
        qInfo("%d nodes (%s): %.0f ms in all, %.2f ms per node, %.2f ms per node of the last tenth, %.0f ms "
              "to settle after",
              nodes, eventLoopPerNode ? "event loop after each" : "one turn", double(settled) / 1e6,
              double(listed) / nodes / 1e6, double(listed - lastTenth) / (nodes / 10) / 1e6,
              double(settled - listed) / 1e6);
    }

    void refresh_data()
    {
        QTest::addColumn<int>("nodes");
        for (int nodes : nodeCounts())
            QTest::addRow("%d nodes", nodes) << nodes;
    }

    // Each refresh and tick is followed by the event loop, which lays out and paints the lists.
    void refresh()
    {
        QFETCH(int, nodes);
        makeRig();
        for (int n = 0; n < nodes; ++n)
            w->addNode(n % 7);
        QCoreApplication::processEvents();

        constexpr int kRefreshes = 10;
        CpuMeter meter;
        for (int round = 0; round < kRefreshes; ++round) {
            w->changeActivity(round);
            w->listEvent("ZenthraListRefresh");
            QCoreApplication::processEvents();
        }
        const double perRefresh = meter.cpuSecondsUsed() / kRefreshes;

        constexpr int kTicks = 48;
        meter.restart();
        for (int tick = 1; tick <= kTicks; ++tick) {
            if (tick % 8 == 0)
                w->changeActivity(tick);
            w->rig.host->broadcastEvent(QStringLiteral("TIMER_60"));
            QCoreApplication::processEvents();
        }
        const double perTick = meter.cpuSecondsUsed() / kTicks;
        qInfo("%d nodes: ZenthraListRefresh %.2f ms CPU each; TIMER_60 %.3f ms CPU per tick", nodes, perRefresh * 1e3,
              perTick * 1e3);
    }
};

QTEST_MAIN(BenchZenthraDeviceListShown)
#include "bench_ZenthraDeviceListShown.moc"
