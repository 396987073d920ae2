/*
 * Measures how long discovery, RDM GET requests and DMX frames take on one simulated USB interface
 * running in real time, and prints the figures. Each measurement builds its own Bench, opens the
 * node and waits until counters fed by signals reach a target. The checks catch failed opening,
 * time-outs and a wrong device count, but set no speed limit. For DMX, the frame times recorded by
 * the simulator pass through framePeriods and spreadOf to printSpread.
 */
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/I_ArtNet.h"
#include "DMX/DmxOutputBuffer.h"
#include "USB/USBDevice.h"
#include "USB/USBNode.h"
#include "USB/USBNodeMode.h"
#include "common/UsbInterfaceRig.h"
#include "sim/RdmSimResponder.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace KeltoManager;
using KeltoTest::RdmSimResponder;
using KeltoTest::UsbInterfaceRig;
namespace E120 = KeltoTest::E120;

namespace {

// One interface on a simulated line with `responders` on it, its worker on its own thread and
// the line's timings real (a pseudo-terminal, the default reply waits).
struct Bench : UsbInterfaceRig {
    explicit Bench(int responders)
    {
        // Numbering starts at 1, so a count of 0 leaves the line empty and numberedUid(1) is
        // present in every other case.
        for (int n = 1; n <= responders; ++n)
            sim.line().addResponder(RdmSimResponder::numberedUid(quint32(n)));
        // With context as receiver, the lambdas run in its thread, not in the worker's, so the
        // plain int counters need no lock.
        QObject::connect(node->device->worker(), &USB::USBWorker::DiscoveryFinished, &context, [this] { ++cycles; });
        QObject::connect(&controller, &ArtNet::I_ArtNet::RDM_REQUEST_REPLY, &context, [this] { ++replies; });
    }
    // Waits up to ten minutes while handling events; without them the queued signals would not
    // arrive and the counters would stand still.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 600000); }

    // Members are initialised in this order, so the interface exists before the next line looks up
    // its node. That call is qualified because the member node hides the function.
    KeltoTest::UsbInterfaceSim& sim = addInterface("BENCH");
    USB::USBNode* node = UsbInterfaceRig::node("BENCH");
    QObject context;
    int cycles = 0;
    int replies = 0;
};

struct Spread {
    double mean = 0, deviation = 0, least = 0, most = 0, p99 = 0;
};

// Takes a copy because the values get sorted for the percentile. The deviation divides by n, and
// an empty input gives all zeros.
Spread spreadOf(std::vector<double> values)
{
    Spread spread;
    if (values.empty())
        return spread;
    for (const double value : values)
        spread.mean += value;
    spread.mean /= double(values.size());
    for (const double value : values)
        spread.deviation += (value - spread.mean) * (value - spread.mean);
    spread.deviation = std::sqrt(spread.deviation / double(values.size()));
    std::sort(values.begin(), values.end());
    spread.least = values.front();
    spread.most = values.back();
    // With 299 values, 299 * 0.99 = 296.01 gives index 296. The min keeps the index within the
    // vector.
    spread.p99 = values[std::min(values.size() - 1, size_t(double(values.size()) * 0.99))];
    return spread;
}

// Periods between DMX frames as the line saw them, in ms.
std::vector<double> framePeriods(const std::vector<KeltoTest::UsbInterfaceSim::DmxFrame>& frames)
{
    std::vector<double> periods;
    // 300 frames give 299 periods; no frame or a single one gives an empty result.
    for (size_t i = 1; i < frames.size(); ++i)
        periods.push_back(std::chrono::duration<double, std::milli>(frames[i].at - frames[i - 1].at).count());
    return periods;
}

void printSpread(const char* what, const Spread& spread)
{
    std::printf("%-34s mean %6.2f ms, sd %5.2f ms, min %6.2f ms, p99 %6.2f ms, max %6.2f ms\n", what, spread.mean,
                spread.deviation, spread.least, spread.p99, spread.most);
}

} // namespace

class BenchUSBInterface : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KeltoTest::UsbInterfaceRig::quietLogs();
    }

    void discoveryTime()
    {
        for (const int responders : { 1, 10, 40 }) {
            Bench bench(responders);
            QElapsedTimer clock;
            // Started before opening, so the first figure includes the time taken to open the
            // interface.
            clock.start();
            QVERIFY(UsbInterfaceRig::open(bench.node, USB::RdmOnly));
            QVERIFY(bench.waitFor([&] { return bench.cycles >= 1; }));
            const qint64 first = clock.elapsed();
            QCOMPARE(bench.controller.rdmDevices().size(), responders);
            // Read before the flush, so it counts the requests of the first discovery without
            // those of the second.
            const int frames = bench.sim.line().discoveryRequests();
            // A forced cycle finds them again, already known.
            clock.restart();
            bench.controller.flushTod();
            QVERIFY(bench.waitFor([&] { return bench.cycles >= 2; }));
            std::printf("discovery of %2d responders: %6lld ms (%4d frames), again %6lld ms\n", responders,
                        first, frames, clock.elapsed());
        }
    }

    void rdmExchanges()
    {
        constexpr int kRequests = 300;
        Bench bench(1);
        QVERIFY(UsbInterfaceRig::open(bench.node, USB::RdmOnly));
        // Discovery has to finish first, so that its time stays out of the figure.
        QVERIFY(bench.waitFor([&] { return bench.cycles >= 1; }));
        const QByteArray uid = RdmSimResponder::numberedUid(1);
        QElapsedTimer clock;
        clock.start();
        // All requests are issued without waiting for answers, so the result is throughput and not
        // the delay of one exchange. The last argument wraps: i = 256 passes 0 again.
        for (int i = 0; i < kRequests; ++i)
            bench.controller.rdmGet(uid, E120::DeviceLabel, QByteArray(), nullptr, uchar(i));
        QVERIFY(bench.waitFor([&] { return bench.replies >= kRequests; }));
        // For example, 300 requests in 6000 ms would print 50.0 per second.
        std::printf("RDM GET exchanges: %d in %lld ms, %.1f per second\n", kRequests, clock.elapsed(),
                    kRequests * 1000.0 / double(clock.elapsed()));
    }

    void dmxPeriod()
    {
        constexpr int kFrames = 300;
        QByteArray levels(512, '\0');
        // The ramp runs twice: slot 255 holds 255 and slot 256 holds 0 again.
        for (int slot = 0; slot < 512; ++slot)
            levels[slot] = char(slot);
        {
            Bench bench(0);
            bench.dmxOutput.write(levels);
            QVERIFY(UsbInterfaceRig::open(bench.node, USB::DmxOnly));
            Q_EMIT bench.node->device->StartDMXOutput();
            QVERIFY(bench.waitFor([&] { return bench.sim.dmxFrameCount() >= kFrames; }));
            printSpread("DMX frame period, DMX only:", spreadOf(framePeriods(bench.sim.dmxFrames())));
        }
        {
            // RDM requests keep the line busy between frames.
            Bench bench(1);
            bench.dmxOutput.write(levels);
            QVERIFY(UsbInterfaceRig::open(bench.node, USB::RdmAndDmx));
            QVERIFY(bench.waitFor([&] { return bench.cycles >= 1; }));
            Q_EMIT bench.node->device->StartDMXOutput();
            // Drops the frames recorded so far, so the count to kFrames begins here.
            bench.sim.clearDmxFrames();
            // Declared after bench and so destroyed before it, which stops the timer before the
            // objects its lambda refers to are gone.
            QTimer load;
            connect(&load, &QTimer::timeout, &bench.context, [&] {
                // A tick every 5 ms may outrun the line, so requests are added just while fewer
                // than five wait. The queue stays short but seldom runs dry.
                if (bench.node->device->worker()->queuedRequests() < 5)
                    bench.controller.rdmGet(RdmSimResponder::numberedUid(1), E120::DeviceInfo, QByteArray(), nullptr, 1);
            });
            load.start(5);
            QVERIFY(bench.waitFor([&] { return bench.sim.dmxFrameCount() >= kFrames; }));
            printSpread("DMX frame period, with RDM GETs:", spreadOf(framePeriods(bench.sim.dmxFrames())));
            // Shows how much RDM traffic the frames really had to share the line with.
            std::printf("  RDM answers meanwhile: %d\n", bench.replies);
        }
    }
};

// Runs with an event loop but without a display, which the signals and timers here need and
// widgets would not be content with.
QTEST_GUILESS_MAIN(BenchUSBInterface)
#include "bench_USBInterface.moc"
