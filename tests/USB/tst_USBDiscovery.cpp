#include "Logging/Logging.h"
#include "Logging/WarningLimiter.h"
#include "USB/RdmFrames.h"
#include "USB/USBDiscovery.h"
#include "common/LogCapture.h"
#include "sim/RdmSimResponder.h"
#include "sim/UsbLineSim.h"

#include <QtTest>

#include <functional>

using namespace KeltoManager::USB;
namespace RDM = KeltoManager::RDM;
using KeltoTest::RdmSimResponder;
using KeltoTest::UsbLineSim;

namespace {

QByteArray uid(const char* hex) { return QByteArray::fromHex(hex); }

QByteArray orOf(QByteArray a, const QByteArray& b)
{
    for (int i = 0; i < a.size(); ++i)
        a[i] = char(quint8(a[i]) | quint8(b.at(i)));
    return a;
}

QSet<QByteArray> setOf(const QVector<QByteArray>& uids) { return QSet<QByteArray>(uids.cbegin(), uids.cend()); }

// The levels ("debug", "warning", ...) of the captured lines that start with `text`.
QStringList levelsOf(const QStringList& lines, const QString& text)
{
    const QRegularExpression pattern(QStringLiteral("^(\\w+): ") + QRegularExpression::escape(text));
    QStringList levels;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            levels.append(match.captured(1));
    }
    return levels;
}

// The USB channel writes while it lives; the tests keep it silent otherwise.
struct UsbChannelOn {
    UsbChannelOn() { KeltoManager::Logging::getLogger("USB")->set_level(spdlog::level::trace); }
    ~UsbChannelOn() { KeltoManager::Logging::getLogger("USB")->set_level(spdlog::level::off); }
};

// Discovery on a simulated line, its frames taken from the queue one at a time as the worker
// takes them, without a thread or a port.
struct Rig {
    UsbLineSim line;
    USBRdmQueue queue;
    QVector<QByteArray> found;
    QVector<QVector<QByteArray>> lost;
    QVector<int> finished;
    QList<USBRDMQueueEntry> sent;
    // Changes what the line answered to a request, when set.
    std::function<QByteArray(const USBRDMQueueEntry&, const QByteArray&)> tamper;
    // The clock of the limiter that paces discovery's log lines.
    qint64 now = 0;
    KeltoManager::Logging::WarningLimiter logLimiter{ [this] { return now; } };
    USBDiscovery discovery{ queue,
                            { [this](const QByteArray& uid) { found.append(uid); },
                              [this](const QVector<QByteArray>& uids) { lost.append(uids); },
                              [this](int count) { finished.append(count); } },
                            { logLimiter, QStringLiteral("KS1") } };

    // Sends what is queued until the queue is empty; returns the number of frames.
    int run()
    {
        int frames = 0;
        while (const std::optional<USBRDMQueueEntry> entry = queue.takeFirst()) {
            ++frames;
            sent.append(*entry);
            const std::optional<QByteArray> frame
                = RdmFrames::buildRequest(entry->uid, entry->commandClass, entry->pid, entry->data, entry->tn);
            QByteArray reply = line.answer(*frame);
            if (tamper)
                reply = tamper(*entry, reply);
            if (entry->expectReply)
                discovery.handleReply(reply, *entry);
        }
        return frames;
    }
    // One whole cycle.
    void cycle()
    {
        discovery.start();
        run();
    }
};

} // namespace

class TestUSBDiscovery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        // Every step logs; only what goes wrong is of interest here.
        KeltoManager::Logging::getLogger("USB")->set_level(spdlog::level::off);
    }

    void noResponder()
    {
        Rig rig;
        QVERIFY(rig.discovery.start());
        QVERIFY(rig.discovery.running());
        QCOMPARE(rig.run(), 3);
        QCOMPARE(rig.sent[0].pid, RDM::Pid::DiscUnMute);
        QCOMPARE(rig.sent[1].pid, RDM::Pid::DiscUnMute);
        QCOMPARE(rig.sent[0].uid, RdmFrames::broadcastUid());
        QVERIFY(!rig.sent[0].expectReply);
        QCOMPARE(rig.sent[2].pid, RDM::Pid::DiscUniqueBranch);
        QCOMPARE(rig.sent[2].data, QByteArray::fromHex("000000000000feffffffffff"));
        QCOMPARE(rig.finished, QVector<int>{ 0 });
        QVERIFY(!rig.discovery.running());
        QVERIFY(rig.found.isEmpty());
    }

    // Whatever the UIDs, every responder is found once per cycle, muted, and the cycle ends.
    void everyResponderFound_data()
    {
        QTest::addColumn<QVector<QByteArray>>("uids");
        QTest::addColumn<QVector<int>>("preambles"); // per UID; missing ones are 7
        QTest::newRow("one") << QVector<QByteArray>{ uid("7a7000000001") } << QVector<int>{};
        QTest::newRow("two far apart") << QVector<QByteArray>{ uid("000100000001"), uid("7f0000000002") }
                                       << QVector<int>{};
        QVector<QByteArray> forty;
        for (quint32 n = 1; n <= 40; ++n)
            forty.append(RdmSimResponder::numberedUid(n));
        QTest::newRow("forty numbered") << forty << QVector<int>{};
        QTest::newRow("differing in the last bits") << QVector<QByteArray>{ uid("000600000051"), uid("000600000054"),
                                                                            uid("000600000055") }
                                                    << QVector<int>{};
        QVector<QByteArray> eight;
        for (int n = 0x50; n <= 0x57; ++n)
            eight.append(RdmSimResponder::numberedUid(quint32(n)));
        QTest::newRow("eight neighbours") << eight << QVector<int>{};
        QTest::newRow("the ends of the range") << QVector<QByteArray>{ uid("000000000000"), uid("feffffffffff") }
                                               << QVector<int>{};
        QTest::newRow("a short preamble alone") << QVector<QByteArray>{ uid("7a7000000001") } << QVector<int>{ 0 };
        QTest::newRow("short preambles among others")
            << QVector<QByteArray>{ uid("7a7000000001"), uid("7a7000000002"), uid("123400000009") }
            << QVector<int>{ 3, 7, 0 };
    }
    void everyResponderFound()
    {
        QFETCH(QVector<QByteArray>, uids);
        QFETCH(QVector<int>, preambles);
        Rig rig;
        for (int i = 0; i < uids.size(); ++i) {
            rig.line.addResponder(uids[i]);
            rig.line.setPreamble(uids[i], preambles.value(i, 7));
        }
        for (int round = 1; round <= 2; ++round) {
            rig.found.clear();
            rig.cycle();
            QCOMPARE(rig.found.size(), uids.size());
            QCOMPARE(setOf(rig.found), setOf(uids));
            QCOMPARE(rig.finished.size(), round);
            QCOMPARE(rig.finished.last(), uids.size());
            for (const QByteArray& one : uids)
                QVERIFY(rig.line.isMuted(one));
        }
        QVERIFY(rig.lost.isEmpty());
    }

    // Answers that collide can decode, checksum and all, to a third UID: …51 over …54 reads
    // as …55. Found already, …55 is no answer but a collision, and the range is split.
    void collisionThatReadsAsAFoundUid()
    {
        const QByteArray over = orOf(UsbLineSim::dubAnswer(uid("000600000051")), UsbLineSim::dubAnswer(uid("000600000054")));
        QCOMPARE(RdmFrames::decodeDubAnswer(over).value_or(QByteArray()), uid("000600000055"));

        Rig rig;
        rig.line.addResponder(uid("000600000055"));
        rig.cycle();
        QCOMPARE(rig.found, QVector<QByteArray>{ uid("000600000055") });
        rig.line.addResponder(uid("000600000051"));
        rig.line.addResponder(uid("000600000054"));
        rig.found.clear();
        rig.cycle();
        QCOMPARE(setOf(rig.found), setOf({ uid("000600000051"), uid("000600000054"), uid("000600000055") }));
        QCOMPARE(rig.found.size(), 3);
        int mutes = 0;
        for (const USBRDMQueueEntry& entry : qAsConst(rig.sent))
            mutes += entry.pid == RDM::Pid::DiscMute && entry.uid == uid("000600000055");
        QCOMPARE(mutes, 2); // once per cycle
    }

    // The first collision splits the whole range; the upper half is asked first.
    void splitOrder()
    {
        Rig rig;
        rig.line.addResponder(uid("000100000001"));
        rig.line.addResponder(uid("7f0000000002"));
        rig.discovery.start();
        for (int i = 0; i < 3; ++i) {
            const std::optional<USBRDMQueueEntry> entry = rig.queue.takeFirst();
            const QByteArray reply = rig.line.answer(
                *RdmFrames::buildRequest(entry->uid, entry->commandClass, entry->pid, entry->data, entry->tn));
            if (entry->expectReply)
                rig.discovery.handleReply(reply, *entry);
        }
        const QVector<DiscoveryBranch> stack = rig.discovery.branches();
        QCOMPARE(stack.size(), 2);
        QCOMPARE(stack[0].lower, quint64(0));
        QCOMPARE(stack[0].upper, quint64(0x7F7FFFFFFFFF));
        QCOMPARE(stack[1].lower, quint64(0x7F8000000000));
        QCOMPARE(stack[1].upper, quint64(0xFEFFFFFFFFFF));
        const std::optional<USBRDMQueueEntry> next = rig.queue.takeFirst();
        QCOMPARE(next->data, QByteArray::fromHex("7f8000000000feffffffffff"));
    }

    // Answers that can never be read end the search within its bounds: a range of one UID
    // is given up after a few tries, and a cycle after its most frames.
    void garbledLineEnds_data()
    {
        QTest::addColumn<bool>("everywhere");
        QTest::newRow("one UID always collides") << false;
        QTest::newRow("every range collides") << true;
    }
    void garbledLineEnds()
    {
        QFETCH(bool, everywhere);
        Rig rig;
        const QByteArray twin = uid("7a7000000009");
        rig.line.addResponder(uid("7a7000000001"));
        const QByteArray collision = orOf(UsbLineSim::dubAnswer(uid("7a7000000011")), UsbLineSim::dubAnswer(uid("7a7000000022")));
        // Two responders with one UID: their answers never read cleanly where that UID is asked.
        rig.tamper = [&](const USBRDMQueueEntry& entry, const QByteArray& reply) {
            if (entry.pid != RDM::Pid::DiscUniqueBranch)
                return reply;
            const auto range = RdmFrames::decodeBranchBounds(entry.data);
            const quint64 at = RdmFrames::uidToNumber(twin);
            return everywhere || (range->first <= at && at <= range->second) ? collision : reply;
        };
        rig.discovery.start();
        const int frames = rig.run();
        QCOMPARE(rig.finished.size(), 1);
        QVERIFY(frames <= USBDiscovery::kMaxExchanges + 3);
        if (!everywhere)
            QCOMPARE(rig.found, QVector<QByteArray>{ uid("7a7000000001") });
    }

    // An answer that decodes to a UID nobody has: its mute gets no answer, the range is split
    // and the search goes on.
    void ghostIsNotRecorded()
    {
        Rig rig;
        rig.line.addResponder(uid("7a7000000001"));
        bool ghostSent = false;
        rig.tamper = [&](const USBRDMQueueEntry& entry, const QByteArray& reply) {
            if (ghostSent || entry.pid != RDM::Pid::DiscUniqueBranch)
                return reply;
            ghostSent = true;
            return UsbLineSim::dubAnswer(uid("7a70000000ff"));
        };
        rig.cycle();
        QCOMPARE(rig.found, QVector<QByteArray>{ uid("7a7000000001") });
        QCOMPARE(rig.finished.size(), 1);
    }

    // A mute is taken only from the UID muted, with its checksum right. One that is not is no
    // find: the responder, muted on the line all the same, is found in the next cycle.
    void muteAnswerChecked_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("from another UID") << "other";
        QTest::newRow("wrong checksum") << "checksum";
        QTest::newRow("not a mute") << "pid";
    }
    void muteAnswerChecked()
    {
        QFETCH(QString, fault);
        Rig rig;
        const QByteArray responder = uid("7a7000000001");
        rig.line.addResponder(responder);
        bool spoiled = false;
        rig.tamper = [&](const USBRDMQueueEntry& entry, const QByteArray& reply) {
            if (entry.pid != RDM::Pid::DiscMute || spoiled)
                return reply;
            spoiled = true;
            const QByteArray source = fault == "other" ? uid("7a7000000002") : responder;
            const quint16 pid = fault == "pid" ? RDM::Pid::DiscUnMute : RDM::Pid::DiscMute;
            QByteArray answer = QByteArray::fromHex("00cc")
                                + RdmSimResponder::responseMessage(QByteArray::fromHex("7ff04b4d0001"), source, 0, 0,
                                                                   0, 0x11, pid, QByteArray(2, '\0'));
            if (fault == "checksum")
                answer[answer.size() - 1] = char(answer.at(answer.size() - 1) ^ 1);
            return answer;
        };
        rig.cycle();
        QVERIFY(spoiled);
        QVERIFY(rig.found.isEmpty());
        QCOMPARE(rig.finished.size(), 1);
        rig.cycle();
        QCOMPARE(rig.found, QVector<QByteArray>{ responder });
    }

    // A responder missed by a cycle is reported lost when the next one starts; found again,
    // it is reported found.
    void removedAndAdded()
    {
        Rig rig;
        const QByteArray a = uid("7a7000000001");
        const QByteArray b = uid("7a7000000002");
        rig.line.addResponder(a);
        rig.line.addResponder(b);
        rig.cycle();
        rig.line.removeResponder(b);
        rig.cycle();
        QVERIFY(rig.lost.isEmpty());
        rig.found.clear();
        rig.cycle();
        QCOMPARE(rig.lost, (QVector<QVector<QByteArray>>{ { b } }));
        QCOMPARE(rig.found, QVector<QByteArray>{ a });
        rig.line.addResponder(b);
        rig.found.clear();
        rig.cycle();
        QCOMPARE(setOf(rig.found), setOf({ a, b }));
        QCOMPARE(setOf(rig.discovery.knownUids()), setOf({ a, b }));
        QCOMPARE(rig.discovery.knownUids().size(), 2);
    }

    // A forced start while a cycle runs begins none; what the running cycle has not found yet
    // is reported, as the comparison runs at every start.
    void forcedStartDuringACycle()
    {
        Rig rig;
        rig.line.addResponder(uid("7a7000000001"));
        rig.cycle();
        QVERIFY(rig.discovery.start());
        const int queued = rig.queue.size();
        QVERIFY(!rig.discovery.start());
        QCOMPARE(rig.queue.size(), queued);
        QCOMPARE(rig.lost, (QVector<QVector<QByteArray>>{ { uid("7a7000000001") } }));
        rig.run();
        QCOMPARE(rig.finished.size(), 2);
    }

    // A reset ends the cycle: a reply that comes late is ignored.
    void resetForgetsTheCycle()
    {
        Rig rig;
        rig.line.addResponder(uid("7a7000000001"));
        rig.discovery.start();
        rig.queue.clear();
        rig.discovery.reset();
        QVERIFY(!rig.discovery.running());
        QVERIFY(rig.discovery.branches().isEmpty());
        USBRDMQueueEntry branch;
        branch.pid = RDM::Pid::DiscUniqueBranch;
        branch.isDiscovery = true;
        branch.data = RdmFrames::encodeBranchBounds(RdmFrames::kLowestUid, RdmFrames::kHighestUid);
        rig.discovery.handleReply(UsbLineSim::dubAnswer(uid("7a7000000001")), branch);
        QCOMPARE(rig.queue.size(), 0);
        QVERIFY(rig.found.isEmpty());
    }

    // Every step of a cycle logs, and a cycle starts every 20 s: each kind of line is written
    // at most once a minute. Each scenario is repeated three times a minute, twice.
    void repeatedLinesOnceAMinute_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("scenario");
        for (const char* line : { "RDM BRANCH COUNT", "RDM Queue size", "CheckSpecificBranch: CHECKING BRANCH",
                                  "ProcessSplit: SPLITTING BRANCH", "RemoveBranch: REMOVING BRANCH",
                                  "CheckifEmpty: BRANCH IS EMPTY", "AFTER EMPTY: REMOVING BRANCH", "GOT COLLISION",
                                  "VERIFIED GOOD PACKET", "WAS FULL AND GOOD CHECKSUM GO", "SENDING MUTE PACKED YES",
                                  "SENT MUTE", "WAS FULL FALSE NOW BOI" })
            QTest::newRow(line) << line << "debug" << "cycle";
        QTest::newRow("finished") << "DISCOVERY FINISHED, FOUND 3 DEVICES" << "critical" << "cycle";
        QTest::newRow("ghost") << "GHOST DEVICE LEL" << "debug" << "ghost";
        QTest::newRow("new responder") << "ADDUBG DEVUCE" << "critical" << "new responder";
        QTest::newRow("gives up") << "Discovery gives up on UID" << "warning" << "garbled";
        QTest::newRow("stopped") << "Discovery stopped after" << "error" << "garbled";
    }
    void repeatedLinesOnceAMinute()
    {
        QFETCH(QString, line);
        QFETCH(QString, level);
        QFETCH(QString, scenario);
        Rig rig;
        for (const char* responder : { "000100000001", "7f0000000002", "7f0000000003" })
            rig.line.addResponder(uid(responder));
        const QByteArray garbage(RdmFrames::kDubAnswerSize, '\xff');
        rig.tamper = [&](const USBRDMQueueEntry& entry, const QByteArray& reply) {
            // A responder whose mute answer never arrives, or a line that garbles every answer.
            if (scenario == "ghost" && entry.pid == RDM::Pid::DiscMute && entry.uid == uid("7f0000000003"))
                return QByteArray();
            if (scenario == "garbled" && entry.pid == RDM::Pid::DiscUniqueBranch)
                return garbage;
            return reply;
        };
        quint32 added = 0;
        const auto threeCycles = [&] {
            for (int i = 0; i < 3; ++i) {
                if (scenario == "new responder")
                    rig.line.addResponder(RdmSimResponder::numberedUid(++added));
                rig.cycle();
                rig.now += 20000; // discovery comes back every 20 s
            }
        };
        const UsbChannelOn channel;
        KeltoTest::LogCapture log("USB");
        threeCycles();
        QCOMPARE(levelsOf(log.lines(), line), QStringList({ level }));
        threeCycles();
        QCOMPARE(levelsOf(log.lines(), line), QStringList({ level, level }));
    }

    // A cycle that finds a responder more says so at once.
    void aNewCountIsLoggedAtOnce()
    {
        Rig rig;
        rig.line.addResponder(uid("7a7000000001"));
        const UsbChannelOn channel;
        KeltoTest::LogCapture log("USB");
        rig.cycle();
        rig.cycle();
        rig.line.addResponder(uid("7a7000000002"));
        rig.cycle();
        QCOMPARE(log.messages(spdlog::level::critical).filter("DISCOVERY FINISHED"),
                 QStringList({ "DISCOVERY FINISHED, FOUND 1 DEVICES", "DISCOVERY FINISHED, FOUND 2 DEVICES" }));
    }
};

QTEST_APPLESS_MAIN(TestUSBDiscovery)
#include "tst_USBDiscovery.moc"
