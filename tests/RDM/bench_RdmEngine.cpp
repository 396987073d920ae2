#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Packets/ArtNetPackets.h"
#include "Logging/Logging.h"
#include "Manager/Manager.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "common/FakeLua.h"
#include "sim/RdmLiveness.h"
#include "sim/VirtualRdmNetwork.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace KeltoManager::ArtNet;
using KeltoManager::RDM::RDMProcessor;
using KeltoTest::RdmSimResponder;
namespace E120 = KeltoTest::E120;

namespace {

constexpr qint64 kRunMs = 480000;
constexpr qint64 kWindowMs = 30000;
// A user changes a start address this often, on responder after responder (online ones: the
// list takes no edit for an offline responder).
constexpr qint64 kUserSetEveryMs = 2000;
// When the silent node of a run stops answering.
constexpr qint64 kSilentFromMs = 60000;

struct Waits {
    qint64 sum = 0;
    qint64 max = 0;
    int count = 0;
    void add(qint64 wait)
    {
        sum += wait;
        max = qMax(max, wait);
        ++count;
    }
    double mean() const { return count ? double(sum) / count : -1.0; }
};

} // namespace

// Run by hand: build/tests/RDM_bench_RdmEngine. Release build for figures.
//
// The RDM engine on the real Art-Net controller, in front of simulated nodes with 250, 1,000
// and 5,000 responders, on a virtual clock: the send queue lets one datagram out every
// 16 ms, ArtTodRequest goes every second and ArtPoll every 4 s, the engine's ticks every
// 100 ms and its poll every 8 s, as their timers would. A user writes a start address every
// 2 s. Per 30 s it reports how long those SETs and the ArtTodRequests waited in the queue,
// the responders reported offline (flaps), the engine's CPU time (every slot it runs, timed),
// the Lua calls the Manager makes for RDM events and the longest time an answering
// responder went without a DEVICE_INFO request. In the last run the first node (200
// responders) falls silent after 60 s; it reports the RDM requests sent to it.
class BenchRdmEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Logging::coreLogger()->set_level(spdlog::level::off);
        for (const char* channel : { "ARTNET", "RDM", "MAIN", "LUA" })
            KeltoManager::Logging::getLogger(channel)->set_level(spdlog::level::off);
        KeltoManager::RDM::BuildParameterTables();
    }

    void engineUnderLoad_data()
    {
        QTest::addColumn<int>("responders");
        QTest::addColumn<bool>("firstNodeFallsSilent");
        QTest::newRow("250") << 250 << false;
        QTest::newRow("1000") << 1000 << false;
        QTest::newRow("5000") << 5000 << false;
        QTest::newRow("250, a node of 200 silent") << 250 << true;
    }
    void engineUnderLoad()
    {
        QFETCH(int, responders);
        QFETCH(bool, firstNodeFallsSilent);
        KeltoTest::VirtualRdmNetwork rig(responders);
        RDMProcessor engine(rig.controller);
        QObject context;
        KeltoTest::RdmLiveness liveness;
        liveness.connectTo(&rig.controller, &context);

        // Every slot the engine runs for the controller, timed.
        qint64 engineNs = 0;
        auto timed = [&engineNs](const auto& run) {
            QElapsedTimer clock;
            clock.start();
            run();
            engineNs += clock.nsecsElapsed();
        };
        QObject::disconnect(&rig.controller, nullptr, &engine, nullptr);
        connect(&rig.controller, &I_ArtNet::ArtRDMDeviceAdded, &context,
                [&](ArtRdmDevice* device, I_ArtNetDevice* node) { timed([&] { engine.AddRDMDevice(device, node); }); });
        connect(
            &rig.controller, &I_ArtNet::ArtRDMDeviceOnline, &context,
            [&](ArtRdmDevice* device, I_ArtNetDevice* node) { timed([&] { engine.RDMDeviceOnline(device, node); }); });
        connect(
            &rig.controller, &I_ArtNet::ArtRDMDeviceOffline, &context,
            [&](ArtRdmDevice* device, I_ArtNetDevice* node) { timed([&] { engine.RDMDeviceOffline(device, node); }); });
        connect(&rig.controller, &I_ArtNet::RDM_REQUEST_REPLY, &context,
                [&](ArtRdmDevice* device, ushort pid, QByteArray data, bool ack, uchar tn, bool isGet) {
                    timed([&] { engine.ProcessReply(device, pid, data, ack, tn, isGet); });
                });
        connect(&rig.controller, &I_ArtNet::RDM_GET_ACK_TIMER_REPLY, &context,
                [&](ArtRdmDevice* device, ushort pid, uchar tn) {
                    timed([&] { engine.ProcessGetAckTimer(device, pid, tn); });
                });
        connect(&rig.controller, &I_ArtNet::SentPacket, &context,
                [&](int sendID) { timed([&] { engine.StartPacketTimeout(sendID); }); });
        int deviceUpdates = 0;
        connect(&engine, &RDMProcessor::UpdateDevice, &context, [&deviceUpdates] { ++deviceUpdates; });

        // The Manager turns the controller's responder signals into script calls.
        KeltoTest::FakeLua lua;
        KeltoManager::Manager::Controllers controllers;
        controllers.artnet = [&rig] { return &rig.controller; };
        KeltoManager::Manager manager(&lua, controllers);
        lua.calls.clear();
        lua.journal.clear();

        // When each user SET was made, by responder; filled in when it leaves.
        QHash<QByteArray, qint64> setMadeAt;
        Waits setWaits;
        Waits todWaits;
        // When each answering responder was last asked for DEVICE_INFO, and the longest gap.
        QHash<QByteArray, qint64> infoAskedAt;
        qint64 longestPollGap = 0;
        const QHostAddress silentNode = KeltoTest::VirtualRdmNetwork::hostAt(0);
        rig.onSent = [&](const QNetworkDatagram& datagram) {
            const QByteArray data = datagram.data();
            if (Packets::opCode(data) != Packets::OpCode::Rdm)
                return;
            const auto request = RdmSimResponder::readRequest(KeltoTest::ArtNetRdmPorts::rdmMessageOf(data));
            if (request && request->commandClass == E120::GetCommand && request->pid == E120::DeviceInfo
                && !(firstNodeFallsSilent && datagram.destinationAddress() == silentNode)) {
                const auto asked = infoAskedAt.constFind(request->destination);
                if (asked != infoAskedAt.constEnd())
                    longestPollGap = qMax(longestPollGap, rig.nowMs - asked.value());
                infoAskedAt.insert(request->destination, rig.nowMs);
            }
            if (request && request->commandClass == E120::SetCommand && request->pid == E120::DmxStartAddress) {
                const auto made = setMadeAt.constFind(request->destination);
                if (made != setMadeAt.constEnd()) {
                    setWaits.add(rig.nowMs - made.value());
                    setMadeAt.erase(made);
                }
            }
        };

        qInfo("%d responders%s; per window: user SET wait mean/max (count), ArtTodRequest wait mean/max, queue max, "
              "flaps (ever offline), engine CPU ms/s, UpdateDevice/s, Lua calls/s, responders fetched, longest "
              "DEVICE_INFO gap of an answering responder%s",
              responders, firstNodeFallsSilent ? ", the first node of 200 silent from 60 s" : "",
              firstNodeFallsSilent ? ", RDM requests to the silent node" : "");
        int toSilentBefore = 0;
        int flapsBefore = 0;
        int queueMax = 0;
        int setsMade = 0;
        qint64 fetchedAt = -1;
        int fetched = 0;
        QElapsedTimer wall;
        wall.start();
        for (rig.nowMs = 0; rig.nowMs <= kRunMs; ++rig.nowMs) {
            const qint64 now = rig.nowMs;
            if (firstNodeFallsSilent && now == kSilentFromMs)
                rig.setSilent(0, true);
            if (now % RDMProcessor::kPollIntervalMs == 0 && now > 0)
                timed([&] { engine.PollDevices(); });
            if (now % RDMProcessor::kTimeoutTickMs == 0)
                timed([&] { engine.ProcessTimeout(); });
            if (now % kUserSetEveryMs == 0 && now > 0 && now < kRunMs - 5000
                && !rig.controller.rdmDevices().isEmpty()) {
                const QList<ArtRdmDevice*>& all = rig.controller.rdmDevices();
                ArtRdmDevice* target = all[(setsMade * 97) % all.size()];
                ++setsMade;
                if (target->online) {
                    setMadeAt.insert(target->uid(), now);
                    timed([&] { engine.SetRDMConfigInt(target, E120::DmxStartAddress, 1 + setsMade % 500); });
                }
            }
            rig.runControllerTimers();
            for (const qint64 wait : qAsConst(rig.todWaits))
                todWaits.add(wait);
            rig.todWaits.clear();
            queueMax = qMax(queueMax, rig.controller.sendQueue().size());
            if (fetchedAt < 0 && now % 1000 == 0) {
                fetched = 0;
                for (ArtRdmDevice* record : rig.controller.rdmDevices())
                    fetched += record->config()->hasField(QStringLiteral("Device Label"));
                if (fetched == responders)
                    fetchedAt = now;
            }
            if (now % kWindowMs == 0 && now > 0) {
                const double seconds = kWindowMs / 1000.0;
                // One that has not been asked again yet has waited this long so far.
                for (const qint64 asked : qAsConst(infoAskedAt))
                    longestPollGap = qMax(longestPollGap, now - asked);
                const int toSilent = rig.rdmRequestsTo(0) - toSilentBefore;
                qInfo("  %3llds-%3llds: SET %6.0f / %6lld ms (%2d), TOD %4.0f / %4lld ms, queue %5d, flaps %4d (%d), "
                      "CPU %6.1f ms/s, updates %7.0f/s, Lua %6.0f/s, fetched %d, poll gap %6lld ms%s",
                      (now - kWindowMs) / 1000, now / 1000, setWaits.mean(), setWaits.max, setWaits.count,
                      todWaits.mean(), todWaits.max, queueMax, liveness.flaps - flapsBefore,
                      int(liveness.everOffline.size()), engineNs / 1e6 / seconds, deviceUpdates / seconds,
                      lua.calls.size() / seconds, fetched, longestPollGap,
                      firstNodeFallsSilent ? qPrintable(QStringLiteral(", to silent %1").arg(toSilent)) : "");
                toSilentBefore += toSilent;
                longestPollGap = 0;
                setWaits = Waits();
                todWaits = Waits();
                queueMax = 0;
                flapsBefore = liveness.flaps;
                engineNs = 0;
                deviceUpdates = 0;
                lua.calls.clear();
                lua.journal.clear();
            }
        }
        qInfo("  DEVICE_INFO and DEVICE_LABEL of every responder after %s; %d user SETs never left; %lld ms wall "
              "for %lld s",
              fetchedAt < 0 ? "never" : qPrintable(QStringLiteral("%1 s").arg(fetchedAt / 1000.0)),
              int(setMadeAt.size()), wall.elapsed(), kRunMs / 1000);
    }
};

QTEST_GUILESS_MAIN(BenchRdmEngine)
#include "bench_RdmEngine.moc"
