/*
 * Measures how the controller copes with many devices at once: how soon it lists them, whether
 * they stay online, and what CPU time each reply costs. The simulator runs as a child process in
 * the peer namespace, while the controller runs in this process on the Qt event loop. Counters fed
 * by the socket and controller signals advance only while the test waits, and the checks and
 * printed figures are drawn from them.
 */
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "Zenthra/Protocol/ZenthraPackets.h"
#include "Zenthra/Zenthra.h"
#include "common/NetLab.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <sys/resource.h>

using namespace KeltoManager;
using KeltoTest::NetLab;

namespace {

// Sums user and system time of this process alone. RUSAGE_SELF leaves out child processes, so the
// simulator does not distort the difference between two calls.
double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

// A thousand simulated nodes (kelto-sim-zenthra, on the peer side) against the program's
// controller at its own poll and timeout. Run by hand inside the lab:
//   tests/netns/netlab-run --peer-ips 3 -- build/tests/Zenthra_bench_ZenthraNodes
class BenchZenthraNodes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        Logging::initLogging(false);
        Logging::getLogger("ZENTHRA")->set_level(spdlog::level::info);
        Logging::getLogger("ZENTHRADEVICE")->set_level(spdlog::level::info);
        qRegisterMetaType<Zenthra::I_ZenthraDevice*>();
        Network::InterfaceController::Init();
    }

    void thousandNodesStayListed()
    {
        constexpr int kNodes = 1000;
        constexpr int kWatchMs = 60000;
        QProcess simulator;
        simulator.setProcessChannelMode(QProcess::ForwardedChannels);
        // The 100 s lifetime must outlast the 0.5 s settling wait, up to 10 s of listing and the
        // 60 s watch, 70.5 s in total. Raise it along with kWatchMs.
        simulator.start(QStringLiteral("ip"), { QStringLiteral("netns"), QStringLiteral("exec"), NetLab::peerNamespace(),
                                                QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-sim-zenthra"),
                                                QStringLiteral("--nodes"), QString::number(kNodes), QStringLiteral("--seconds"),
                                                QStringLiteral("100") });
        QVERIFY(simulator.waitForStarted());
        QTest::qWait(500); // the nodes' socket is bound before the first poll

        int polls = 0;
        int replies = 0;
        // Owns both connections: leaving the function, even through a failed QVERIFY, disconnects
        // the lambdas that capture local counters by reference.
        QObject context;
        connect(&Network::SocketController::Notifier(), &Network::PacketNotifier::ReceivedPacket, &context,
                [&](const QNetworkDatagram& datagram) {
                    if (datagram.destinationPort() != Zenthra::kZenthraPort)
                        return;
                    if (Network::InterfaceController::IsLocalAddress(datagram.senderAddress()))
                        polls += datagram.data() == Zenthra::buildPoll() ? 1 : 0; // our own, looped back
                    else
                        ++replies;
                });
        QElapsedTimer clock;
        clock.start();
        Zenthra::Zenthra* controller = Zenthra::Zenthra::instance();
        int offline = 0;
        connect(controller, &Zenthra::I_Zenthra::deviceOffline, &context, [&] { ++offline; });

        QVERIFY(QTest::qWaitFor([&] { return controller->devices()->size() >= kNodes; }, 10000));
        const qint64 listedAfterMs = clock.elapsed();
        const int listedAfterPolls = polls;
        QVERIFY2(listedAfterPolls <= 2, qPrintable(QStringLiteral("listed after poll %1").arg(listedAfterPolls)));

        // Snapshot taken once listing is done, so discovery traffic stays out of the watch
        // figures. The offline counter has no such baseline and covers discovery too.
        const int repliesBefore = replies;
        const double cpuBefore = cpuSeconds();
        QTest::qWait(kWatchMs);
        const double cpu = cpuSeconds() - cpuBefore;
        const int watched = replies - repliesBefore;
        int onlineNow = 0;
        for (auto* device : *controller->devices())
            onlineNow += device->isOnline() ? 1 : 0;

        qInfo("%d nodes listed %lld ms after start, after poll %d", kNodes, listedAfterMs, listedAfterPolls);
        // The percentage assumes one poll per second rather than using the polls counter: 60 s x
        // 1000 nodes expects 60000 replies, so 57000 would print 95.0%.
        qInfo("over %d s: %d replies (%.1f%% of %d polls x %d nodes), %d offline events, %d online at the end",
              kWatchMs / 1000, watched, 100.0 * watched / (double(kWatchMs / 1000) * kNodes), kWatchMs / 1000, kNodes, offline,
              onlineNow);
        // qMax avoids dividing by zero when no reply arrived.
        qInfo("process CPU %.2f s over the watch, %.1f us per reply (simulator excluded)", cpu, 1e6 * cpu / qMax(1, watched));
        simulator.kill();
        simulator.waitForFinished();
        qDeleteAll(*controller->devices());
        // Compared last because a failing QCOMPARE returns at once, which would skip the report
        // and the simulator's shutdown.
        QCOMPARE(offline, 0);
        QCOMPARE(onlineNow, kNodes);
    }
};

QTEST_GUILESS_MAIN(BenchZenthraNodes)
#include "bench_ZenthraNodes.moc"
