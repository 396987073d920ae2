#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "common/DescribeConfig.h"
#include "common/FakeRdmLine.h"
#include "common/LogCapture.h"
#include "sim/RdmSimResponder.h"

#include <QSignalSpy>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <map>
#include <memory>
#include <vector>

using namespace KeltoManager::RDM;
using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::ArtNet::RdmRequestClass;
using KeltoTest::RdmSimResponder;
namespace E120 = KeltoTest::E120;
using Request = KeltoTest::FakeArtNet::Request;
namespace UI = KeltoManager::UI;

namespace {

// A request's waits in ticks of 100 ms: 2 s for its answer, 25.5 s after an ACK_TIMER.
constexpr int kAnswerWaitTicks = 20;
constexpr int kAckTimerWaitTicks = 255;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

using KeltoTest::describe;

// The engine on a fake Art-Net controller, with simulated responders behind it.
struct Rig : KeltoTest::FakeRdmRig {
    RDMProcessor engine{ artnet };
    QSignalSpy updates{ &engine, &RDMProcessor::UpdateDevice };
    QSignalSpy configUpdates{ &engine, &RDMProcessor::UpdateDeviceConfig };
    QSignalSpy customGets{ &engine, &RDMProcessor::CustomMessageGetResponse };
    QSignalSpy customSets{ &engine, &RDMProcessor::CustomMessageSetResponse };
    QSignalSpy customTimeouts{ &engine, &RDMProcessor::CustomMessageTimeout };

    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            engine.ProcessTimeout();
    }
    int updatesFor(const ArtRdmDevice* record, int pid) const
    {
        int count = 0;
        for (const QList<QVariant>& update : updates) {
            if (update[0].value<ArtRdmDevice*>() == record && update[2].toInt() == pid)
                ++count;
        }
        return count;
    }
};

// Everything but the UID, for comparing responders.
QStringList recordWithoutUid(ArtRdmDevice* record)
{
    QStringList fields = KeltoTest::describe(*record->config());
    fields.removeFirst();
    fields.sort();
    return fields;
}

UI::RDMDeviceConfigRow configRow(const char* identifier)
{
    UI::RDMDeviceConfigRow row;
    row.definition = &fields.at(QString::fromLatin1(identifier));
    return row;
}

} // namespace

class TestRDMProcessor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        BuildParameterTables();
    }

    // A new responder: DEVICE_INFO, then the supported list, then what it lists, all in the
    // background; the answers land in its record and its model.
    void newResponderIsFetchedInOrder()
    {
        Rig rig;
        KeltoTest::LogCapture log("RDM");
        QSignalSpy added(&rig.engine, &RDMProcessor::NewDevice);
        ArtRdmDevice* spot = rig.add(1);
        QCOMPARE(added.size(), 1);
        QVERIFY(log.messages(spdlog::level::info).contains(QStringLiteral("NEW RDM DEVICE")));
        QCOMPARE(rig.waiting(), QStringList{ "GET 0060 bg" });

        rig.deliver(rig.artnet.requests[rig.next++]);
        // Optional parameters wait for the list.
        QCOMPARE(rig.waiting(), QStringList{ "GET 0050 bg" });
        rig.deliver(rig.artnet.requests[rig.next++]);
        QCOMPARE(rig.waiting(), (QStringList{ "GET 0081 bg", "GET 0080 bg", "GET 0082 bg", "GET 00e1 01 bg",
                                              "GET 00e1 02 bg", "GET 00e1 03 bg" }));
        // The poll leaves a responder alone until this round has left.
        rig.engine.PollDevices();
        QCOMPARE(rig.waiting().size(), 6);
        rig.run();

        const RDMDeviceModel* model = rig.engine.FindDeviceModel(spot);
        QVERIFY(model);
        QCOMPARE(model->id, hex("7a70") + hex("0101"));
        QCOMPARE(model->firstDevice, spot);
        QCOMPARE(model->manufacturerLabel, QStringLiteral("Sim Lighting"));
        QCOMPARE(model->modelDescription, QStringLiteral("Sim Spot 300"));
        QCOMPARE(model->personalityCount, quint8(3));
        QVERIFY(model->personalitiesComplete());
        QCOMPARE(model->personalities.value(2).description, QStringLiteral("Extended"));
        QCOMPARE(model->personalities.value(2).footprint, quint16(24));
        // Listed, and the ones every responder has though it does not list them.
        for (const quint16 pid : { E120::DeviceLabel, E120::DmxPersonality, E120::DeviceInfo, E120::SupportedParameters,
                                   E120::SoftwareVersionLabel, E120::DmxStartAddress, E120::IdentifyDevice })
            QVERIFY2(model->supportedPids.value(pid), qPrintable(QString::number(pid, 16)));
        QVERIFY(!model->supportedPids.contains(0x0340));

        KeltoManager::Config::I_DynamicConfig& record = *spot->config();
        QCOMPARE(StoredBytes(record, QStringLiteral("ID")), hex("7a700101"));
        QCOMPARE(DecodedNumber(record, QStringLiteral("DMX Start Address")), 1u);
        QCOMPARE(DecodedText(record, QStringLiteral("Device Label")), QStringLiteral("Sim responder"));
        QCOMPARE(StoredBytes(record, QStringLiteral("Device Info")).size(), 19);
        QCOMPARE(rig.updatesFor(spot, E120::DeviceLabel), 1);
        QCOMPARE(rig.engine.messagesOf(spot)->size(), 0);

        // The 8 s poll asks again in the background; the answer brings only the label.
        rig.engine.PollDevices();
        QCOMPARE(rig.waiting(), QStringList{ "GET 0060 bg" });
        rig.run();
        QCOMPARE(rig.artnet.requests.last().pid, quint16(E120::DeviceLabel));
    }

    // A responder whose list lacks a parameter is never asked for it.
    void unlistedOptionalParametersAreNotAsked()
    {
        Rig rig;
        ArtRdmDevice* dimmer = rig.add(1);
        rig.skip();
        const Request info = rig.last(dimmer, E120::DeviceInfo);
        rig.sent(info);
        rig.reply(info, hex("0100 0202 0500 00000001 0001 01 01 0001 0000 00"));
        const Request list = rig.last(dimmer, E120::SupportedParameters);
        rig.skip();
        rig.sent(list);
        rig.reply(list, hex("0082"));
        QCOMPARE(rig.waiting(), QStringList{ "GET 0082 bg" });
    }

    // A SUPPORTED_PARAMETERS refused for good still makes the list known: only what every
    // responder must support.
    void refusedListMeansRequiredParametersOnly()
    {
        Rig rig;
        ArtRdmDevice* old = rig.add(1);
        rig.skip();
        const Request info = rig.last(old, E120::DeviceInfo);
        rig.sent(info);
        rig.reply(info, hex("0100 0101 0500 00000001 0001 01 01 0001 0000 00"));
        const Request list = rig.last(old, E120::SupportedParameters);
        rig.sent(list);
        rig.nack(list, E120::NrUnknownPid);
        const RDMDeviceModel* model = rig.engine.FindDeviceModel(old);
        QCOMPARE(model->supportedPids.keys(), (QList<quint16>{ 0x0050, 0x0060, 0x00C0, 0x00F0, 0x1000 }));
        rig.skip();
        rig.engine.PollDevices();
        rig.run();
        // Nothing more than DEVICE_INFO: the list is not asked for again.
        QCOMPARE(rig.artnet.requests.last().pid, quint16(E120::DeviceInfo));
    }

    void duplicatesAreKeyedByKindCommandPidAndData()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.skip();
        rig.engine.PollDevices();
        rig.deliver(rig.artnet.requests[rig.next++]);
        QCOMPARE(rig.waiting(), QStringList{ "GET 0082 bg" });
        // Clearing the label while its GET waits: a SET, not the same request.
        rig.engine.SetRDMConfigString(spot, E120::DeviceLabel, QString());
        QVERIFY(rig.engine.SendCustomGet(spot, E120::DeviceLabel, QByteArray()) >= 0);
        QCOMPARE(rig.engine.SendCustomGet(spot, E120::DeviceLabel, QByteArray()), -1);
        // Not duplicates either: another command, another kind, other data.
        rig.engine.RDMIdentifyDevice(spot, true);
        rig.engine.QueueDeviceIdentifying();
        QVERIFY(rig.engine.SendCustomSet(spot, E120::DeviceLabel, QByteArray()) >= 0);
        QVERIFY(rig.engine.SendCustomGet(spot, E120::DeviceLabel, hex("00")) >= 0);
        rig.engine.PollDevices();
        QCOMPARE(rig.waiting(), (QStringList{ "GET 0082 bg", "SET 0082", "GET 0060", "GET 0082", "SET 1000 01",
                                              "GET 1000", "SET 0082", "GET 0082 00" }));
        QCOMPARE(rig.engine.messagesOf(spot)->size(), 8);
    }

    // Only so many background requests wait in the controller's queue; the others wait in the
    // engine, in order, and user requests never do.
    void backgroundRequestsWaitTheirTurn()
    {
        Rig rig;
        constexpr int kBudget = RDMProcessor::kBackgroundInController;
        for (int n = 0; n < kBudget + 10; ++n)
            rig.add(quint32(n));
        QCOMPARE(rig.artnet.requests.size(), kBudget);
        ArtRdmDevice* held = rig.records.back().get();
        QCOMPARE(rig.engine.messagesOf(held)->size(), 1);
        QVERIFY(rig.engine.messagesOf(held)->first().held);
        // A held request has no transaction number yet: no answer is its answer.
        Q_EMIT rig.artnet.RDM_REQUEST_REPLY(held, qbswap(quint16(E120::DeviceInfo)), QByteArray(19, '\0'), true, 0,
                                            true);
        QCOMPARE(rig.updates.size(), 0);
        for (int i = 0; i < 4; ++i)
            rig.sent(rig.artnet.requests[i]);
        QCOMPARE(rig.artnet.requests.size(), kBudget + 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rig.artnet.requests[kBudget + i].uid, rig.records[size_t(kBudget + i)]->uid());
        // Held requests do not run out; they are next when the ones handed over do.
        const quint64 serial = rig.engine.messagesOf(held)->first().serial;
        rig.ticks(RDMProcessor::kUnsentTicks);
        QCOMPARE(rig.engine.messagesOf(held)->first().serial, serial);
        QVERIFY(!rig.engine.messagesOf(held)->first().held);
        rig.skip();
        rig.engine.SetRDMConfigInt(held, E120::DmxStartAddress, 5);
        QCOMPARE(rig.waiting(), (QStringList{ "SET 00f0 0005", "GET 0060" }));
        QCOMPARE(rig.engine.messagesOf(held)->size(), 2);
    }

    void nackedGetGoesAgainWithANewTransactionNumber()
    {
        Rig rig;
        KeltoTest::LogCapture log("RDM");
        ArtRdmDevice* spot = rig.add(1);
        rig.skip();
        const Request first = rig.last(spot, E120::DeviceInfo);
        rig.sent(first);
        rig.nack(first, 0x0002); // HARDWARE_FAULT
        QCOMPARE(rig.updates.size(), 0);
        rig.ticks(kAnswerWaitTicks - 1);
        QVERIFY(rig.waiting().isEmpty());
        rig.ticks(1);
        QCOMPARE(rig.waiting(), QStringList{ "GET 0060 bg" });
        const Request again = rig.last(spot, E120::DeviceInfo);
        QVERIFY(again.tn != first.tn);
        QVERIFY(log.messages(spdlog::level::debug).contains(QStringLiteral("Requeueing RDM packet")));

        // The late answer to the first try is stale; the second try's is taken.
        rig.sent(again);
        rig.reply(first, hex("0100 0101 0102 01020304 0010 01 03 0001 0000 00"));
        QCOMPARE(rig.updates.size(), 0);
        rig.deliver(again);
        QCOMPARE(rig.updatesFor(spot, E120::DeviceInfo), 1);
    }

    // An unanswered request is asked again in its own class, each retry waiting twice as
    // long, and dropped after the second retry. However many there are, the retries are
    // logged in one line and the drops in another.
    void unansweredRequestsAreAskedAgainInTheirClass_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("background") << false;
        QTest::newRow("user edit") << true;
    }
    void unansweredRequestsAreAskedAgainInTheirClass()
    {
        QFETCH(bool, edit);
        constexpr int kResponders = 20;
        Rig rig;
        for (quint32 n = 1; n <= kResponders; ++n)
            rig.add(n);
        if (edit) {
            rig.run();
            for (const auto& record : rig.records)
                rig.engine.RDMIdentifyDevice(record.get(), true);
        }
        KeltoTest::LogCapture log("RDM");
        const QString asked = edit ? QStringLiteral("SET 1000 01") : QStringLiteral("GET 0060 bg");
        for (const int wait : { 20, 40, 80 }) {
            QCOMPARE(rig.waiting(), QVector<QString>(kResponders, asked).toList());
            while (rig.next < rig.artnet.requests.size())
                rig.sent(rig.artnet.requests[rig.next++]);
            rig.ticks(wait - 1);
            QVERIFY(rig.waiting().isEmpty());
            rig.ticks(1);
        }
        QVERIFY(rig.waiting().isEmpty());
        for (const auto& record : rig.records)
            QVERIFY(rig.engine.messagesOf(record.get())->isEmpty());
        QCOMPARE(log.messages(spdlog::level::debug).count(QStringLiteral("Requeueing RDM packet")), 1);
        const QStringList warnings = log.messages(spdlog::level::warn);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].endsWith(QLatin1String("dropped: no answer after 3 tries")), qPrintable(warnings[0]));
        // Dropped, not forgotten: the next poll asks again.
        rig.engine.PollDevices();
        QCOMPARE(rig.waiting().size(), kResponders);
    }

    // A responder reported offline keeps only the requests the user waits for, is not polled
    // and is asked nothing in the background; listed again, it is fetched as far as its model
    // still lacks anything, and polled again.
    void offlineResponderIsLeftAloneUntilListedAgain()
    {
        Rig rig;
        ArtRdmDevice* known = rig.add(1);
        rig.run();
        ArtRdmDevice* fresh = rig.add(2);
        rig.skip();
        rig.engine.PollDevices();
        rig.engine.RDMIdentifyDevice(known, true);
        const int polled = rig.last(known, E120::DeviceInfo).sendID;
        const int firstFetch = rig.last(fresh, E120::DeviceInfo).sendID;
        for (ArtRdmDevice* record : { known, fresh }) {
            // Every tick while it stays offline.
            for (int tick = 0; tick < 3; ++tick)
                Q_EMIT rig.artnet.ArtRDMDeviceOffline(record, nullptr);
        }
        // The background requests that had not left are taken back from the controller.
        QCOMPARE(rig.artnet.cancelled, (QList<int>{ polled, firstFetch }));
        QCOMPARE(rig.engine.messagesOf(known)->size(), 1);
        QVERIFY(!rig.engine.messagesOf(known)->first().isGet);
        QVERIFY(rig.engine.messagesOf(fresh)->isEmpty());
        rig.skip();
        rig.engine.PollDevices();
        rig.engine.QueueDeviceIdentifying();
        QCOMPARE(rig.waiting(), QStringList{ "GET 1000" });

        Q_EMIT rig.artnet.ArtRDMDeviceOnline(fresh, nullptr);
        Q_EMIT rig.artnet.ArtRDMDeviceOnline(fresh, nullptr);
        Q_EMIT rig.artnet.ArtRDMDeviceOnline(known, nullptr);
        QCOMPARE(rig.waiting(), (QStringList{ "GET 1000", "GET 0060 bg", "GET 0060 bg" }));
        rig.run();
        // Its model is known by now: it is asked its own label only.
        QCOMPARE(rig.sim(fresh).requestsFor(E120::DeviceInfo), 1);
        QCOMPARE(rig.sim(fresh).requestsFor(E120::DeviceLabel), 1);
        QCOMPARE(rig.sim(fresh).requestsFor(E120::SupportedParameters), 0);
        QVERIFY(fresh->config()->hasField(QStringLiteral("Device Label")));
        rig.engine.PollDevices();
        QCOMPARE(rig.waiting(), (QStringList{ "GET 0060 bg", "GET 0060 bg" }));
    }

    // Background requests held in the engine leave for each node or interface in turn: one
    // with hundreds waiting does not hold up the others.
    void heldRequestsLeaveForEachDestinationInTurn()
    {
        Rig rig;
        auto* busy = rig.artnet.addNode();
        auto* quiet = rig.artnet.addNode();
        constexpr int kBudget = RDMProcessor::kBackgroundInController;
        for (int n = 0; n < kBudget + 40; ++n)
            rig.add(quint32(n), {}, busy);
        rig.add(1000, {}, quiet);
        rig.add(1001, {}, quiet);
        QCOMPARE(rig.artnet.requests.size(), kBudget);
        for (int i = 0; i < 4; ++i)
            rig.sent(rig.artnet.requests[i]);
        QStringList released;
        for (const Request& request : rig.artnet.requests.mid(kBudget))
            released.append(rig.recordOf(request.uid)->parentDevice == quiet ? "quiet" : "busy");
        QCOMPARE(released, (QStringList{ "busy", "quiet", "busy", "quiet" }));
    }

    void nackReasonsDecideRetries_data()
    {
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<int>("nacks");
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("UNKNOWN_PID") << hex("0000") << 1 << false;
        QTest::newRow("FORMAT_ERROR") << hex("0001") << 1 << false;
        QTest::newRow("UNSUPPORTED_COMMAND_CLASS") << hex("0005") << 1 << false;
        QTest::newRow("DATA_OUT_OF_RANGE") << hex("0006") << 1 << false;
        QTest::newRow("SUB_DEVICE_OUT_OF_RANGE") << hex("0009") << 1 << false;
        QTest::newRow("HARDWARE_FAULT") << hex("0002") << 1 << true;
        QTest::newRow("BUFFER_FULL") << hex("0007") << 1 << true;
        QTest::newRow("no reason, twice") << QByteArray() << 2 << true;
        QTest::newRow("no reason, three times") << QByteArray() << 3 << false;
    }
    void nackReasonsDecideRetries()
    {
        QFETCH(QByteArray, reason);
        QFETCH(int, nacks);
        QFETCH(bool, askedAgain);
        Rig rig;
        KeltoTest::LogCapture log("RDM");
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.skip();
        UI::RDMDeviceConfigModel panel{ QStringLiteral("Lamp"), { configRow("DMX_PERSONALITY") } };
        rig.engine.QueueDeviceConfigs(spot, { panel });
        // Each try waits twice as long as the one before.
        for (int i = 0; i < nacks; ++i) {
            const Request request = rig.last(spot, E120::DmxPersonality);
            rig.sent(request);
            rig.reply(request, reason, false);
            if (i + 1 < nacks)
                rig.ticks(kAnswerWaitTicks << i);
        }
        rig.skip();
        rig.ticks(kAnswerWaitTicks << (nacks - 1));
        QCOMPARE(rig.waiting(), askedAgain ? QStringList{ "GET 00e0" } : QStringList{});
        QCOMPARE(log.messages(spdlog::level::warn).size(), askedAgain ? 0 : 1);
        QCOMPARE(rig.updatesFor(spot, E120::DmxPersonality), 0);
    }

    void customRequestsAnswerOrTimeOut()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.skip();
        const int get = rig.engine.SendCustomGet(spot, E120::DeviceLabel, QByteArray());
        const int set = rig.engine.SendCustomSet(spot, E120::DmxStartAddress, hex("0005"));
        const int lost = rig.engine.SendCustomGet(spot, 0x8001, QByteArray());
        rig.run();
        QCOMPARE(rig.customGets.size(), 2);
        QCOMPARE(rig.customGets[0],
                 (QList<QVariant>{ get, ushort(E120::DeviceLabel), true, QByteArray("Sim responder") }));
        // A parameter the responder does not know: its NACK is the answer.
        QCOMPARE(rig.customGets[1], (QList<QVariant>{ lost, ushort(0x8001), false, hex("0000") }));
        QCOMPARE(rig.customSets.size(), 1);
        QCOMPARE(rig.customSets[0], (QList<QVariant>{ set, ushort(E120::DmxStartAddress), true, QByteArray() }));
        // Custom answers are not stored.
        QCOMPARE(DecodedNumber(*spot->config(), QStringLiteral("DMX Start Address")), 1u);

        const int silent = rig.engine.SendCustomGet(spot, E120::DeviceLabel, QByteArray());
        rig.sent(rig.last(spot, E120::DeviceLabel));
        rig.skip();
        rig.ticks(kAnswerWaitTicks - 1);
        QCOMPARE(rig.customTimeouts.size(), 0);
        rig.ticks(1);
        QCOMPARE(rig.customTimeouts.size(), 1);
        QCOMPARE(rig.customTimeouts[0], (QList<QVariant>{ silent, ushort(E120::DeviceLabel) }));
        rig.ticks(3 * kAnswerWaitTicks);
        QCOMPARE(rig.customTimeouts.size(), 1);
        QVERIFY(rig.waiting().isEmpty());
    }

    // -1 means refused and nothing else: a request no node or interface takes is not queued.
    void unroutedCustomRequestIsRefused()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.artnet.routes = false;
        QCOMPARE(rig.engine.SendCustomGet(spot, E120::DeviceLabel, QByteArray()), -1);
        QCOMPARE(rig.engine.SendCustomSet(spot, E120::DeviceLabel, QByteArray("x")), -1);
        QCOMPARE(rig.engine.messagesOf(spot)->size(), 1); // its DEVICE_INFO
        rig.artnet.routes = true;
        QVERIFY(rig.engine.SendCustomGet(spot, E120::DeviceLabel, QByteArray()) >= 0);
        // The -1 of datagrams no request waits for marks nothing as sent.
        Q_EMIT rig.artnet.SentPacket(-1);
        rig.ticks(kAnswerWaitTicks);
        QCOMPARE(rig.customTimeouts.size(), 0);
        // Nor is anything done for a responder the engine does not know.
        ArtRdmDevice stranger(RdmSimResponder::numberedUid(99));
        QCOMPARE(rig.engine.SendCustomGet(&stranger, E120::DeviceLabel, QByteArray()), -1);
    }

    void ackTimerExtendsTheWaitUntilTheQueuedAnswer_data()
    {
        QTest::addColumn<bool>("isGet");
        QTest::newRow("GET") << true;
        QTest::newRow("SET") << false;
    }
    void ackTimerExtendsTheWaitUntilTheQueuedAnswer()
    {
        QFETCH(bool, isGet);
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.skip();
        rig.sim(spot).ackTimerNext(E120::DmxStartAddress, 50);
        if (isGet)
            rig.engine.SendCustomGet(spot, E120::DmxStartAddress, QByteArray());
        else
            rig.engine.SendCustomSet(spot, E120::DmxStartAddress, hex("0007"));
        const Request request = rig.last(spot, E120::DmxStartAddress, isGet);
        rig.sent(request);
        const auto timer
            = rig.exchange(spot, isGet ? E120::GetCommand : E120::SetCommand, request.pid, request.data, request.tn);
        QCOMPARE(timer->responseType, E120::AckTimer);
        Q_EMIT rig.artnet.RDM_GET_ACK_TIMER_REPLY(spot, qbswap(request.pid), request.tn);
        // Far beyond the 2 s an answer is waited for, and no new request.
        rig.ticks(kAckTimerWaitTicks - 1);
        rig.skip();
        QCOMPARE(rig.customTimeouts.size(), 0);
        const auto queued = rig.exchange(spot, E120::GetCommand, E120::QueuedMessage, hex("04"), request.tn);
        rig.answer(spot, *queued);
        QCOMPARE(rig.customGets.size() + rig.customSets.size(), 1);
        QCOMPARE((isGet ? rig.customGets : rig.customSets)[0][3].toByteArray(), isGet ? hex("0001") : QByteArray());
        rig.ticks(kAckTimerWaitTicks);
        QCOMPARE(rig.customTimeouts.size(), 0);
    }

    void ackTimerWaitRunsOutToo()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.skip();
        const Request info = rig.last(spot, E120::DeviceInfo);
        rig.sent(info);
        Q_EMIT rig.artnet.RDM_GET_ACK_TIMER_REPLY(spot, qbswap(info.pid), info.tn);
        rig.ticks(kAckTimerWaitTicks - 1);
        QVERIFY(rig.waiting().isEmpty());
        rig.ticks(1);
        QCOMPARE(rig.waiting(), QStringList{ "GET 0060 bg" });
    }

    // Responders that answer every poll with ACK_TIMER write one line, not one per answer.
    void ackTimerRepliesAreLoggedOnceAMinute()
    {
        constexpr int kResponders = 20;
        Rig rig;
        QVector<ArtRdmDevice*> spots;
        for (quint32 n = 1; n <= kResponders; ++n)
            spots.append(rig.add(n));
        rig.skip();
        KeltoTest::LogCapture log("RDM");
        for (ArtRdmDevice* spot : qAsConst(spots)) {
            const Request info = rig.last(spot, E120::DeviceInfo);
            rig.sent(info);
            Q_EMIT rig.artnet.RDM_GET_ACK_TIMER_REPLY(spot, qbswap(info.pid), info.tn);
        }
        QCOMPARE(log.messages(spdlog::level::debug).count(QStringLiteral("Processing rdm timer ack")), 1);
    }

    void transactionNumbersWrap()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        for (int i = 2; i <= 256; ++i)
            rig.engine.SendCustomGet(spot, 0x8000, QByteArray(1, char(i)) + char(i >> 8));
        QCOMPARE(rig.artnet.requests.first().tn, quint8(1));
        QCOMPARE(rig.artnet.requests[254].tn, quint8(255));
        QCOMPARE(rig.artnet.requests[255].tn, quint8(0));
    }

    // A request that never leaves holds its place for about 30 s, then is taken back from the
    // controller's queue and asked again; a custom one times out.
    void unsentRequestsExpire()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        const Request info = rig.last(spot, E120::DeviceInfo);
        const int custom = rig.engine.SendCustomGet(spot, E120::DeviceLabel, QByteArray());
        rig.artnet.routes = false;
        rig.engine.RDMIdentifyDevice(spot, true);
        rig.artnet.routes = true;
        rig.skip();
        rig.ticks(RDMProcessor::kUnsentTicks - 1);
        QVERIFY(rig.artnet.cancelled.isEmpty());
        QVERIFY(rig.waiting().isEmpty());
        rig.ticks(1);
        // Only requests that hold a send id are cancelled.
        QCOMPARE(rig.artnet.cancelled, (QList<int>{ info.sendID, custom }));
        QCOMPARE(rig.customTimeouts.size(), 1);
        QCOMPARE(rig.customTimeouts[0][0].toInt(), custom);
        // Not yet sent, so still the same request and of the same class.
        QCOMPARE(rig.waiting(), (QStringList{ "GET 0060 bg", "SET 1000 01" }));
    }

    void newerSetReplacesOlder()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.skip();
        rig.engine.SetRDMConfigInt(spot, E120::DmxStartAddress, 10);
        const Request sentSet = rig.artnet.requests[rig.next++];
        rig.sent(sentSet);
        rig.engine.SetRDMConfigInt(spot, E120::DmxStartAddress, 20);
        const Request unsentSet = rig.last(spot, E120::DmxStartAddress, false);
        rig.engine.SetRDMConfigInt(spot, E120::DmxStartAddress, 30);
        rig.engine.SetRDMConfigString(spot, E120::DeviceLabel, QStringLiteral("A"));
        // The sent one is dropped where it is; the unsent one is taken off the controller's queue.
        QVERIFY(!rig.artnet.cancelled.contains(sentSet.sendID));
        QVERIFY(rig.artnet.cancelled.contains(unsentSet.sendID));
        QCOMPARE(rig.waiting().filter(QStringLiteral("SET")),
                 (QStringList{ "SET 00f0 0014 cancelled", "SET 00f0 001e", "SET 0082 41" }));
        // The dropped SET's answer changes nothing, and it never goes again.
        rig.reply(sentSet, QByteArray());
        rig.ticks(kAnswerWaitTicks * 2);
        rig.run();
        QStringList sets;
        for (const Request& request : qAsConst(rig.artnet.requests)) {
            if (!request.isGet && request.pid == E120::DmxStartAddress)
                sets.append(QString::fromLatin1(request.data.toHex()));
        }
        QCOMPARE(sets, (QStringList{ "000a", "0014", "001e" }));
        QCOMPARE(rig.sim(spot).requestsFor(E120::DmxStartAddress), 1);
        QCOMPARE(rig.engine.messagesOf(spot)->size(), 0);
    }

    // The DEVICE_INFO after a write is asked behind it, whatever DEVICE_INFO waits already.
    void writeIsReadBackAfterIt()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        // A waiting DEVICE_INFO is taken back from the controller's queue.
        rig.engine.PollDevices();
        rig.engine.SetRDMConfigInt(spot, E120::DmxStartAddress, 101);
        QCOMPARE(rig.waiting(), (QStringList{ "GET 0060 bg cancelled", "SET 00f0 0065", "GET 0060" }));
        rig.run();
        QCOMPARE(DecodedNumber(*spot->config(), QStringLiteral("DMX Start Address")), 101u);

        // One in flight is dropped where it is; its answer, from before the write, is ignored.
        rig.engine.PollDevices();
        const Request polled = rig.artnet.requests[rig.next++];
        rig.sent(polled);
        const int cancelled = rig.artnet.cancelled.size();
        const int updates = rig.updatesFor(spot, E120::DeviceInfo);
        rig.engine.SetRDMConfigInt(spot, E120::DmxStartAddress, 102);
        QCOMPARE(rig.waiting(), (QStringList{ "SET 00f0 0066", "GET 0060" }));
        QCOMPARE(rig.artnet.cancelled.size(), cancelled);
        rig.deliver(polled);
        QCOMPARE(rig.updatesFor(spot, E120::DeviceInfo), updates);
        rig.run();
        QCOMPARE(DecodedNumber(*spot->config(), QStringLiteral("DMX Start Address")), 102u);
    }

    void panelWritesAreReadBack_data()
    {
        QTest::addColumn<bool>("panelsGiven");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("panel parameter") << true << quint16(0x0403) << 2
                                         << QStringList{ "SET 0403 02", "GET 0403", "GET 0060" };
        QTest::newRow("4-byte counter, top bit set") << true << quint16(0x0400) << int(4294967280u)
                                                     << QStringList{ "SET 0400 fffffff0", "GET 0400", "GET 0060" };
        QTest::newRow("not supported by the model") << true << quint16(0x0440) << 5
                                                    << QStringList{ "SET 0440 05", "GET 0060" };
        QTest::newRow("start address: its answer would land on DEVICE_INFO's field")
            << true << quint16(0x00F0) << 7 << QStringList{ "SET 00f0 0007", "GET 0060" };
        QTest::newRow("not a panel parameter") << true << quint16(0x0342) << 9
                                               << QStringList{ "SET 0342 0009", "GET 0060" };
        QTest::newRow("no panels given") << false << quint16(0x0403) << 2 << QStringList{ "SET 0403 02", "GET 0060" };
    }

    // A write of a panel parameter is followed by a GET of it, so a refused write shows the
    // responder's own value again.
    void panelWritesAreReadBack()
    {
        QFETCH(bool, panelsGiven);
        QFETCH(quint16, pid);
        QFETCH(int, value);
        QFETCH(QStringList, sent);
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.skip();
        UI::RDMDeviceConfigModel lamp{ QStringLiteral("Lamp"),
                                       { configRow("LAMP_STATE"), configRow("DEVICE_HOURS"), configRow("BURN_IN"),
                                         configRow("DMX_START_ADDRESS"), configRow("DEVICE_INFO") } };
        if (panelsGiven)
            rig.engine.SetConfigPanels({ lamp });
        rig.engine.SetRDMConfigInt(spot, pid, value);
        QCOMPARE(rig.waiting(), sent);
    }

    void refusedPanelWriteShowsTheRespondersValue()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.skip();
        UI::RDMDeviceConfigModel lamp{ QStringLiteral("Lamp"), { configRow("LAMP_STATE") } };
        rig.engine.SetConfigPanels({ lamp });
        rig.engine.QueueDeviceConfigs(spot, { lamp });
        // The GET waiting from before the write gives way to one behind it.
        rig.engine.SetRDMConfigInt(spot, E120::LampState, 0x7F);
        QCOMPARE(rig.waiting(), (QStringList{ "GET 0403 cancelled", "SET 0403 7f", "GET 0403", "GET 0060" }));
        rig.sim(spot).nackNext(E120::LampState, E120::NrDataOutOfRange);
        const int updates = rig.updatesFor(spot, E120::LampState);
        rig.run();
        QCOMPARE(rig.updatesFor(spot, E120::LampState), updates + 1);
        QCOMPARE(DecodedNumber(*spot->config(), QStringLiteral("Lamp State")), 1u);
    }

    // A user request the polling has queued already takes its place and class.
    void userRequestOvertakesTheSameBackgroundRequest()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.engine.PollDevices();
        rig.deliver(rig.artnet.requests[rig.next++]);
        QCOMPARE(rig.waiting(), QStringList{ "GET 0082 bg" });
        UI::RDMDeviceConfigModel panel{ QStringLiteral("Labels"), { configRow("DEVICE_LABEL") } };
        rig.engine.QueueDeviceConfigs(spot, { panel });
        rig.engine.QueueDeviceConfigs(spot, { panel });
        QCOMPARE(rig.waiting(), (QStringList{ "GET 0082 bg cancelled", "GET 0082" }));
        // Once it has left, nothing is replaced.
        rig.skip();
        rig.sent(rig.last(spot, E120::DeviceLabel));
        rig.engine.PollDevices();
        rig.engine.QueueDeviceConfigs(spot, { panel });
        QCOMPARE(rig.waiting(), QStringList{ "GET 0060 bg" });
    }

    void answeredParametersAreSharedWithinAModel_data()
    {
        QTest::addColumn<bool>("secondAnswers");
        QTest::newRow("first responder answers") << false;
        QTest::newRow("second responder answers") << true;
    }
    void answeredParametersAreSharedWithinAModel()
    {
        QFETCH(bool, secondAnswers);
        Rig rig;
        ArtRdmDevice* first = rig.add(1);
        ArtRdmDevice* second = rig.add(2);
        // A custom GET of the list is the user's and is never cancelled for the model.
        const int custom = rig.engine.SendCustomGet(second, E120::SupportedParameters, QByteArray());
        // Both DEVICE_INFOs are answered, so both responders ask for the list.
        rig.deliver(rig.artnet.requests[0]);
        rig.deliver(rig.artnet.requests[1]);
        rig.next = 2;
        const Request firstList = rig.last(first, E120::SupportedParameters);
        const Request secondList = rig.last(second, E120::SupportedParameters);
        rig.deliver(secondAnswers ? secondList : firstList);
        ArtRdmDevice* answering = secondAnswers ? second : first;
        ArtRdmDevice* other = secondAnswers ? first : second;
        // The other's list request is taken back before it leaves; it asks for its own label.
        QVERIFY(rig.artnet.cancelled.contains((secondAnswers ? firstList : secondList).sendID));
        QCOMPARE(rig.waiting(other).filter(QStringLiteral("0082")), QStringList{ "GET 0082 bg" });
        QVERIFY(rig.waiting(other).filter(QStringLiteral("0081")).isEmpty());
        QCOMPARE(rig.waiting(answering).filter(QStringLiteral("00e1")).size(), 3);
        rig.run();
        QCOMPARE(rig.customGets.size(), 1);
        QCOMPARE(rig.customGets[0][0].toInt(), custom);
        QCOMPARE(rig.sim(other).requestsFor(E120::ManufacturerLabel), 0);
        QCOMPARE(rig.sim(other).requestsFor(E120::DmxPersonalityDescription), 0);
        QCOMPARE(rig.sim(answering).requestsFor(E120::DmxPersonalityDescription), 3);

        // The same fields in both, whoever answered what; nothing empty was made up.
        QCOMPARE(recordWithoutUid(first), recordWithoutUid(second));
        for (const QString& line : recordWithoutUid(first))
            QVERIFY2(!line.endsWith(QLatin1Char('|')), qPrintable(line));
        QCOMPARE(rig.engine.FindDeviceModel(first), rig.engine.FindDeviceModel(second));
        QCOMPARE(DecodedText(*other->config(), QStringLiteral("Manufacturer Label")), QStringLiteral("Sim Lighting"));
        QCOMPARE(DecodedNumber(*other->config(), QStringLiteral("FieldCount")),
                 DecodedNumber(*answering->config(), QStringLiteral("FieldCount")));
        QVERIFY(rig.updatesFor(other, E120::DmxPersonalityDescription) > 0);

        // A responder of the model found later gets the model's answers with its DEVICE_INFO.
        ArtRdmDevice* late = rig.add(3);
        rig.run();
        QCOMPARE(recordWithoutUid(late), recordWithoutUid(first));
        QCOMPARE(rig.sim(late).requestsFor(E120::SupportedParameters), 0);
        QCOMPARE(rig.sim(late).requestsFor(E120::DeviceLabel), 1);
    }

    // Taking back a request the model has answered: only one that has not left.
    void sharingCancelsOnlyUnsentRequests()
    {
        Rig rig;
        ArtRdmDevice* first = rig.add(1);
        ArtRdmDevice* second = rig.add(2);
        rig.deliver(rig.artnet.requests[0]);
        rig.deliver(rig.artnet.requests[1]);
        rig.skip();
        const Request secondList = rig.last(second, E120::SupportedParameters);
        rig.sent(secondList);
        rig.deliver(rig.last(first, E120::SupportedParameters));
        QVERIFY(!rig.artnet.cancelled.contains(secondList.sendID));
        QVERIFY(!rig.engine.messagesOf(second)->isEmpty());
        for (const RDMQueuedMessage& message : *rig.engine.messagesOf(second))
            QVERIFY(message.pid != E120::SupportedParameters);
    }

    void personalities_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<int>>("known");
        QTest::newRow("in range") << hex("02 0018") + QByteArray("Extended") << QList<int>{ 2 };
        QTest::newRow("number 0") << hex("00 0018") + QByteArray("Zero") << QList<int>{};
        QTest::newRow("beyond the count") << hex("04 0018") + QByteArray("Four") << QList<int>{};
        QTest::newRow("empty") << QByteArray() << QList<int>{};
    }
    void personalities()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<int>, known);
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.deliver(rig.artnet.requests[rig.next++]);
        rig.deliver(rig.artnet.requests[rig.next++]);
        rig.skip();
        const Request asked = rig.last(spot, E120::DmxPersonalityDescription);
        QCOMPARE(asked.data, hex("03"));
        rig.sent(asked);
        rig.reply(asked, answer);
        const RDMDeviceModel* model = rig.engine.FindDeviceModel(spot);
        QList<int> keys;
        for (const quint8 key : model->personalities.keys())
            keys.append(key);
        QCOMPARE(keys, known);
        QVERIFY(!model->personalitiesComplete());
    }

    // Descriptions still missing are asked for after the next DEVICE_INFO of any responder of
    // the model, of that responder only.
    void missingPersonalitiesAreAskedAgain()
    {
        Rig rig;
        ArtRdmDevice* first = rig.add(1);
        ArtRdmDevice* second = rig.add(2);
        // The first responder refuses to describe its first personality, for good.
        rig.sim(first).nackNext(E120::DmxPersonalityDescription, E120::NrDataOutOfRange);
        rig.run();
        const RDMDeviceModel* model = rig.engine.FindDeviceModel(first);
        QCOMPARE(model->personalities.keys(), (QList<quint8>{ 2, 3 }));
        QVERIFY(!model->personalitiesComplete());
        QCOMPARE(rig.sim(second).requestsFor(E120::DmxPersonalityDescription), 0);
        // The next DEVICE_INFO answer, from either responder, asks again.
        rig.engine.SetRDMConfigInt(second, E120::DmxPersonality, 1);
        QCOMPARE(rig.waiting(), (QStringList{ "SET 00e0 01", "GET 0060" }));
        rig.run();
        QCOMPARE(rig.sim(second).requestsFor(E120::DmxPersonalityDescription), 1);
        QVERIFY(model->personalitiesComplete());
        QCOMPARE(model->personalities.value(1).description, QStringLiteral("Standard"));
    }

    void setRDMConfigIntData_data()
    {
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("sent");
        QTest::newRow("two bytes") << quint16(0x00F0) << 0x01F4 << "SET 00f0 01f4";
        QTest::newRow("one byte, higher bytes dropped") << quint16(0x0501) << 0x1FF << "SET 0501 ff";
        QTest::newRow("four bytes") << quint16(0x0400) << 0x12345678 << "SET 0400 12345678";
        QTest::newRow("negative") << quint16(0x0400) << -2 << "SET 0400 fffffffe";
        QTest::newRow("two fields of two bytes") << quint16(0x0640) << 0x11112222 << "SET 0640 11112222";
        QTest::newRow("no fixed size") << quint16(0x0082) << 1 << "";
        QTest::newRow("seven bytes") << quint16(0x0603) << 1 << "";
        QTest::newRow("unknown parameter") << quint16(0x8000) << 1 << "";
    }
    void setRDMConfigIntData()
    {
        QFETCH(quint16, pid);
        QFETCH(int, value);
        QFETCH(QString, sent);
        Rig rig;
        KeltoTest::LogCapture log("RDM");
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.skip();
        rig.engine.SetRDMConfigInt(spot, pid, value);
        QCOMPARE(rig.waiting(), sent.isEmpty() ? QStringList() : (QStringList{ sent, "GET 0060" }));
        QCOMPARE(log.messages(spdlog::level::err).size(), sent.isEmpty() ? 1 : 0);
    }

    void setRDMConfigStringData_data()
    {
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("short") << quint16(0x0082) << "Spot" << QByteArray("Spot");
        QTest::newRow("empty") << quint16(0x0082) << "" << QByteArray();
        QTest::newRow("longer than the field")
            << quint16(0x0082) << QString(40, QLatin1Char('a')) << QByteArray(32, 'a');
        QTest::newRow("UTF-8") << quint16(0x0082) << QString::fromUtf8("B\xc3\xbchne") << QByteArray("B\xc3\xbchne");
        QTest::newRow("a character across the end")
            << quint16(0x0082) << QString(31, QLatin1Char('a')) + QString::fromUtf8("\xc3\xbc") << QByteArray(31, 'a');
        QTest::newRow("four bytes across the end")
            << quint16(0x0082) << QString(30, QLatin1Char('a')) + QString::fromUtf8("\xf0\x9f\x92\xa1")
            << QByteArray(30, 'a');
        QTest::newRow("a zero character ends it")
            << quint16(0x0082) << QString::fromUtf8("ab\0cd", 5) << QByteArray("ab");
    }
    void setRDMConfigStringData()
    {
        QFETCH(quint16, pid);
        QFETCH(QString, text);
        QFETCH(QByteArray, data);
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.skip();
        rig.engine.SetRDMConfigString(spot, pid, text);
        QCOMPARE(rig.artnet.requests.size(), rig.next + 2);
        const Request set = rig.artnet.requests[rig.next];
        QVERIFY(!set.isGet);
        QCOMPARE(set.pid, pid);
        QCOMPARE(set.data, data);
        QCOMPARE(rig.artnet.requests.last().pid, quint16(E120::DeviceInfo));
    }

    void setRDMConfigStringNeedsATextField()
    {
        Rig rig;
        KeltoTest::LogCapture log("RDM");
        ArtRdmDevice* spot = rig.add(1);
        rig.skip();
        rig.engine.SetRDMConfigString(spot, E120::DeviceInfo, QStringLiteral("x"));
        QVERIFY(rig.waiting().isEmpty());
        QCOMPARE(log.messages(spdlog::level::err).size(), 1);
    }

    void identify()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.skip();
        auto* timer = rig.engine.findChild<QTimer*>(QStringLiteral("identifyTimer"));
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        rig.engine.RDMIdentifyDevice(spot, true);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 2000);
        rig.run();
        rig.engine.QueueDeviceIdentifying();
        rig.run();
        QCOMPARE(StoredBytes(*spot->config(), QStringLiteral("Identify Device")), hex("01"));
        rig.engine.RDMIdentifyDevice(spot, false);
        QVERIFY(!timer->isActive());
        rig.run();
        QCOMPARE(rig.sim(spot).requestsFor(E120::IdentifyDevice), 3);
        QStringList sent;
        for (const Request& request : qAsConst(rig.artnet.requests))
            sent.append(describe(request));
        QCOMPARE(sent.mid(sent.size() - 3), (QStringList{ "SET 1000 01", "GET 1000", "SET 1000 00" }));
        // Switching off a responder that is not identifying leaves the timer alone.
        ArtRdmDevice* other = rig.add(2);
        rig.engine.RDMIdentifyDevice(spot, true);
        rig.engine.RDMIdentifyDevice(other, false);
        QVERIFY(timer->isActive());
    }

    void configPanels()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        UI::RDMDeviceConfigModel info{ QStringLiteral("Device Info"),
                                       { configRow("DEVICE_INFO"), configRow("DEVICE_MODEL_DESCRIPTION"),
                                         configRow("SOFTWARE_VERSION_LABEL") } };
        UI::RDMDeviceConfigModel lamp{ QStringLiteral("Lamp"), { configRow("LAMP_STATE"), configRow("BURN_IN") } };
        // Nothing before the supported list is known.
        rig.engine.QueueDeviceConfigs(spot, { info, lamp });
        QCOMPARE(rig.configUpdates.size(), 0);
        rig.run();
        rig.skip();
        rig.engine.QueueDeviceConfigs(spot, { info, lamp });
        // Fetched anyway, or not supported: answered at once.
        QList<int> answeredAtOnce;
        for (const QList<QVariant>& update : qAsConst(rig.configUpdates))
            answeredAtOnce.append(update[2].toInt());
        QCOMPARE(answeredAtOnce, (QList<int>{ 0x0060, 0x0080, 0x0440 }));
        QCOMPARE(rig.waiting(), (QStringList{ "GET 00c0", "GET 0403" }));
        rig.run();
        QCOMPARE(rig.updatesFor(spot, E120::LampState), 1);
        QCOMPARE(DecodedNumber(*spot->config(), QStringLiteral("Lamp State")), 1u);
    }

    // The USB road emits from its worker thread; the signals come in queued.
    void signalsFromAnotherThreadArrive()
    {
        Rig rig;
        ArtRdmDevice* spot = rig.add(1);
        const Request info = rig.last(spot, E120::DeviceInfo);
        const QByteArray answer = hex("0100 0101 0102 01020304 0010 01 03 0001 0000 00");
        QThread worker;
        QObject emitter;
        emitter.moveToThread(&worker);
        worker.start();
        QMetaObject::invokeMethod(&emitter, [&] {
            Q_EMIT rig.artnet.SentPacket(info.sendID);
            Q_EMIT rig.artnet.RDM_REQUEST_REPLY(spot, qbswap(info.pid), answer, true, info.tn, true);
        });
        QTRY_COMPARE(rig.updatesFor(spot, E120::DeviceInfo), 1);
        worker.quit();
        worker.wait();
        QCOMPARE(StoredBytes(*spot->config(), QStringLiteral("Device Info")), answer);
    }
};

QTEST_GUILESS_MAIN(TestRDMProcessor)
#include "tst_RDMProcessor.moc"
