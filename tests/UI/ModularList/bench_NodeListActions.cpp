#include "Logging/Logging.h"
#include "Manager/DisplayFormat.h"
#include "UI/ConfigFiles/ConfigFiles.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/PortView/DMXPort.h"
#include "UI/PortView/DMXPortView.h"
#include "common/FakeDialogs.h"
#include "common/ZenthraListRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using KeltoTest::DeviceListWindow;

namespace {

// Which node counts to take; KELTO_BENCH_NODES="250,2000" picks others.
QList<int> nodeCounts()
{
    const QByteArray chosen = qgetenv("KELTO_BENCH_NODES");
    if (chosen.isEmpty())
        return { 500, 1000 };
    QList<int> counts;
    for (const QByteArray& part : chosen.split(','))
        counts.append(part.toInt());
    return counts;
}

// Every tenth node goes silent before the list is cleared.
constexpr int kOfflineEvery = 10;
constexpr int kOnlineTimeoutMs = 3600 * 1000;

// The longest stretch in which the event loop ran nothing else: the largest gap between two
// turns of a zero-time timer, which fires once in every turn.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(0);
        connect(&heartbeat, &QTimer::timeout, this, [this] { beat(); });
        clock.start();
        last = clock.nsecsElapsed();
        heartbeat.start();
    }
    void beat()
    {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
    double longestMs() const { return double(longest) / 1e6; }

private:
    QTimer heartbeat;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

} // namespace

// The node list in a shown window with 500 and 1,000 nodes, and the actions a technician runs
// on it: Collapse All, Expand All, the universe display formats, selecting every port of one
// node, Save all and clearing the offline nodes. Each action starts from the event loop, as a
// click does, and runs until its result is there and the list has been laid out and painted.
// Figures: the time in all, and the longest stretch the event loop was blocked meanwhile.
class BenchNodeListActions : public QObject {
    Q_OBJECT

    std::unique_ptr<KeltoTest::ZenthraListRig> w;
    int listedNodes = 0;
    std::unique_ptr<QTemporaryDir> folder;

    // A fresh list of that many nodes (sorted as the main window sorts it), reused while the
    // node count stays the same.
    void ensureRig(int nodes)
    {
        if (w && listedNodes == nodes)
            return;
        w.reset();
        w = std::make_unique<KeltoTest::ZenthraListRig>();
        // No node goes offline by itself while the actions run: each would draw its rows again.
        w->controller->setOnlineTimeout(kOnlineTimeoutMs);
        w->window->nodes()->setSortingEnabled(true);
        w->window->list(QStringLiteral("artnetDeviceList"))->tree()->setSortingEnabled(true);
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; n < nodes; ++n)
            w->addNode(n % 7);
        settle();
        listedNodes = nodes;
        qInfo("%d nodes listed in %.1f s", nodes, double(clock.elapsed()) / 1e3);
    }

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Runs each step in an event-loop turn of its own, then turns the loop until `done` holds
    // and the list has settled; prints the figures.
    void measure(const char* action, const QList<std::function<void()>>& steps, const std::function<bool()>& done)
    {
        settle();
        LoopWatch watch;
        QElapsedTimer clock;
        int next = 0;
        std::function<void()> runNext = [&] {
            if (next == 0)
                clock.start();
            steps.at(next++)();
            if (next < steps.size())
                QTimer::singleShot(0, runNext);
        };
        QTimer::singleShot(0, runNext);
        while (next < steps.size() || !done())
            QCoreApplication::processEvents();
        settle();
        watch.beat();
        qInfo("%-28s %5d nodes: %8.1f ms in all, event loop blocked %8.1f ms at most", action, listedNodes,
              double(clock.nsecsElapsed()) / 1e6, watch.longestMs());
    }

    bool allTopLevel(bool expanded) const
    {
        const QTreeWidget* tree = w->window->nodes();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->isExpanded() != expanded)
                return false;
        }
        return true;
    }

    KeltoManager::UI::UIModularList* nodeList() const { return w->window->list(QStringLiteral("zenthraModularList")); }

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        spdlog::set_level(spdlog::level::off);
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    void cleanupTestCase() { w.reset(); }

    void actions_data()
    {
        QTest::addColumn<int>("nodes");
        QTest::addColumn<QString>("action");
        // In this order on one list: clearing goes last, as it takes nodes away.
        const QStringList actions{ "collapse all", "expand all", "display hex", "display base 16",
                                   "display letters", "display decimal", "select a node's ports", "save all",
                                   "clear offline" };
        for (int nodes : nodeCounts()) {
            for (const QString& action : actions)
                QTest::addRow("%d nodes, %s", nodes, qPrintable(action)) << nodes << action;
        }
    }

    void actions()
    {
        QFETCH(int, nodes);
        QFETCH(QString, action);
        ensureRig(nodes);
        const QByteArray name = action.toLatin1();

        if (action == QLatin1String("collapse all") || action == QLatin1String("expand all")) {
            const bool expand = action == QLatin1String("expand all");
            QCOMPARE(allTopLevel(expand), false);
            measure(name, { [&] { nodeList()->setTopLevelRowsExpanded(expand); } }, [&] { return allTopLevel(expand); });
            QVERIFY(allTopLevel(expand));
        } else if (action.startsWith(QLatin1String("display "))) {
            const QMap<QString, KeltoManager::DisplayFormat> formats{
                { "display hex", KeltoManager::DisplayFormat::Hex },
                { "display base 16", KeltoManager::DisplayFormat::Base16 },
                { "display letters", KeltoManager::DisplayFormat::Letters },
                { "display decimal", KeltoManager::DisplayFormat::Decimal },
            };
            const KeltoManager::DisplayFormat format = formats.value(action);
            measure(name, { [&] { w->manager->setDisplayFormat(format); } }, [] { return true; });
            QCOMPARE(w->manager->displayFormat(), format);
        } else if (action == QLatin1String("select a node's ports")) {
            // The node with the most ports, dragged across from its first port to its last.
            KeltoManager::UI::DMXPortView* view = nullptr;
            for (int n = 0; n < std::min(nodes, 7); ++n) {
                KeltoManager::UI::DMXPortView* candidate = w->window->portViewOf(w->node(n));
                if (candidate && (!view || candidate->ports().size() > view->ports().size()))
                    view = candidate;
            }
            QVERIFY(view);
            QList<QPoint> centres;
            for (const KeltoManager::UI::DMXPort* port : view->ports())
                centres.append(view->mapFromScene(port->sceneBoundingRect().center()));
            QList<std::function<void()>> steps;
            steps.append([&] { DeviceListWindow::mouse(view, QEvent::MouseButtonPress, centres.first()); });
            for (const QPoint& centre : centres)
                steps.append([&, centre] { DeviceListWindow::mouse(view, QEvent::MouseMove, centre); });
            steps.append([&] { DeviceListWindow::mouse(view, QEvent::MouseButtonRelease, centres.last()); });
            measure(name, steps, [] { return true; });
            const QString expected = QStringLiteral("Sel: %1 Ports").arg(centres.size());
            QCOMPARE(w->window->sidePanel()->topLevelItem(0)->text(1), expected);
        } else if (action == QLatin1String("save all")) {
            KeltoTest::FakeDialogs dialogs;
            const QString into = folder->path() + QStringLiteral("/%1").arg(nodes);
            QVERIFY(QDir().mkpath(into));
            dialogs.folders << into;
            // The files are written in the nodes' order.
            const QString lastFile = into + QLatin1Char('/') + KeltoManager::UI::configFileName(*w->node(nodes - 1));
            measure(name, { [&] { KeltoManager::UI::saveAllConfigurations(*w->controller, nullptr); } },
                    [&] { return QFile::exists(lastFile); });
            QCOMPARE(QDir(into).entryList(QDir::Files).size(), nodes);
        } else if (action == QLatin1String("clear offline")) {
            for (int n = 0; n < nodes; n += kOfflineEvery)
                w->node(n)->deviceOnlineTimerTimeout();
            int remaining = 0;
            for (int n = 0; n < nodes; ++n)
                remaining += w->node(n)->isOnline();
            measure(name, { [&] { w->listEvent("list_clear"); } },
                    [&] { return w->window->nodes()->topLevelItemCount() == remaining; });
            QCOMPARE(w->window->nodes()->topLevelItemCount(), remaining);
            // The list no longer holds what this count says.
            listedNodes = 0;
        } else {
            QFAIL("no such action");
        }
    }
};

QTEST_MAIN(BenchNodeListActions)
#include "bench_NodeListActions.moc"
