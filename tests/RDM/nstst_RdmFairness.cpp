// netlab: --links 1 --peer-ips 2
#include "ArtNet/Device/ArtRdmDevice.h"
#include "DMX/DmxOutputBuffer.h"
#include "Network/InterfaceController.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "Shutdown/ShutdownRegistry.h"
#include "USB/USBNode.h"
#include "USB/USBNodeMode.h"
#include "USB/USBSettings.h"
#include "common/FakePortEnumerator.h"
#include "common/LogCapture.h"
#include "common/NetLab.h"
#include "common/UsbInterfaceRig.h"
#include "sim/RdmLabRig.h"
#include "sim/UsbInterfaceSim.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace KeltoManager;
using ArtNet::ArtRdmDevice;
using KeltoTest::RdmLabRig;
using RDM::RDMProcessor;
namespace E120 = KeltoTest::E120;

namespace {

// The node at the rig's address lists 200 responders and falls silent; the second lists 2
// and goes on answering.
constexpr int kSilentNode = 0;
constexpr int kSilentResponders = 200;
const QHostAddress kAnsweringAddress(QStringLiteral("198.18.0.11"));
const QList<int> kAnswering{ 1001, 1002 };
constexpr int kListedLater = 1003;

// Two interfaces: the responders of one are unplugged from its line, the other's stay.
const QList<int> kUnplugged{ 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008 };
const QList<int> kPlugged{ 3001, 3002 };

// The 8 s poll, the 5 % its coarse timer may be late, and the wait to leave.
constexpr qint64 kPollGapMs = RDMProcessor::kPollIntervalMs + 1500;
constexpr qint64 kStopWithinMs = 30000;
constexpr qint64 kListedFetchWithinMs = 10000;
// Polls watched after a fault: long enough to see requests that should have stopped.
constexpr int kPollsWatched = 5;
constexpr int kWatchMs = kPollsWatched * RDMProcessor::kPollIntervalMs + 20000;
constexpr int kWaitMs = 90000;

QByteArray uid(int n) { return RdmLabRig::uid(n); }

// The times (ascending) at which something was seen, from `fromMs` on, with the last one
// before it: the gaps between them include the one across `fromMs`.
QList<qint64> timesAround(const QList<qint64>& times, qint64 fromMs)
{
    QList<qint64> around;
    for (const qint64 at : times) {
        if (at >= fromMs)
            around.append(at);
        else
            around = { at };
    }
    return around;
}

qint64 longestGap(const QList<qint64>& times)
{
    qint64 longest = 0;
    for (int i = 1; i < times.size(); ++i)
        longest = qMax(longest, times[i] - times[i - 1]);
    return longest;
}

} // namespace

// One node or interface whose responders stop answering must not hold up RDM for the rest:
// the RDM engine on the real Art-Net controller and sockets, two simulated Art-Net nodes on
// the lab's peer side (one falls silent) and two simulated USB interfaces (one loses its
// responders), everything on its own timers.
class TestRdmFairnessLab : public QObject {
    Q_OBJECT

    RdmLabRig rig;
    int answeringNode = -1;
    std::unique_ptr<RDMProcessor> engine;
    // The lines outlive the interfaces that use them.
    std::vector<std::unique_ptr<KeltoTest::UsbInterfaceSim>> usbLines;
    KeltoTest::FakePortEnumerator ports;
    KeltoManager::ShutdownRegistry shutdown;
    DMX::DmxOutputBuffer dmxOutput;
    std::unique_ptr<USB::USBSettings> usb;

    bool fetched(int number) const
    {
        const ArtRdmDevice* record = rig.responder(number);
        return record && record->config()->hasField(QStringLiteral("Device Label"));
    }
    bool allFetched(const QList<int>& numbers) const
    {
        return std::all_of(numbers.begin(), numbers.end(), [this](int n) { return fetched(n); });
    }
    // When the Art-Net simulator received RDM requests that pass `which`.
    QList<qint64> artNetRequestTimes(const std::function<bool(const KeltoTest::SimReceivedRdm&)>& which) const
    {
        QList<qint64> times;
        for (const KeltoTest::SimReceivedRdm& request : rig.sim->rdmRequests()) {
            if (which(request))
                times.append(request.atMs);
        }
        return times;
    }
    QList<qint64> artNetDeviceInfoTimes(int number) const
    {
        return artNetRequestTimes([id = uid(number)](const KeltoTest::SimReceivedRdm& request) {
            return request.destination == id && request.pid == E120::DeviceInfo;
        });
    }
    static QList<qint64> usbRequestTimes(const KeltoTest::UsbLineSim& line, const QList<int>& numbers, int pid = -1)
    {
        QList<qint64> times;
        for (const KeltoTest::UsbLineSim::TimedRequest& seen : line.timedRequests()) {
            const bool listed = std::any_of(numbers.begin(), numbers.end(),
                                            [&](int n) { return seen.request.destination == uid(n); });
            if (listed && (pid < 0 || seen.request.pid == pid))
                times.append(seen.atMs);
        }
        return times;
    }
    // Every responder in `numbers` was asked for DEVICE_INFO `polls` times from `fromMs` on.
    bool artNetPolled(const QList<int>& numbers, qint64 fromMs, int polls) const
    {
        return std::all_of(numbers.begin(), numbers.end(),
                           [&](int n) { return timesAround(artNetDeviceInfoTimes(n), fromMs).size() > polls; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoTest::UsbInterfaceRig::quietLogs();
        Network::InterfaceController::Init();
        QVERIFY(rig.open(kSilentResponders));
        KeltoTest::ArtNetSimNode second;
        second.address = kAnsweringAddress;
        second.mac = QByteArray::fromHex("02aa00000011");
        answeringNode = rig.sim->addNode(second);
        for (const int n : kAnswering)
            rig.sim->rdm(answeringNode).addResponder(RdmLabRig::kUniverse, uid(n));
        RDM::BuildParameterTables();
        engine = std::make_unique<RDMProcessor>(*rig.controller);
    }

    void cleanupTestCase()
    {
        usb.reset();
        engine.reset();
    }

    // The node of 200 falls silent: the other node's responders keep their poll, one it lists
    // afterwards is fetched at once, and the silent node's responders are soon left alone.
    void silentNodeHoldsUpNoOtherNode()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!rig.zenthra->devices()->isEmpty(), 5000);
        rig.controller->sendArtPoll();
        QList<int> everyone = kAnswering;
        for (int n = 1; n <= kSilentResponders; ++n)
            everyone.append(n);
        QTRY_VERIFY_WITH_TIMEOUT(allFetched(everyone), kWaitMs);

        KeltoTest::LogCapture log("RDM");
        const qint64 silentFrom = rig.sim->clockMs();
        rig.sim->setSilent(kSilentNode, true);
        // Its responders run out of time unlisted; then the other node lists one more.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.responder(1)->online, 10000);
        rig.sim->rdm(answeringNode).addResponder(RdmLabRig::kUniverse, uid(kListedLater));
        const qint64 listedFrom = rig.sim->clockMs();
        QVERIFY(QTest::qWaitFor([&] { return !artNetDeviceInfoTimes(kListedLater).isEmpty(); },
                                kListedFetchWithinMs + 2000));
        const qint64 listedFetch = artNetDeviceInfoTimes(kListedLater).first() - listedFrom;
        qInfo("responder listed later: DEVICE_INFO asked %lld ms after it was listed", listedFetch);
        QVERIFY(listedFetch <= kListedFetchWithinMs);

        QVERIFY(QTest::qWaitFor([&] { return artNetPolled(kAnswering, silentFrom, kPollsWatched); }, kWatchMs));
        for (const int n : kAnswering) {
            const qint64 gap = longestGap(timesAround(artNetDeviceInfoTimes(n), silentFrom));
            qInfo("answering responder %d: longest time between polls %lld ms", n, gap);
            QVERIFY(gap <= kPollGapMs);
        }
        const QList<qint64> toSilent = artNetRequestTimes(
            [](const KeltoTest::SimReceivedRdm& request) { return request.to == RdmLabRig::kNodeAddress; });
        QVERIFY(!toSilent.isEmpty());
        qInfo("silent node: last RDM request %lld ms after it fell silent, none in the %lld ms after that",
              toSilent.last() - silentFrom, rig.sim->clockMs() - toSilent.last());
        QVERIFY(toSilent.last() - silentFrom <= kStopWithinMs);
        QVERIFY(rig.sim->clockMs() - silentFrom >= kStopWithinMs);
        // Retries are logged once, not once each.
        qInfo("RDM log lines meanwhile: %d", int(log.lines().size()));
        QVERIFY(log.messages(spdlog::level::debug).count(QStringLiteral("Requeueing RDM packet")) <= 1);
    }

    // On the USB road: an interface whose responders are gone holds up neither another
    // interface nor the Art-Net road (the silent node stays silent meanwhile).
    void interfaceWithoutRespondersHoldsUpNoOne()
    {
        usb = std::make_unique<USB::USBSettings>(*rig.controller, ports, shutdown, dmxOutput);
        std::vector<USB::USBNode*> nodes;
        for (const QList<int>& numbers : { kUnplugged, kPlugged }) {
            usbLines.push_back(std::make_unique<KeltoTest::UsbInterfaceSim>());
            for (const int n : numbers)
                usbLines.back()->line().addResponder(uid(n));
            const QString serial = QStringLiteral("KSF%1").arg(usbLines.size());
            const auto entry = KeltoTest::FakePortEnumerator::port(usbLines.back()->portPath(), serial);
            ports.add(entry);
            nodes.push_back(usb->OpenNode(entry));
            QVERIFY(KeltoTest::UsbInterfaceRig::open(nodes.back(), USB::RdmOnly));
        }
        QTRY_VERIFY_WITH_TIMEOUT(allFetched(kUnplugged + kPlugged), kWaitMs);

        KeltoTest::UsbLineSim& unplugged = usbLines[0]->line();
        KeltoTest::UsbLineSim& plugged = usbLines[1]->line();
        const qint64 goneFrom = unplugged.clockMs();
        const qint64 pluggedFrom = plugged.clockMs();
        const qint64 artNetFrom = rig.sim->clockMs();
        for (const int n : kUnplugged)
            unplugged.removeResponder(uid(n));

        const auto polledEnough = [&] {
            for (const int n : kPlugged) {
                if (timesAround(usbRequestTimes(plugged, { n }, E120::DeviceInfo), pluggedFrom).size() <= kPollsWatched)
                    return false;
            }
            return artNetPolled(kAnswering, artNetFrom, kPollsWatched);
        };
        QVERIFY(QTest::qWaitFor(polledEnough, kWatchMs));
        for (const int n : kPlugged) {
            const qint64 gap = longestGap(timesAround(usbRequestTimes(plugged, { n }, E120::DeviceInfo), pluggedFrom));
            qInfo("USB responder %d of the other interface: longest time between polls %lld ms", n, gap);
            QVERIFY(gap <= kPollGapMs);
        }
        for (const int n : kAnswering) {
            const qint64 gap = longestGap(timesAround(artNetDeviceInfoTimes(n), artNetFrom));
            qInfo("Art-Net responder %d: longest time between polls %lld ms", n, gap);
            QVERIFY(gap <= kPollGapMs);
        }
        const QList<qint64> toGone = usbRequestTimes(unplugged, kUnplugged);
        QVERIFY(!toGone.isEmpty());
        qInfo("unplugged responders: last request %lld ms after they went, none in the %lld ms after that",
              toGone.last() - goneFrom, unplugged.clockMs() - toGone.last());
        QVERIFY(toGone.last() - goneFrom <= kStopWithinMs);
        QVERIFY(unplugged.clockMs() - goneFrom >= kStopWithinMs);
    }
};

QTEST_GUILESS_MAIN(TestRdmFairnessLab)
#include "nstst_RdmFairness.moc"
