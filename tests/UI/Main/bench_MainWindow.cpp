// The real program beside simulated Zenthra nodes: how long until the node list holds and has
// drawn every node, how late the GUI event loop runs while every node replies each second,
// and the program's CPU and memory. Run inside the lab, as scripts/bench-mainwindow.sh does:
//   tests/netns/netlab-run --peer-ips 16 -- build/tests/UI_Main_bench_MainWindow --nodes 500
#include "Application/Application.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "UI/Main/MainWindow.h"
#include "UI/ModularList/UIModularList.h"
#include "Zenthra/Protocol/ZenthraPackets.h"
#include "Zenthra/Zenthra.h"
#include "common/CpuMeter.h"
#include "common/Percentile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace KeltoManager;

using KeltoTest::percentile;

namespace {

// What the command line can set. The kinds text is handed to the simulator as it is, without being
// checked here.
struct Options {
    int nodes = 500;
    int watchSeconds = 60;
    int rowWaitSeconds = 30;
    std::string kinds = "0,1,2,3,4,5,6";
};

// Reads the arguments as pairs of name and value. An unknown name or a name without a value fails,
// and so does a node count that is no number, since atoi turns it into 0.
bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (name == "--nodes")
            options.nodes = std::atoi(value);
        else if (name == "--watch")
            options.watchSeconds = std::atoi(value);
        else if (name == "--row-wait")
            options.rowWaitSeconds = std::atoi(value);
        else if (name == "--kinds")
            options.kinds = value;
        else
            return false;
    }
    return options.nodes > 0 && options.watchSeconds >= 0;
}

// The simulated nodes on the lab's peer side, as a child process.
pid_t startSimulator(const char* self, const Options& options)
{
    std::string folder = self;
    // Keeps the path up to and including the last slash, so the simulator is looked for beside
    // this program. With no slash, npos + 1 wraps to 0 and the folder is empty.
    folder = folder.substr(0, folder.rfind('/') + 1);
    const std::string simulator = folder + "kelto-sim-zenthra";
    // Made before the fork, so that the child has nothing left to do but start the other program.
    // If that fails, _exit ends the child without running the exit handlers it shares with the
    // parent.
    const std::string nodes = std::to_string(options.nodes);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("ip", "ip", "netns", "exec", std::getenv("KELTO_LAB_PEER_NS"), simulator.c_str(), "--nodes", nodes.c_str(),
                 "--kinds", options.kinds.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The key is passed with its colon, and one more character is skipped after it. A value of
        // 204800 kB gives 204800 / 1024 = 200 MiB; a line that is not found gives 0.
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Counts the paints of the node list that follow its last row.
class PaintCounter : public QObject {
public:
    using QObject::QObject;
    // Runs from the moment the filter is installed. checkProgress notes the value when the last
    // row appears and waits for it to grow.
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The event is only counted; returning false lets the viewport paint as usual.
        return false;
    }
};

// Takes the measurements in three phases inside the program's own event loop: begin finds the
// widgets and starts polling, checkProgress waits for the node list to be complete and drawn, and
// startWatch samples for a fixed time until finish prints the results and closes the window.
class Probe : public QObject {
public:
    Probe(const Options& options, const QElapsedTimer& sinceStart, pid_t simulator)
        : options(options), sinceStart(sinceStart), simulator(simulator)
    {
    }

    void begin()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<UI::MainWindow*>(widget))
                window = found;
        }
        if (!window) {
            std::fprintf(stderr, "no main window\n");
            ::_exit(1);
        }
        list = window->findChild<UI::UIModularList*>(QStringLiteral("zenthraDeviceList"));
        // Paint events of a scrolling view arrive at its viewport, so a filter on the tree itself
        // would not see them.
        list->tree()->viewport()->installEventFilter(&paintCounter);
        connect(&Network::SocketController::Notifier(), &Network::PacketNotifier::ReceivedPacket, this,
                [this](const QNetworkDatagram& datagram) {
                    // Datagrams that the program sent itself can come back to it; leaving out
                    // local senders keeps them from being counted as replies.
                    if (datagram.destinationPort() == Zenthra::kZenthraPort
                        && !Network::InterfaceController::IsLocalAddress(datagram.senderAddress()))
                        ++replies;
                });
        connect(&check, &QTimer::timeout, this, [this] { checkProgress(); });
        // The times for listed, rows and drawn are noted by this poll, so they are no finer than
        // 20 ms.
        check.start(20);
    }

private:
    int onlineNodes() const
    {
        int online = 0;
        for (const Zenthra::I_ZenthraDevice* node : *Zenthra::Zenthra::instance()->devices())
            online += node->isOnline() ? 1 : 0;
        return online;
    }

    void checkProgress()
    {
        const qint64 now = sinceStart.elapsed();
        // Each time is noted once, while it is still negative. A node that goes offline later does
        // not take it back.
        if (listedMs < 0 && onlineNodes() >= options.nodes)
            listedMs = now;
        const int rows = list->tree()->topLevelItemCount();
        if (rows >= options.nodes && rowsMs < 0) {
            rowsMs = now;
            paintsAtRows = paintCounter.paints;
        }
        // A paint counts only if it came after the pass that saw the last row. The count was noted
        // in that pass, so the drawn time is set in a later one at the earliest.
        if (rowsMs >= 0 && drawnMs < 0 && paintCounter.paints > paintsAtRows)
            drawnMs = now;
        // The wait for rows begins when all nodes are online. With 30 s and nodes listed at 4000
        // ms, it is given up once the clock passes 34000 ms, and the watch starts without a drawn
        // time.
        const bool rowsGaveUp = listedMs >= 0 && now - listedMs > options.rowWaitSeconds * 1000;
        if (drawnMs >= 0 || rowsGaveUp) {
            // Stopped so that the polling adds nothing to the CPU time and lateness measured from
            // here on.
            check.stop();
            startWatch();
        }
    }

    void startWatch()
    {
        // Starting values, which finish subtracts, so that the work of starting up does not count
        // towards the watch.
        cpuAtWatch = KeltoTest::CpuMeter::cpuSeconds();
        repliesAtWatch = replies;
        watchClock.start();
        scheduleSample();
        QTimer::singleShot(options.watchSeconds * 1000, this, [this] { finish(); });
    }

    // One sample of the event loop's lateness: a 10 ms precise timer against the clock.
    void scheduleSample()
    {
        // If the timer fires 12.5 ms after this point, the sample is 2.5 ms. The next one is timed
        // from its own start, so a single long delay is not carried over into the samples after
        // it.
        const qint64 due = watchClock.nsecsElapsed() + 10'000'000;
        QTimer::singleShot(10, Qt::PreciseTimer, this, [this, due] {
            latenciesMs.push_back(double(watchClock.nsecsElapsed() - due) / 1e6);
            scheduleSample();
        });
    }

    void finish()
    {
        // The time that really passed, since a busy event loop can end the watch late. The lower
        // limit of 0.001 below avoids a division by zero when the watch lasts 0 seconds.
        const double watched = double(watchClock.elapsed()) / 1000.0;
        const double cpu = KeltoTest::CpuMeter::cpuSeconds() - cpuAtWatch;
        const int rows = list->tree()->topLevelItemCount();
        std::printf("nodes simulated        %d\n", options.nodes);
        std::printf("all nodes online after %lld ms\n", listedMs);
        if (drawnMs >= 0)
            std::printf("all rows drawn after   %lld ms (rows made after %lld ms)\n", drawnMs, rowsMs);
        else
            std::printf("rows drawn             %d of %d (the scripts made no more within %d s)\n", rows, options.nodes,
                        options.rowWaitSeconds);
        std::printf("watched                %.1f s, %d nodes online at the end, %.0f replies/s\n", watched, onlineNodes(),
                    double(replies - repliesAtWatch) / std::max(watched, 0.001));
        std::printf("event-loop lateness    p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)\n", percentile(latenciesMs, 0.5),
                    percentile(latenciesMs, 0.99), latenciesMs.empty() ? 0.0 : *std::max_element(latenciesMs.begin(), latenciesMs.end()),
                    latenciesMs.size());
        // As an example, 6 s of CPU time in a watch of 60 s is 10 % of one core. The second figure
        // is the total and includes starting up.
        std::printf("program CPU            %.1f %% of one core over the watch, %.2f s since start\n",
                    100.0 * cpu / std::max(watched, 0.001), KeltoTest::CpuMeter::cpuSeconds());
        std::printf("program memory         RSS %.1f MiB, peak %.1f MiB\n", statusMiB("VmRSS:"), statusMiB("VmHWM:"));
        // Buffered output would be lost if closing the window ended the process without the usual
        // cleanup of the streams.
        std::fflush(stdout);
        ::kill(simulator, SIGTERM);
        ::waitpid(simulator, nullptr, 0);
        window->close(); // the program's own end
    }

    const Options options;
    // Refers to the clock in main, which must outlive this object; the options are copied.
    const QElapsedTimer& sinceStart;
    const pid_t simulator;
    UI::MainWindow* window = nullptr;
    UI::UIModularList* list = nullptr;
    PaintCounter paintCounter;
    QTimer check;
    QElapsedTimer watchClock;
    std::vector<double> latenciesMs;
    // For this and the next two, -1 means that the point has not been reached.
    qint64 listedMs = -1;
    qint64 rowsMs = -1;
    qint64 drawnMs = -1;
    int paintsAtRows = 0;
    int replies = 0;
    int repliesAtWatch = 0;
    double cpuAtWatch = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--nodes N] [--watch SECONDS] [--row-wait SECONDS] [--kinds 0,1,...]\n",
                     argv[0]);
        return 2;
    }
    if (!std::getenv("KELTO_LAB_PEER_NS")) {
        std::fprintf(stderr, "run inside the network lab (tests/netns/netlab-run)\n");
        return 77;
    }
    // Started before the change of folder below, so a relative path in argv[0] still leads to the
    // simulator.
    const pid_t simulator = startSimulator(argv[0], options);
    ::usleep(300'000); // the nodes are on the network before the program starts

    // The log file goes to a folder of its own.
    char logFolder[] = "/tmp/kelto-bench-XXXXXX";
    // mkdtemp writes the final name into the array, which is why it is not a pointer to a literal.
    if (!::mkdtemp(logFolder) || ::chdir(logFolder) != 0)
        return 1;
    std::printf("log folder             %s\n", logFolder);

    QElapsedTimer sinceStart;
    // Starts before the application is built, so the reported times include its start but not the
    // pause for the simulator.
    sinceStart.start();
    int appArgc = 2;
    char logOption[] = "--log";
    // The application gets an argument list of its own, so options such as --nodes do not reach
    // it.
    char* appArgv[] = { argv[0], logOption, nullptr };
    Application app(appArgc, appArgv);
    Probe probe(options, sinceStart, simulator);
    // Runs only once the event loop is turning. By then the main window must exist, or begin ends
    // the process.
    QTimer::singleShot(0, &probe, [&probe] { probe.begin(); });
    app.run();
    return 1; // closing the window ends the process
}
