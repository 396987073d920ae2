/*
 * Checks the monitor window from an incoming packet to the levels in its cells, with fake
 * controllers instead of sockets. Rig holds the controllers, the generator's published streams, a
 * virtual clock and one feeder, and opens monitors that share them. A case emits a controller's
 * data signal, which the feeder enters into the merge table; a tick then moves the clock, services
 * the table and refreshes the cells that the case reads. The monitors' own timers are stopped, so
 * nothing moves between ticks. One case builds its own set around the real sACN controller to
 * follow its multicast groups.
 */
#include "DMX/DmxOutputBuffer.h"
#include "DMX/GeneratorStreams.h"
#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "UI/DMXGrid/DMXChannel.h"
#include "UI/DMXView/DmxMerge.h"
#include "UI/DMXView/DmxMergeFeeder.h"
#include "UI/DMXView/UIDMXView.h"
#include "common/FakeArtNetStreams.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakesACN.h"
#include "sACN/sACN.h"
#include "sim/sACNSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using KeltoManager::DMX::GeneratorStreams;
using KeltoManager::UI::DmxMergeFeeder;
using KeltoManager::UI::UIDMXView;
namespace DmxMerge = KeltoManager::UI::DmxMerge;

namespace {

using Levels = QVector<int>;

const QByteArray kCidA = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
const QByteArray kCidB = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabacadaeafb0");

// The fake controllers with the number of their DMX listeners.
class CountedArtNet : public KeltoTest::FakeStreamingArtNet {
public:
    // receivers() is protected in QObject, hence the subclass. The signal is looked up by its text
    // at run time: if its parameters change, this counts 0 instead of failing to compile.
    int dmxListeners() const { return receivers(SIGNAL(ArtDmxData(QByteArray, ushort, QHostAddress, uchar))); }
};
class CountedsACN : public KeltoTest::FakesACN {
public:
    int dmxListeners() const
    {
        return receivers(SIGNAL(sACNDmxData(QByteArray, ushort, QByteArray, QByteArray, uchar, uchar, QHostAddress)));
    }
};

// Builds the 512 slot values without a start code, as Art-Net carries them; for sACN the code is
// put in front by the caller.
QByteArray levels(const Levels& first)
{
    QByteArray bytes(512, '\0');
    for (int i = 0; i < first.size(); ++i)
        bytes[i] = char(first[i]);
    return bytes;
}

// Monitors on fake controllers and a merge table with a virtual clock.
struct Rig {
    CountedArtNet artNet;
    CountedsACN sacn;
    // The feeder works on this very object, so streams a case sets after building the rig are
    // still found.
    GeneratorStreams published;
    quint64 nowMs = 1;
    // The clock reads nowMs through the rig's address, so the rig has to stay where it was built.
    DmxMergeFeeder feeder{ published, [this] { return nowMs; } };
    // Declared last and so destroyed first: the monitors go while the controllers and the feeder
    // they use still exist.
    std::vector<std::unique_ptr<UIDMXView>> monitors;

    UIDMXView* open(int universe = 0, bool show = true)
    {
        monitors.push_back(std::make_unique<UIDMXView>(&artNet, &sacn, feeder));
        UIDMXView* monitor = monitors.back().get();
        // Stopped before any event can run, since a timer tick of its own would service the table
        // at a moment the case did not choose.
        monitor->tickTimer().stop(); // driven by hand below
        monitor->refreshTimer().stop();
        if (show)
            monitor->show();
        // QSpinBox signals only a changed value, so opening on the universe already shown triggers
        // no change of universe.
        spinBox(monitor)->setValue(universe);
        return monitor;
    }
    void close(UIDMXView* monitor)
    {
        for (auto it = monitors.begin(); it != monitors.end(); ++it)
            if (it->get() == monitor) {
                // Erasing the pointer destroys the window, which is the close the cases check. The
                // iterator is invalid afterwards, so the search ends here.
                monitors.erase(it);
                return;
            }
    }
    static QSpinBox* spinBox(UIDMXView* monitor) { return monitor->findChild<QSpinBox*>(QStringLiteral("universeSpinBox")); }

    void artDmx(int universe, const QString& from, const Levels& first)
    {
        emit artNet.ArtDmxData(levels(first), ushort(universe), QHostAddress(from), 0);
    }
    // Takes the data as the controller hands it over, start code first, so a case can send short,
    // empty or non-level frames.
    void sacnDmx(int universe, const QByteArray& cid, int priority, const QByteArray& dmxData,
                 const QByteArray& name = QByteArrayLiteral("Source"))
    {
        // Every sACN source here has the same address, so two of them can be told apart only by
        // CID.
        emit sacn.sACNDmxData(dmxData, ushort(universe), cid, name, 0, uchar(priority), QHostAddress(QStringLiteral("10.0.0.9")));
    }
    void sacnDmx(int universe, const QByteArray& cid, int priority, const Levels& first)
    {
        // Puts start code 0 in front, which marks the bytes as levels.
        sacnDmx(universe, cid, priority, QByteArray(1, '\0') + levels(first));
    }
    // One 25 ms tick and one refresh of every open monitor.
    void tick(int ms = 25)
    {
        // The clock moves once per tick, however many monitors are open.
        nowMs += quint64(ms);
        for (auto& monitor : monitors) {
            // Service comes before the refresh, so the cells show what this tick has merged and
            // not the result before it.
            monitor->serviceTick();
            monitor->updateDMXChannels();
        }
    }
    static Levels shown(const UIDMXView* monitor, int count = 4)
    {
        Levels values;
        // value() gives a null pointer past the end of the list, so a monitor whose cells do not
        // exist yet reads as -1.
        for (int i = 0; i < count; ++i)
            values.append(monitor->channels().value(i) ? monitor->channels()[i]->value() : -1);
        return values;
    }
    static QString label(UIDMXView* monitor) { return monitor->findChild<QLabel*>(QStringLiteral("sourceLabel"))->text(); }
};

} // namespace

class TestUIDMXView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sacnFrames_data()
    {
        QTest::addColumn<QByteArray>("dmxData");
        QTest::addColumn<Levels>("shown");
        // The level expected on the 508 channels after the first four.
        QTest::addColumn<int>("rest");
        QTest::addColumn<int>("sources");
        QTest::newRow("full frame") << QByteArray::fromHex("00") + levels({ 5, 6, 7, 8 }) << Levels{ 5, 6, 7, 8 } << 0 << 1;
        QTest::newRow("three slots: the rest are 0") << QByteArray::fromHex("00050607") << Levels{ 5, 6, 7, 0 } << 0 << 1;
        // A frame without slots is still a level frame: its sender counts as a source with all
        // channels at 0.
        QTest::newRow("start code alone") << QByteArray::fromHex("00") << Levels{ 0, 0, 0, 0 } << 0 << 1;
        // Without a start code there is nothing to tell what the frame is, so it adds no source
        // either.
        QTest::newRow("empty frame is dropped") << QByteArray() << Levels{ 0, 0, 0, 0 } << 0 << 0;
        // The 600 values are cut to 512, so the channels up to the last show 9.
        QTest::newRow("600 slots: 512 shown") << QByteArray::fromHex("00") + QByteArray(600, '\x09') << Levels{ 9, 9, 9, 9 } << 9
                                              << 1;
        // The three priorities of 0x64 = 100 have no levels to apply to, so the sender is not
        // counted.
        QTest::newRow("per-channel priorities alone are no levels")
            << QByteArray::fromHex("dd646464") << Levels{ 0, 0, 0, 0 } << 0 << 0;
        QTest::newRow("other start codes are not shown") << QByteArray::fromHex("17414243") << Levels{ 0, 0, 0, 0 } << 0 << 0;
    }

    void sacnFrames()
    {
        QFETCH(QByteArray, dmxData);
        QFETCH(Levels, shown);
        QFETCH(int, rest);
        QFETCH(int, sources);
        Rig rig;
        UIDMXView* monitor = rig.open(5);
        rig.sacnDmx(5, kCidA, 100, dmxData);
        rig.tick();
        QCOMPARE(Rig::shown(monitor), shown);
        QCOMPARE(monitor->sacnSources(), sources);
        QCOMPARE(monitor->artNetSources(), 0);
        QCOMPARE(Rig::shown(monitor, 512).mid(4), Levels(508, rest));
    }

    // A short CID or name is taken as far as it goes; a long one is cut to its field.
    void sacnIdentityWithinItsFields()
    {
        Rig rig;
        rig.open(5);
        rig.sacnDmx(5, kCidA.left(4), 100, QByteArray::fromHex("0001"), QByteArray("ab"));
        // The CID is 56 bytes here and keeps its first 16; the name is 100 bytes and keeps 64.
        rig.sacnDmx(5, kCidB + QByteArray(40, 'x'), 100, QByteArray::fromHex("0002"), QByteArray(100, 'n'));
        rig.tick();
        // Sources take slots in the order they are heard, so the short one is in slot 0 and the
        // long one in slot 1.
        const DmxMerge::UniverseSlot* slot = rig.feeder.table().findUniverse(5);
        const DmxMerge::SourceIdentity& first = slot->sources[0].identity;
        // The whole field is compared, so that the zeros after the four given bytes are checked as
        // well.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(first.cid.data()), 16), kCidA.left(4) + QByteArray(12, '\0'));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(first.name.data()), 64), QByteArray("ab") + QByteArray(62, '\0'));
        const DmxMerge::SourceIdentity& second = slot->sources[1].identity;
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(second.cid.data()), 16), kCidB);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(second.name.data()), 64), QByteArray(64, 'n'));
        QCOMPARE(second.ipv4, QHostAddress(QStringLiteral("10.0.0.9")).toIPv4Address());
    }

    // Two senders, two priorities and Art-Net: merged per channel and counted per protocol.
    void mergedAndCounted()
    {
        Rig rig;
        UIDMXView* monitor = rig.open(3);
        rig.sacnDmx(3, kCidA, 120, { 10, 0, 0, 0 });
        rig.sacnDmx(3, kCidB, 100, { 200, 200, 0, 0 });
        rig.artDmx(3, QStringLiteral("10.0.0.20"), { 255, 255, 255, 0 });
        rig.tick();
        // Priority 120 wins every channel, also where it sends 0 against 200 and 255. The losing
        // sources still appear in the counts below.
        QCOMPARE(Rig::shown(monitor), (Levels{ 10, 0, 0, 0 }));
        QCOMPARE(monitor->sacnSources(), 2);
        QCOMPARE(monitor->artNetSources(), 1);
        QCOMPARE(Rig::label(monitor), QStringLiteral("ArtNet sources: 1\nsACN sources: 2"));
    }

    void twoMonitorsOfOneBlockShowTheirOwnUniverse()
    {
        Rig rig;
        UIDMXView* three = rig.open(3);
        UIDMXView* seven = rig.open(7);
        rig.artDmx(3, QStringLiteral("10.0.0.3"), { 30 });
        rig.sacnDmx(7, kCidA, 100, { 70 });
        // Universes 3 and 7 lie in the same block of 32, so both are watched at once and one tick
        // serves both monitors.
        rig.tick();
        QCOMPARE(Rig::shown(three, 1), Levels{ 30 });
        QCOMPARE(three->artNetSources(), 1);
        QCOMPARE(three->sacnSources(), 0);
        QCOMPARE(Rig::shown(seven, 1), Levels{ 70 });
        QCOMPARE(seven->artNetSources(), 0);
        QCOMPARE(seven->sacnSources(), 1);
    }

    // The block chosen last holds the watches; a monitor left in another block shows zeros
    // and no sources rather than another universe's values.
    void monitorOutsideTheWatchedBlockShowsNothing()
    {
        Rig rig;
        UIDMXView* three = rig.open(3);
        rig.artDmx(3, QStringLiteral("10.0.0.3"), { 30 });
        rig.tick();
        QCOMPARE(Rig::shown(three, 1), Levels{ 30 });

        UIDMXView* thirtyFive = rig.open(35); // same watch index, next block
        // Lets the table finish the move to universes 32 to 63 before the frames below arrive.
        rig.tick();
        rig.artDmx(3, QStringLiteral("10.0.0.3"), { 30 });
        rig.artDmx(35, QStringLiteral("10.0.0.35"), { 99 });
        rig.tick();
        QCOMPARE(Rig::shown(thirtyFive, 1), Levels{ 99 });
        QCOMPARE(thirtyFive->artNetSources(), 1);
        // Watch 3 now follows universe 35, so without a check of the universe this monitor would
        // show 99.
        QCOMPARE(Rig::shown(three, 1), Levels{ 0 });
        QCOMPARE(three->artNetSources(), 0);
        QCOMPARE(Rig::label(three), QStringLiteral("ArtNet sources: 0\nsACN sources: 0"));
        // The Art-Net frame for 3, outside the block, was not taken.
        QVERIFY(!rig.feeder.table().findUniverse(3));

        // Choosing a universe again brings its block back.
        Rig::spinBox(three)->setValue(4);
        // The box already holds 3, and setting 3 again would signal nothing; the step over 4 makes
        // it a real change.
        Rig::spinBox(three)->setValue(3);
        rig.tick();
        rig.artDmx(3, QStringLiteral("10.0.0.3"), { 31 });
        rig.tick();
        QCOMPARE(Rig::shown(three, 1), Levels{ 31 });
        // The roles are swapped: watch 3 is back on universe 3, and the monitor on 35 must not
        // show its 31.
        QCOMPARE(Rig::shown(thirtyFive, 1), Levels{ 0 });
    }

    void changingUniverse()
    {
        Rig rig;
        UIDMXView* monitor = rig.open(0);
        // Universe 8 uses watch 8, as universe 40 does after the change, so a leftover 80 would
        // show up there.
        rig.artDmx(8, QStringLiteral("10.0.0.8"), { 80 });
        rig.tick();

        Rig::spinBox(monitor)->setValue(40);
        // Opening on universe 0 asked for no group, so 40 is the first request.
        QCOMPARE(rig.sacn.receiveRequests, QList<ushort>{ 40 });
        rig.tick();
        QCOMPARE(rig.feeder.table().watch(8).universeSlot->universe, quint16(40));
        QCOMPARE(Rig::shown(monitor, 1), Levels{ 0 });
        rig.artDmx(40, QStringLiteral("10.0.0.40"), { 44 });
        rig.tick();
        QCOMPARE(Rig::shown(monitor, 1), Levels{ 44 });

        // Within the block only the sACN group changes: the watches and sources stay.
        Rig::spinBox(monitor)->setValue(45);
        QCOMPARE(rig.sacn.receiveRequests, (QList<ushort>{ 40, 45 }));
        rig.tick();
        // 40 and 45 are both in the block from 32 to 63, so the source heard on 40 keeps its
        // levels while the monitor shows 45.
        QVERIFY(rig.feeder.table().findUniverse(40)->sources[0].levelsLive());
        Rig::spinBox(monitor)->setValue(40);
        rig.tick();
        QCOMPARE(Rig::shown(monitor, 1), Levels{ 44 });

        // Universe 0 is Art-Net only: no group is asked for.
        Rig::spinBox(monitor)->setValue(0);
        // The three requests are 40, 45 and 40 again; the change to 0 adds none.
        QCOMPARE(rig.sacn.receiveRequests.size(), 3);
    }

    void sourcesTimeOut_data()
    {
        QTest::addColumn<bool>("artNet");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("Art-Net") << true << 4000;
        QTest::newRow("sACN") << false << 2500;
    }

    void sourcesTimeOut()
    {
        QFETCH(bool, artNet);
        QFETCH(int, timeoutMs);
        Rig rig;
        UIDMXView* monitor = rig.open(2);
        if (artNet)
            rig.artDmx(2, QStringLiteral("10.0.0.2"), { 22 });
        else
            rig.sacnDmx(2, kCidA, 100, { 22 });
        rig.tick();
        QCOMPARE(Rig::shown(monitor, 1), Levels{ 22 });
        // The source was heard at clock 1. The first tick brought the clock to 26 and this one to
        // 1 + timeoutMs, so its age equals the timeout and it still counts.
        rig.tick(timeoutMs - 25);
        QCOMPARE(monitor->artNetSources() + monitor->sacnSources(), 1);
        rig.tick(26);
        QCOMPARE(monitor->artNetSources() + monitor->sacnSources(), 0);
        // The merge table keeps the last levels when its final source goes, so the zero comes from
        // the monitor, which shows no levels without sources.
        QCOMPARE(Rig::shown(monitor, 1), Levels{ 0 });
    }

    void showsTheGeneratorsOwnOutput()
    {
        Rig rig;
        KeltoTest::FakeStreamingArtNet generatorArtNet;
        KeltoTest::FakesACN generatorSacn;
        auto* art = static_cast<KeltoTest::FakeArtNetStream*>(
            generatorArtNet.createStream(QHostAddress::Broadcast, 6454, 3, 33, levels({ 1, 2, 3 })));
        auto* sacn = static_cast<KeltoTest::FakesACNStream*>(
            generatorSacn.createStream(QHostAddress(QStringLiteral("239.255.0.4")), 4, 33, levels({ 4, 5, 6 })));
        rig.published.artNet = art;
        rig.published.sacn = sacn;

        UIDMXView* onArtNet = rig.open(3);
        UIDMXView* onSacn = rig.open(4);
        // The link to the generator's streams is made during a tick, so this one has to come
        // before the streams send.
        rig.tick();
        QVERIFY(rig.published.monitorArtNetLinked && rig.published.monitorSacnLinked);
        for (int i = 0; i < 3; ++i) {
            art->tick();
            sacn->tick();
        }
        rig.tick();
        QCOMPARE(Rig::shown(onArtNet, 3), (Levels{ 1, 2, 3 }));
        QCOMPARE(onArtNet->artNetSources(), 1);
        QCOMPARE(Rig::shown(onSacn, 3), (Levels{ 4, 5, 6 }));
        QCOMPARE(onSacn->sacnSources(), 1);

        const DmxMerge::SourceSlot& artSource = rig.feeder.table().findUniverse(3)->sources[0];
        // The generator's own Art-Net frames are entered under address 0, while its sACN frames
        // carry the stream's CID and the loopback address.
        QCOMPARE(artSource.identity.ipv4, quint32(0));
        const DmxMerge::SourceSlot& sacnSource = rig.feeder.table().findUniverse(4)->sources[0];
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sacnSource.identity.cid.data()), 16), sacn->CID().toRfc4122());
        // The name fills its 64-byte field with zeros at the end, so the expected text is padded
        // to the same length.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sacnSource.identity.name.data()), 64),
                 QByteArray("Veranto KeltoManager 2").leftJustified(64, '\0'));
        QCOMPARE(sacnSource.identity.ipv4, QHostAddress(QStringLiteral("127.0.0.1")).toIPv4Address());
        // Two monitors, one link: each packet entered the table once.
        QCOMPARE(sacnSource.sequence, quint32(2));
    }

    // The monitor holding the link to the generator gives it up when it closes, and another
    // open monitor takes it at its next tick.
    void loopBackPassesToAnotherMonitor()
    {
        Rig rig;
        KeltoTest::FakeStreamingArtNet generatorArtNet;
        auto* art = static_cast<KeltoTest::FakeArtNetStream*>(
            generatorArtNet.createStream(QHostAddress::Broadcast, 6454, 3, 33, levels({ 7 })));
        rig.published.artNet = art;
        UIDMXView* first = rig.open(3);
        rig.tick();
        // Opened while the first monitor still holds the link, and not ticked before that one
        // closes.
        UIDMXView* second = rig.open(3);
        rig.close(first);
        QVERIFY(!rig.published.monitorArtNetLinked);
        // The link is free but not handed over by the close itself; the remaining monitor picks it
        // up in this tick, before the stream sends.
        rig.tick();
        QVERIFY(rig.published.monitorArtNetLinked);
        art->tick();
        rig.tick();
        QCOMPARE(Rig::shown(second, 1), Levels{ 7 });
        rig.close(second);
        QVERIFY(!rig.published.monitorArtNetLinked);
    }

    // All monitors share one feeder: a controller has one DMX listener however many are open.
    void oneFeederForAllMonitors()
    {
        Rig rig;
        UIDMXView* a = rig.open(1);
        UIDMXView* b = rig.open(1);
        QCOMPARE(rig.artNet.dmxListeners(), 1);
        QCOMPARE(rig.sacn.dmxListeners(), 1);
        rig.close(a);
        // Closing one of two monitors must leave the listener in place, as the other still needs
        // it; the last close removes it.
        QCOMPARE(rig.artNet.dmxListeners(), 1);
        rig.close(b);
        QCOMPARE(rig.artNet.dmxListeners(), 0);
        QCOMPARE(rig.sacn.dmxListeners(), 0);
    }

    // Group membership is per requester: the generator's sACN universe does not take the
    // monitor's group away, and closing the generator leaves only its own group.
    void generatorBesideAMonitorOnSacn()
    {
        KeltoTest::FakeNetworkAccess network;
        KeltoManager::sACN::sACN sacn(network, QUuid::createUuid());
        KeltoTest::FakeStreamingArtNet artNet;
        KeltoManager::DMX::DmxOutputBuffer buffer;
        GeneratorStreams published;
        quint64 nowMs = 1;
        DmxMergeFeeder feeder(published, [&nowMs] { return nowMs; });
        // Declared after the feeder and the controllers, so it is destroyed before them.
        UIDMXView monitor(&artNet, &sacn, feeder);
        monitor.show();
        Rig::spinBox(&monitor)->setValue(5);

        auto generator = std::make_unique<KeltoManager::UI::DMXGeneratorWindow>(
            KeltoManager::UI::DMXGeneratorWindow::Outputs{ &artNet, &sacn, nullptr, &buffer, &published });
        generator->findChild<QComboBox*>(QStringLiteral("protField"))->setCurrentIndex(1);
        generator->findChild<QSpinBox*>(QStringLiteral("uniField"))->setValue(7);
        // sACN puts the universe number into the last two bytes of the group address: universe 5
        // is 239.255.0.5.
        const QHostAddress group5(QStringLiteral("239.255.0.5"));
        const QHostAddress group7(QStringLiteral("239.255.0.7"));
        // Joins minus leaves gives the net membership: 1 while the group is held, 0 once each join
        // has been matched by a leave.
        const auto joins = [&network](const QHostAddress& group) {
            int count = 0;
            for (const auto& join : qAsConst(network.joins))
                count += join.first == group;
            for (const auto& leave : qAsConst(network.leaves))
                count -= leave.first == group;
            return count;
        };
        QCOMPARE(joins(group5), 1);
        QCOMPARE(joins(group7), 1);

        KeltoTest::sACNSource source;
        // The packet goes straight into the controller, as if it had arrived on group 5, so
        // parsing and signalling are the real ones.
        sacn.sacn_receive_packet(
            KeltoTest::sACNSource::received(source.dataPacket(5, levels({ 55 })), group5, QHostAddress(QStringLiteral("10.0.0.7"))));
        nowMs += 25;
        monitor.serviceTick();
        monitor.updateDMXChannels();
        QCOMPARE(Rig::shown(&monitor, 1), Levels{ 55 });

        // Cleared so that the next check sees just the leaves caused by destroying the generator.
        network.leaves.clear();
        generator.reset();
        QCOMPARE(network.leaves.size(), 1);
        QCOMPARE(network.leaves.first().first, group7);
        // Had the generator's exit dropped the monitor's group too, this count would be 0.
        QCOMPARE(joins(group5), 1);

        // The monitor moving to universe 0, which sACN does not have, gives its group up too.
        Rig::spinBox(&monitor)->setValue(0);
        QCOMPARE(joins(group5), 0);
    }

    void displayOptions()
    {
        Rig rig;
        // Opened hidden, because the cells are made when the window is shown and the options have
        // to be set before that.
        UIDMXView* early = rig.open(0, false);
        early->findChild<QComboBox*>(QStringLiteral("displayComboBox"))->setCurrentIndex(1);
        early->findChild<QCheckBox*>(QStringLiteral("channelIndexCheckBox"))->setChecked(false);
        // With no cells yet the refresh has nothing to write to and must simply return.
        early->updateDMXChannels(); // before the grid exists
        early->show();
        QCOMPARE(early->channels().size(), 512);
        for (const auto* cell : early->channels()) {
            // Cells made later must take over the mode and the number setting chosen before they
            // existed.
            QCOMPARE(cell->displayMode(), 1);
            QVERIFY(!cell->showsChannelNumber());
        }
        // From here the cells exist, so a change has to reach all 512 of them directly.
        early->findChild<QComboBox*>(QStringLiteral("displayComboBox"))->setCurrentIndex(3);
        early->findChild<QCheckBox*>(QStringLiteral("channelIndexCheckBox"))->setChecked(true);
        for (const auto* cell : early->channels()) {
            QCOMPARE(cell->displayMode(), 3);
            QVERIFY(cell->showsChannelNumber());
        }
        QCOMPARE(early->windowTitle(), QStringLiteral("DMX View"));
        // Stopping the timers in open() leaves their intervals as set: 25 ms for the service, the
        // step that Rig::tick() imitates, and 16 ms for the refresh.
        QCOMPARE(early->tickTimer().interval(), 25);
        QCOMPARE(early->refreshTimer().interval(), 16);
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestUIDMXView)
#include "tst_UIDMXView.moc"
