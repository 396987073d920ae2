#include "Shutdown/ShutdownRegistry.h"
#include "Logging/Logging.h"
#include "common/LogCapture.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using KeltoManager::ShutdownRegistry;
using KeltoTest::LogCapture;

namespace {

// A worker that ignores quit() until released, as one stuck in a blocking write would.
class StuckThread : public QThread {
public:
    void release() { gate.release(); }

protected:
    void run() override { gate.acquire(); }

private:
    QSemaphore gate;
};

} // namespace

// Stopping outputs and worker threads before the process ends.
class TestShutdownRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    // Each worker is one letter: 'q' quits when asked, 's' is stuck, 'n' was never started,
    // 'd' is destroyed before the end, 'r' is removed from the registry before the end.
    void workersEndOrAreReported_data()
    {
        QTest::addColumn<QString>("workers");
        QTest::addColumn<bool>("allStopped");
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("none") << "" << true << QStringList();
        QTest::newRow("two that quit") << "qq" << true << QStringList();
        QTest::newRow("never started") << "n" << true << QStringList();
        QTest::newRow("destroyed before the end") << "dq" << true << QStringList();
        QTest::newRow("one stuck among quitting ones") << "qsq" << false << QStringList{ "worker 1" };
        QTest::newRow("two stuck") << "ss" << false << QStringList{ "worker 0", "worker 1" };
        QTest::newRow("stuck but removed") << "r" << true << QStringList();
    }

    void workersEndOrAreReported()
    {
        QFETCH(QString, workers);
        QFETCH(bool, allStopped);
        QFETCH(QStringList, reported);

        LogCapture log("MAIN");
        ShutdownRegistry registry;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < workers.size(); ++i) {
            const QChar kind = workers[i];
            std::unique_ptr<QThread> thread;
            if (kind == QLatin1Char('s') || kind == QLatin1Char('r'))
                thread = std::make_unique<StuckThread>();
            else
                thread = std::make_unique<QThread>();
            if (kind != QLatin1Char('n'))
                thread->start();
            const ShutdownRegistry::Token token = registry.addThread(QStringLiteral("worker %1").arg(i), thread.get());
            if (kind == QLatin1Char('r'))
                registry.remove(token);
            if (kind == QLatin1Char('d')) {
                thread->quit();
                thread->wait();
                thread.reset();
            }
            threads.push_back(std::move(thread));
        }

        QCOMPARE(registry.stopAll(50), allStopped);

        QStringList stuckNames;
        for (const QString& line : log.messages(spdlog::level::err)) {
            QVERIFY2(line.endsWith(QLatin1String("still running after 50 ms; the program ends without it")), qPrintable(line));
            stuckNames.append(line.section(QLatin1Char(' '), 1, 2));
        }
        QCOMPARE(stuckNames, reported);
        for (const auto& thread : threads) {
            if (auto* stuck = dynamic_cast<StuckThread*>(thread.get())) {
                stuck->release();
                stuck->wait();
            } else if (thread) {
                QVERIFY(thread->isFinished() || !thread->isRunning());
            }
        }
    }

    // The wait is for all workers together: four stuck ones do not make it four times longer.
    // The bound only tells one shared wait (2 s) from four in a row (8 s), with room for a
    // loaded machine.
    void waitIsSharedByAllWorkers()
    {
        LogCapture log("MAIN");
        ShutdownRegistry registry;
        std::vector<std::unique_ptr<StuckThread>> threads;
        for (int i = 0; i < 4; ++i) {
            threads.push_back(std::make_unique<StuckThread>());
            threads.back()->start();
            registry.addThread(QStringLiteral("stuck %1").arg(i), threads.back().get());
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!registry.stopAll(2000));
        const qint64 waited = clock.elapsed();
        for (auto& thread : threads) {
            thread->release();
            thread->wait();
        }
        QVERIFY2(waited < 4000, qPrintable(QString::number(waited)));
        QCOMPARE(log.messages(spdlog::level::err).size(), 4);
    }

    // Outputs stop first, in the order they were added, while the workers they feed still run.
    void outputsStopBeforeWorkersQuit()
    {
        ShutdownRegistry registry;
        QThread worker;
        worker.start();
        QStringList order;
        registry.addOutputStop(QStringLiteral("generator"), [&] { order.append(worker.isRunning() ? "generator, worker running" : "generator"); });
        registry.addThread(QStringLiteral("worker"), &worker);
        const ShutdownRegistry::Token removed = registry.addOutputStop(QStringLiteral("gone"), [&] { order.append("gone"); });
        registry.addOutputStop(QStringLiteral("stream"), [&] { order.append("stream"); });
        registry.remove(removed);
        registry.remove(removed + 100); // unknown tokens are ignored

        QVERIFY(registry.stopAll(1000));
        QCOMPARE(order, (QStringList{ "generator, worker running", "stream" }));
        QVERIFY(worker.isFinished());
    }

    // A stop may take entries off the registry while it runs (a window closing its own output,
    // or another window's). Stops "a", "b", "c"; each pair in `removals` is a stop and the one it
    // removes when it runs. `runs` are the stops called by two calls of stopAll in a row.
    void stopsMayRemoveEntries_data()
    {
        QTest::addColumn<QStringList>("removals");
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("itself") << QStringList{ "aa" } << QStringList{ "a", "b", "c", "b", "c" };
        QTest::newRow("a later one, which then does not run") << QStringList{ "ac" } << QStringList{ "a", "b", "a", "b" };
        QTest::newRow("an earlier one") << QStringList{ "ca" } << QStringList{ "a", "b", "c", "b", "c" };
        QTest::newRow("the next one and then itself") << QStringList{ "ab", "aa" } << QStringList{ "a", "c", "c" };
    }

    void stopsMayRemoveEntries()
    {
        QFETCH(QStringList, removals);
        QFETCH(QStringList, runs);
        ShutdownRegistry registry;
        QMap<QString, ShutdownRegistry::Token> tokens;
        QStringList ran;
        for (const QString name : { "a", "b", "c" }) {
            tokens[name] = registry.addOutputStop(name, [&, name] {
                ran.append(name);
                for (const QString& pair : removals) {
                    if (pair.at(0) == name.at(0))
                        registry.remove(tokens.value(pair.mid(1)));
                }
            });
        }
        QVERIFY(registry.stopAll(10));
        QVERIFY(registry.stopAll(10));
        QCOMPARE(ran, runs);
    }
};

QTEST_GUILESS_MAIN(TestShutdownRegistry)
#include "tst_ShutdownRegistry.moc"
