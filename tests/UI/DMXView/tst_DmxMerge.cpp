/*
 * Checks the DMX merge table by itself, with no sockets or widgets, on a clock that the cases set
 * by hand. A case submits frames for a source and a universe, runs a service round, which moves
 * the clock 25 ms and gives the table its calls, and then reads a watch's merged result, source
 * count or the number of free frames. The clock and the table are shared by the helpers, and both
 * are made anew for each case, so no source or pool state carries over. Times matter to the
 * millisecond, since a round first adds its 25 ms to whatever the case has set.
 */
#include "UI/DMXView/DmxMerge.h"

#include <QtTest>

#include <memory>

using namespace KeltoManager::UI::DmxMerge;

namespace {

using Levels = QVector<int>; // the first channels; the rest are 0

// One sender in a merge case.
struct Sender {
    qint32 kind;
    int id; // the IPv4 address for Art-Net, the CID's first byte for sACN
    int priority;
    Levels levels;
};

} // namespace

// addColumn() and QFETCH work through Qt's metatypes, so the sender lists in merge_data() need
// these declarations.
Q_DECLARE_METATYPE(Sender)
Q_DECLARE_METATYPE(QVector<Sender>)

class TestDmxMerge : public QObject {
    Q_OBJECT

    quint64 nowMs = 0;
    // Its clock callback reads nowMs through this object, so a case changes the table's time just
    // by assigning nowMs.
    std::unique_ptr<Table> table;

    // Art-Net sources differ by address: id 17 becomes 0x0A000011, and the ipv4 argument is
    // ignored. sACN sources differ by the first CID byte and have address 0 unless one is given.
    static SourceIdentity identity(qint32 kind, int id, quint32 ipv4 = 0)
    {
        SourceIdentity who;
        who.kind = kind;
        who.ipv4 = kind == kKindArtNet ? quint32(0x0A000000 + id) : ipv4;
        if (kind == kKindSacn)
            who.cid[0] = quint8(id);
        return who;
    }

    // Submits as the monitor does: a frame from the pool, let go of afterwards. False when
    // the pool had no frame.
    bool submit(const SourceIdentity& who, quint16 universe, int priority, const Levels& levels,
                quint8 startCode = kStartCodeLevels)
    {
        Frame* frame = table->allocFrame();
        if (!frame)
            return false;
        frame->priority = quint8(priority);
        frame->startCode = startCode;
        // Levels holds just the first channels, so the rest must be cleared here; merge() checks
        // that the channels after the fourth come out as 0.
        frame->values.fill(0);
        for (int i = 0; i < levels.size(); ++i)
            frame->values[size_t(i)] = quint8(levels[i]);
        // The table has to take its own hold on a frame it keeps, because the helper lets go right
        // after. When the universe is not watched no hold remains, and the frame is back in the
        // pool.
        table->submitFrame(who, universe, frame, 0);
        Table::release(frame);
        // True means that the pool had a frame, not that the table kept it: start code 0x17 also
        // ends here.
        return true;
    }

    void submit(const Sender& s, quint16 universe = 0) { submit(identity(s.kind, s.id), universe, s.priority, s.levels); }

    // One monitor tick, 25 ms after the last: 32 service calls.
    void serviceRound()
    {
        // The clock moves before the service calls, so timeouts are judged at the new time: a case
        // that sets 1000 is serviced at 1025.
        nowMs += 25;
        for (int i = 0; i < kWatches; ++i)
            table->service();
    }

    // A watch without an output frame reads as -1 on each channel, so a missing result cannot pass
    // for levels of 0.
    Levels output(int watchIndex, int count = 4) const
    {
        Levels values;
        const Frame* frame = table->watch(watchIndex).output;
        for (int i = 0; i < count; ++i)
            values.append(frame ? frame->values[size_t(i)] : -1);
        return values;
    }

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so the rows of merge() and
    // timeouts() start with an empty table at clock 0.
    void init()
    {
        nowMs = 0;
        table = std::make_unique<Table>([this] { return nowMs; });
    }

    void startsWatchingUniverses0To31()
    {
        for (int i = 0; i < kWatches; ++i) {
            QVERIFY(table->watch(i).active);
            QCOMPARE(table->watch(i).universeSlot->universe, quint16(i));
            QVERIFY(!table->watch(i).hasOutput);
        }
        QVERIFY(!table->findUniverse(32));
        // Watching alone takes no frames: the whole pool is still free until something is
        // submitted.
        QCOMPARE(table->freeFrames(), kPoolSize);
    }

    void merge_data()
    {
        QTest::addColumn<QVector<Sender>>("senders");
        QTest::addColumn<Levels>("merged");
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("outputPriority");

        QTest::newRow("one Art-Net sender") << QVector<Sender>{ { kKindArtNet, 1, 100, { 1, 2, 3, 4 } } } << Levels{ 1, 2, 3, 4 }
                                            << 1 << 100;
        // Equal priorities leave the choice to the levels: max(10, 20) = 20 on the first channel,
        // max(200, 100) = 200 on the second.
        QTest::newRow("two Art-Net senders: per channel the higher level")
            << QVector<Sender>{ { kKindArtNet, 1, 100, { 10, 200, 0, 50 } }, { kKindArtNet, 2, 100, { 20, 100, 0, 50 } } }
            << Levels{ 20, 200, 0, 50 } << 2 << 100;
        // The source at 100 loses each channel, even the third, where the winner sends 0 against
        // its 255. It still counts as a source, hence 2.
        QTest::newRow("sACN 120 wins over 100 on every channel, even lower")
            << QVector<Sender>{ { kKindSacn, 1, 100, { 255, 255, 255, 255 } }, { kKindSacn, 2, 120, { 1, 2, 0, 4 } } }
            << Levels{ 1, 2, 0, 4 } << 2 << 120;
        QTest::newRow("equal sACN priorities merge by highest level")
            << QVector<Sender>{ { kKindSacn, 1, 150, { 9, 0, 7, 0 } }, { kKindSacn, 2, 150, { 0, 8, 6, 0 } } }
            << Levels{ 9, 8, 7, 0 } << 2 << 150;
        // Art-Net and the first sACN source tie at 100 and merge by level, max(50, 60) = 60 and
        // then max(50, 40) = 50. The 255s at priority 99 change nothing, but their source is
        // counted.
        QTest::newRow("Art-Net counts as priority 100 against sACN")
            << QVector<Sender>{ { kKindArtNet, 1, 100, { 50, 50, 50, 50 } }, { kKindSacn, 1, 100, { 60, 40, 60, 40 } },
                                { kKindSacn, 2, 99, { 255, 255, 255, 255 } } }
            << Levels{ 60, 50, 60, 50 } << 3 << 100;
        QTest::newRow("a source at priority 0 still takes part")
            << QVector<Sender>{ { kKindSacn, 1, 0, { 5, 6, 7, 8 } } } << Levels{ 5, 6, 7, 8 } << 1 << 0;
        QTest::newRow("Art-Net and sACN from one address are two sources")
            << QVector<Sender>{ { kKindArtNet, 1, 100, { 1, 1, 1, 1 } }, { kKindSacn, 1, 100, { 2, 0, 2, 0 } } }
            << Levels{ 2, 1, 2, 1 } << 2 << 100;
        // The second frame replaces the first instead of merging with it, otherwise the first two
        // channels would stay at 200.
        QTest::newRow("the same sender twice is one source with its last levels")
            << QVector<Sender>{ { kKindArtNet, 1, 100, { 200, 200, 0, 0 } }, { kKindArtNet, 1, 100, { 3, 3, 3, 3 } } }
            << Levels{ 3, 3, 3, 3 } << 1 << 100;
    }

    void merge()
    {
        QFETCH(QVector<Sender>, senders);
        QFETCH(Levels, merged);
        QFETCH(int, sources);
        QFETCH(int, outputPriority);
        // All senders are submitted before the one round, so the merge sees them together.
        for (const Sender& s : senders)
            submit(s, 5);
        serviceRound();
        const Watch& w = table->watch(5);
        QVERIFY(w.hasOutput);
        QCOMPARE(output(5), merged);
        QCOMPARE(int(w.sourceCount), sources);
        QCOMPARE(int(w.output->priority), outputPriority);
        QCOMPARE(output(5, kSlots).mid(4), Levels(kSlots - 4, 0));
        // The neighbouring watch must stay empty, which shows that the frames reached universe 5
        // alone.
        QVERIFY(!table->watch(4).hasOutput);
    }

    // Start code 0xDD carries a priority per channel, which replaces the frame's priority.
    void perChannelPriorities()
    {
        const SourceIdentity a = identity(kKindSacn, 1);
        submit(a, 0, 100, { 10, 10, 10, 10 });
        // These values are priorities, not levels. With 200 on the first channel source 1 wins
        // there with level 10 against 20; its 50, 50 and 0 lose to the other source's 100, so the
        // output is 10, 20, 20, 20.
        submit(a, 0, 100, { 200, 50, 50, 0 }, kStartCodePriorities);
        submit(identity(kKindSacn, 2), 0, 100, { 20, 20, 20, 20 });
        serviceRound();
        QCOMPARE(output(0), (Levels{ 10, 20, 20, 20 }));
        QCOMPARE(int(table->watch(0).winningPriority->values[0]), 200);
        QCOMPARE(int(table->watch(0).winningPriority->values[1]), 100);

        // Its priority data times out before its levels, which then count at 100 again.
        nowMs = 2000;
        // Levels alone are sent again at 2000, so the priority data keeps its age from time 0.
        submit(a, 0, 100, { 10, 10, 10, 10 });
        submit(identity(kKindSacn, 2), 0, 100, { 20, 20, 20, 20 });
        nowMs = 2501;
        // The round runs at 2526: the priorities are 2526 ms old and past 2500, the levels only
        // 526 ms. Both sources now stand at 100, and max(10, 20) gives 20.
        serviceRound();
        QVERIFY(!table->findUniverse(0)->sources[0].prioritiesLive());
        QVERIFY(table->findUniverse(0)->sources[0].levelsLive());
        QCOMPARE(output(0), (Levels{ 20, 20, 20, 20 }));
    }

    void otherStartCodesAreNotStored()
    {
        QVERIFY(submit(identity(kKindSacn, 1), 0, 100, { 1, 2, 3 }, 0x17));
        serviceRound();
        QVERIFY(!table->watch(0).hasOutput);
        // The unknown start code must not even claim a source slot, or such a sender could take
        // one from a source with levels.
        QVERIFY(!table->findUniverse(0)->sources[0].inUse());
    }

    void unwatchedUniverseIsIgnored()
    {
        // Universe 40 lies outside the 0 to 31 watched at the start.
        submit({ kKindArtNet, 1, 100, { 9 } }, 40);
        serviceRound();
        for (int i = 0; i < kWatches; ++i)
            QVERIFY(!table->watch(i).hasOutput);
        QCOMPARE(table->freeFrames(), kPoolSize);
    }

    // A source first heard at clock 0 is in use, not empty: it is found again.
    void sourceHeardAtTimeZeroIsFoundAgain()
    {
        submit({ kKindSacn, 7, 100, { 1 } }, 3);
        submit({ kKindSacn, 7, 100, { 2 } }, 3);
        serviceRound();
        QCOMPARE(int(table->watch(3).sourceCount), 1);
        QCOMPARE(output(3, 1), Levels{ 2 });
    }

    void timeouts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("Art-Net") << int(kKindArtNet) << 4000;
        QTest::newRow("sACN") << int(kKindSacn) << 2500;
    }

    void timeouts()
    {
        QFETCH(int, kind);
        QFETCH(int, timeoutMs);
        nowMs = 1000;
        // Each sender has a channel of its own, the third here and the first for the tested
        // source, so the output tells which of them is still merged.
        submit({ kKindArtNet, 99, 100, { 0, 0, 40 } }, 2); // a steady sender, refreshed below
        submit({ kind, 1, 100, { 10, 0, 0 } }, 2);
        serviceRound();
        QCOMPARE(output(2, 3), (Levels{ 10, 0, 40 }));
        // Taken while both sources hold a frame, as the base for the check that one frame comes
        // back.
        const int freeWhileLive = table->freeFrames();

        // The round runs exactly when the timeout ends, then 25 ms later.
        nowMs = 1000 + quint64(timeoutMs) - 25;
        submit({ kKindArtNet, 99, 100, { 0, 0, 40 } }, 2);
        // For Art-Net this round runs at 5000 and for sACN at 3500, so the tested source's age
        // equals its timeout: still live.
        serviceRound();
        QVERIFY(table->findUniverse(2)->sources[1].levelsLive());
        QCOMPARE(output(2, 3), (Levels{ 10, 0, 40 }));

        // At 4025 or 2525 ms of age the source is past its timeout; its 10 leaves the output and
        // the steady sender's 40 stays.
        serviceRound();
        QVERIFY(!table->findUniverse(2)->sources[1].levelsLive());
        QCOMPARE(output(2, 3), (Levels{ 0, 0, 40 }));
        QCOMPARE(int(table->watch(2).sourceCount), 1);
        // The silent source's frame went back to the pool.
        QCOMPARE(table->freeFrames(), freeWhileLive + 1);

        // The last source stops: the output stays as it was, with no sources counted.
        nowMs += 4001;
        // The steady sender was last heard 75 ms before the jump counting both rounds, so its age
        // here is 50 + 4001 + 25 = 4076 ms, over the 4000 allowed.
        serviceRound();
        QCOMPARE(int(table->watch(2).sourceCount), 0);
        QCOMPARE(output(2, 3), (Levels{ 0, 0, 40 }));
    }

    void identicalFramesDoNotMergeAgain()
    {
        submit({ kKindArtNet, 1, 100, { 1, 2 } }, 0);
        serviceRound();
        // A new merge publishes another frame, so the pointer alone tells whether one has
        // happened, even when the levels are equal.
        const Frame* merged = table->watch(0).output;
        for (int i = 0; i < 3; ++i) {
            nowMs += 25;
            submit({ kKindArtNet, 1, 100, { 1, 2 } }, 0);
            serviceRound();
            QCOMPARE(table->watch(0).output, merged);
        }
        submit({ kKindArtNet, 1, 100, { 1, 3 } }, 0);
        nowMs += 25;
        serviceRound();
        QVERIFY(table->watch(0).output != merged);
        QCOMPARE(output(0, 2), (Levels{ 1, 3 }));
        merged = table->watch(0).output;
        nowMs += 25;
        // A round with no input at all must leave the output frame in place too.
        serviceRound();
        QCOMPARE(table->watch(0).output, merged);
    }

    void seventeenthSenderWaitsForASlot()
    {
        // The senders are first heard at times 1 to 16, so their ages differ and it is defined
        // which one has been silent longest.
        for (int id = 1; id <= 16; ++id) {
            nowMs = quint64(id);
            submit({ kKindArtNet, id, 100, { id } }, 0);
        }
        nowMs = 100;
        // All 16 slots are live, so this sender is turned away: the output stays at 16 rather than
        // 255.
        submit({ kKindArtNet, 17, 100, { 255 } }, 0);
        serviceRound();
        QCOMPARE(int(table->watch(0).sourceCount), 16);
        QCOMPARE(output(0, 1), Levels{ 16 });

        // Senders 3 and 2 time out (2 was heard earlier); the others keep sending.
        nowMs = 3500;
        for (int id = 1; id <= 16; ++id) {
            if (id != 2 && id != 3)
                submit({ kKindArtNet, id, 100, { id } }, 0);
        }
        nowMs = 4100;
        // The round runs at 4125: senders 2 and 3 are 4123 and 4122 ms old and drop out, the
        // others were heard 625 ms ago.
        serviceRound();
        QCOMPARE(int(table->watch(0).sourceCount), 14);
        submit({ kKindArtNet, 17, 100, { 255 } }, 0);
        serviceRound();
        const UniverseSlot* slot = table->findUniverse(0);
        QCOMPARE(slot->sources[1].identity.ipv4, quint32(0x0A000000 + 17)); // took sender 2's slot
        // Sender 3 has timed out as well, but its slot keeps its identity until another source
        // needs it.
        QCOMPARE(slot->sources[2].identity.ipv4, quint32(0x0A000000 + 3));
        QCOMPARE(int(table->watch(0).sourceCount), 15);
        QCOMPARE(output(0, 1), Levels{ 255 });
    }

    // Every source of every watched universe with levels and per-channel priorities, merged
    // over and over: the pool never runs dry, and once the sources stop it is free again
    // but for the watches' results.
    void fullTableKeepsWorkingAndRecovers()
    {
        for (int round = 0; round < 3; ++round) {
            nowMs += 25;
            for (int universe = 0; universe < kUniverses; ++universe) {
                for (int id = 1; id <= kSourcesPerUniverse; ++id) {
                    const SourceIdentity who = identity(kKindSacn, id);
                    QVERIFY(submit(who, quint16(universe), 100, { round, id }));
                    // Levels and priorities take a frame each, so every source holds two, which
                    // puts the most load on the pool.
                    QVERIFY(submit(who, quint16(universe), 100, { 100, 100 }, kStartCodePriorities));
                }
            }
            serviceRound();
        }
        for (int i = 0; i < kWatches; ++i) {
            QCOMPARE(int(table->watch(i).sourceCount), kSourcesPerUniverse);
            // The last round sends level 2 on the first channel from every source and the id on
            // the second, where the highest id, 16, wins.
            QCOMPARE(output(i, 2), (Levels{ 2, 16 }));
        }
        nowMs += 2501;
        serviceRound();
        serviceRound();
        // Each watch keeps two frames after its sources are gone: the output and the winning
        // priorities.
        QCOMPARE(table->freeFrames(), kPoolSize - 2 * kWatches);
    }

    // A pool emptied from outside: frames are dropped and merges wait, and both resume once
    // frames come back.
    void exhaustedPoolRecovers()
    {
        QVector<Frame*> taken;
        while (Frame* frame = table->allocFrame())
            taken.append(frame);
        QCOMPARE(taken.size(), kPoolSize);
        QVERIFY(!submit(identity(kKindArtNet, 1), 0, 100, { 1 }));

        // One frame back: the submit goes through, the merge (needing two) waits.
        Table::release(taken.last());
        // It must leave the list, or the loop below would release it a second time.
        taken.removeLast();
        QVERIFY(submit(identity(kKindArtNet, 1), 0, 100, { 7 }));
        serviceRound();
        QVERIFY(!table->watch(0).hasOutput);
        // The flag stays set when a merge finds too few frames, so a later round tries again
        // without new input.
        QVERIFY(table->watch(0).needsMerge);

        for (Frame*& frame : taken)
            Table::release(frame);
        // Nothing is submitted in between: the level 7 kept from before is merged now.
        serviceRound();
        QCOMPARE(output(0, 1), Levels{ 7 });
    }

    void twoWatches()
    {
        submit({ kKindArtNet, 1, 100, { 11 } }, 0);
        submit({ kKindArtNet, 1, 100, { 22 } }, 1);
        serviceRound();
        QCOMPARE(output(0, 1), Levels{ 11 });
        QCOMPARE(output(1, 1), Levels{ 22 });

        // Watch 2 joins universe 0: one universe slot, two watchers, one shared set of sources.
        table->postCommand(2, 0, kAllKinds, true);
        // A posted command is carried out by the service calls, so the round must come before the
        // checks.
        serviceRound();
        QCOMPARE(table->watch(2).universeSlot, table->watch(0).universeSlot);
        QCOMPARE(int(table->watch(0).universeSlot->watchers), 2);
        QCOMPARE(output(2, 1), Levels{ 11 });
        // Watch 2 was the one watcher of universe 2, so that universe's slot is given up when it
        // leaves.
        QVERIFY(!table->findUniverse(2));

        // Watch 0 stops watching: the universe and its source stay for watch 2.
        table->postCommand(0, 0, kAllKinds, false);
        submit({ kKindArtNet, 1, 100, { 33 } }, 0);
        serviceRound();
        QVERIFY(!table->watch(0).active);
        QVERIFY(!table->watch(0).hasOutput);
        QCOMPARE(output(2, 1), Levels{ 33 });
        // The lookup takes a watch and a universe and finds something only if that watch is active
        // on that universe.
        QVERIFY(!table->watchedUniverse(0, 0));
        QVERIFY(table->watchedUniverse(2, 0));
        QVERIFY(!table->watchedUniverse(2, 1));
    }

    void kindMaskFilters()
    {
        table->postCommand(0, 0, quint8(kKindSacn), true);
        // The filter has to be in place before the frames arrive. Both sources are at 100, so
        // without it the Art-Net level 200 would win over 5.
        serviceRound();
        submit({ kKindArtNet, 1, 100, { 200 } }, 0);
        submit({ kKindSacn, 1, 100, { 5 } }, 0);
        serviceRound();
        QCOMPARE(output(0, 1), Levels{ 5 });
        QCOMPARE(int(table->watch(0).sourceCount), 1);
    }

    void watchBlockMovesEveryWatch()
    {
        submit({ kKindArtNet, 1, 100, { 11 } }, 3);
        serviceRound();
        table->watchBlock(1);
        // The output is 0 and not -1: the watch still has a frame to show, already cleared before
        // any service call.
        QCOMPARE(output(3, 1), Levels{ 0 }); // zeroed at once
        QVERIFY(!table->findUniverse(3)->sources[0].levelsLive());
        serviceRound();
        for (int i = 0; i < kWatches; ++i)
            QCOMPARE(table->watch(i).universeSlot->universe, quint16(32 + i));
        QVERIFY(!table->findUniverse(3));
        // After the move no watch holds result frames and no source holds levels, so the pool is
        // whole again.
        QCOMPARE(table->freeFrames(), kPoolSize);
        submit({ kKindArtNet, 1, 100, { 44 } }, 40);
        serviceRound();
        // Block 1 starts at universe 32, so universe 40 belongs to watch 40 - 32 = 8.
        QCOMPARE(output(8, 1), Levels{ 44 });
    }
};

QTEST_GUILESS_MAIN(TestDmxMerge)
#include "tst_DmxMerge.moc"
