/*
 * Checks what the controller does with received datagrams and with requests for universes, without
 * real sockets. Every test gets a new controller on a new FakeNetworkAccess, which records opened
 * ports, joins and leaves. Packets from a simulated source, often with one field overwritten,
 * mostly go straight into sacn_receive_packet, and two signal spies show what came out as DMX or
 * as new discovery entries. Time is driven by hand through ageUniverses, so countdowns are exact.
 * In the table-driven tests a _data function lists the rows and the test of the same name runs
 * once per row.
 */
#include "Logging/Logging.h"
#include "common/FakeNetworkAccess.h"
#include "common/LogCapture.h"
#include "sACN/sACN.h"
#include "sim/sACNSource.h"

#include <QSignalSpy>
#include <QMap>
#include <QtTest>

#include <memory>

using KeltoManager::sACN::sACN;
using KeltoManager::sACN::sACNActiveUnis;
using KeltoManager::sACN::Universes;
using KeltoTest::sACNSource;

// QSignalSpy keeps signal arguments as QVariants, so the types carried by the two watched signals
// must be known to the meta-type system. initTestCase registers them before the first spy is made.
Q_DECLARE_METATYPE(QHostAddress)
Q_DECLARE_METATYPE(KeltoManager::sACN::Universes*)
Q_DECLARE_METATYPE(QList<KeltoManager::sACN::sACNActiveUnis*>)

namespace {

const QHostAddress kPeer(QStringLiteral("198.18.0.2"));
// init() enters this as a local address, so packets sent from it count as the program's own
// output.
const QHostAddress kOwnAddress(QStringLiteral("198.18.0.1"));
const QHostAddress kDiscoveryGroup(QStringLiteral("239.255.250.214"));

QHostAddress group(int universe) { return QHostAddress(0xEFFF0000u | quint32(universe)); }

// Overwrites one big-endian 16-bit field of a packet.
QByteArray with16(QByteArray packet, int offset, quint16 value)
{
    // The packet came in by value, so the caller's copy stays as it was and one example can feed
    // many rows.
    packet[offset] = char(value >> 8);
    packet[offset + 1] = char(value);
    return packet;
}

QByteArray with8(QByteArray packet, int offset, quint8 value)
{
    packet[offset] = char(value);
    return packet;
}

// Twelve fixed bytes and n as eight hex digits make a 16-byte CID: n = 10 ends in 00 00 00 0a.
// Different n stand for different sources.
QByteArray cidNumber(int n) { return QByteArray(12, '\x42') + QByteArray::fromHex(QByteArray::number(n, 16).rightJustified(8, '0')); }

} // namespace

class TestsACNReceiver : public QObject {
    Q_OBJECT

    std::unique_ptr<KeltoTest::FakeNetworkAccess> network;
    std::unique_ptr<sACN> controller;
    std::unique_ptr<QSignalSpy> dmxSpy;
    std::unique_ptr<QSignalSpy> activeSpy;

    // The destination defaults to universe 1's group whatever universe the packet names. Discovery
    // packets need kDiscoveryGroup, as they are not taken from a universe group.
    void receive(const QByteArray& packet, const QHostAddress& destination = group(1), const QHostAddress& sender = kPeer)
    {
        controller->sacn_receive_packet(sACNSource::received(packet, destination, sender));
    }

    // Does by hand what the ageing timer does: ten ticks take a fresh entry from 10 to 0, one more
    // removes it.
    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            controller->ageUniverses();
    }

    // "universe:countdown" per entry of the source with that CID.
    QStringList entriesOf(const QByteArray& cid) const
    {
        for (const sACNActiveUnis* source : controller->activeSources()) {
            if (source->CID != cid)
                continue;
            QStringList out;
            for (const Universes* entry : source->universes)
                out.append(QStringLiteral("%1:%2").arg(entry->universe).arg(entry->countdown));
            return out;
        }
        // Tells an unknown source from a known one whose entries have all aged out, which gives an
        // empty list.
        return { QStringLiteral("no source") };
    }

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        qRegisterMetaType<QHostAddress>();
        qRegisterMetaType<KeltoManager::sACN::Universes*>();
        qRegisterMetaType<QList<KeltoManager::sACN::sACNActiveUnis*>>();
    }

    void init()
    {
        network = std::make_unique<KeltoTest::FakeNetworkAccess>();
        network->localAddresses.insert(kOwnAddress.toString());
        // The constructor already opens the port and joins the discovery group, so tests that
        // count joins clear the recorded ones first.
        controller = std::make_unique<sACN>(*network, QUuid::createUuid());
        dmxSpy = std::make_unique<QSignalSpy>(controller.get(), &sACN::sACNDmxData);
        activeSpy = std::make_unique<QSignalSpy>(controller.get(), &sACN::sACNActiveUni);
    }

    void cleanup()
    {
        // The spies go before the controller they watch, and the controller before the network it
        // was given by reference.
        dmxSpy.reset();
        activeSpy.reset();
        controller.reset();
        network.reset();
    }

    void startOpensThePortAndJoinsDiscovery()
    {
        QCOMPARE(network->openedPorts, QList<quint16>{ 5568 });
        QCOMPARE(network->joins.size(), 1);
        QCOMPARE(network->joins.first().first, kDiscoveryGroup);
        QCOMPARE(network->joins.first().second, quint16(5568));
        QVERIFY(network->leaves.isEmpty());
    }

    void arrivesThroughTheNotifier()
    {
        sACNSource source;
        // Shows that the controller is connected to the notifier, which the tests calling
        // sacn_receive_packet themselves do not. The count is read right after the emit with no
        // event loop in between, so delivery has to be direct.
        emit network->notifier.ReceivedPacket(sACNSource::received(source.dataPacket(3, 512, 0x80), group(3)));
        QCOMPARE(dmxSpy->count(), 1);
    }

    void dataPackets_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QHostAddress>("sender");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<int>("universe");
        QTest::addColumn<int>("dmxSize");

        sACNSource source;
        source.priority = 150;
        source.sequence = 77;
        QByteArray levels(512, '\0');
        // Neighbouring slots get different values, so a frame shifted by one byte would not
        // compare equal.
        for (int i = 0; i < levels.size(); ++i)
            levels[i] = char(i * 7);
        const QByteArray example = source.dataPacket(258, levels);
        QTest::newRow("universe 258, 512 levels") << example << kPeer << 5568 << true << 258 << 513;
        QTest::newRow("short frame of 24 levels") << source.dataPacket(258, 24, 0x11) << kPeer << 5568 << true << 258 << 25;
        // The smallest data packet taken: 125 bytes of header and the start code, 126 in all.
        QTest::newRow("no levels, start code only") << source.dataPacket(258, 0, 0) << kPeer << 5568 << true << 258 << 1;
        QTest::newRow("first universe") << source.dataPacket(1, 2, 0) << kPeer << 5568 << true << 1 << 3;
        QTest::newRow("last universe") << source.dataPacket(63999, 2, 0) << kPeer << 5568 << true << 63999 << 3;
        QTest::newRow("preview and stream-terminated still data")
            << with8(example, 112, 0xC0) << kPeer << 5568 << true << 258 << 513;
        // 0x72 becomes 0x02: the upper four bits change, but the length in the lower twelve stays
        // 0x20B, 523.
        QTest::newRow("flags nibble not checked") << with8(example, 115, 0x02) << kPeer << 5568 << true << 258 << 513;

        // The lengths in these three rows agree, so only the universe can cause the refusal.
        QTest::newRow("universe 0") << source.dataPacket(0, 8, 0) << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("universe 64000") << source.dataPacket(64000, 8, 0) << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("universe 65535") << source.dataPacket(65535, 8, 0) << kPeer << 5568 << false << 0 << 0;
        // An early draft's discovery layout: the data header with the discovery universe 64214,
        // a universe list after it.
        QTest::newRow("draft-layout discovery") << source.dataPacket(64214, QByteArray::fromHex("000100020003000400050006"))
                                                << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("root vector 3") << with16(example, 20, 0x0003) << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("root vector 8 (discovery) to a universe group")
            << with16(example, 20, 0x0008) << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("framing vector 1") << with16(example, 42, 0x0001) << kPeer << 5568 << false << 0 << 0;
        // The framing vector is four bytes from offset 40. A 1 in the upper half leaves the lower
        // half at 2, so a check of the low 16 bits alone would let this packet through.
        QTest::newRow("framing vector 0x00010002") << with16(example, 40, 0x0001) << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("DMP vector 1") << with8(example, 117, 0x01) << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("address and data type 0xA2") << with8(example, 118, 0xA2) << kPeer << 5568 << false << 0 << 0;
        // The low 12 bits of a length count from the field itself to the end of the packet. In the
        // 638-byte example the field at 16 holds 622 (0x26E), the one at 38 holds 600 (0x258) and
        // the one at 115 holds 523 (0x20B).
        QTest::newRow("root length one short") << with16(example, 16, 0x726D) << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("root length one long") << with16(example, 16, 0x726F) << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("framing length one short") << with16(example, 38, 0x7257) << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("DMP length one long") << with16(example, 115, 0x720C) << kPeer << 5568 << false << 0 << 0;
        // The right count is 0x0201, 513: the start code plus 512 levels.
        QTest::newRow("property value count one short") << with16(example, 123, 0x0200) << kPeer << 5568 << false << 0 << 0;
        // Here the length fields agree with one another but not with the size of the datagram.
        QTest::newRow("trailing byte beyond the PDUs") << example + QByteArray(1, '\x55') << kPeer << 5568 << false << 0 << 0;
        // The lengths fit the 513 levels, so the refusal comes from the limit of 512 and not from
        // a mismatch.
        QByteArray tooMany = source.dataPacket(258, QByteArray(513, '\x01'));
        QTest::newRow("513 slots, lengths agreeing") << tooMany << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("bad identifier") << with8(example, 8, 'X') << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("identifier without its NUL bytes") << with8(example, 15, ' ') << kPeer << 5568 << false << 0 << 0;
        QTest::newRow("from an own address") << example << kOwnAddress << 5568 << false << 0 << 0;
        QTest::newRow("to another port") << example << kPeer << 6454 << false << 0 << 0;
    }

    void dataPackets()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QHostAddress, sender);
        QFETCH(int, port);
        QFETCH(bool, emitted);
        QFETCH(int, universe);
        QFETCH(int, dmxSize);

        controller->setReceiveUniverse(this, 5); // every universe is handed on, the watched one or not
        // Every row goes to universe 258's group, even those naming another universe, so the
        // universe handed on has to come from the packet and not from the address.
        controller->sacn_receive_packet(sACNSource::received(packet, group(258), sender, quint16(port)));
        QCOMPARE(dmxSpy->count(), emitted ? 1 : 0);
        if (!emitted)
            return;
        const QList<QVariant> args = dmxSpy->first();
        const QByteArray dmx = args[0].toByteArray();
        QCOMPARE(dmx.size(), dmxSize);
        // The start code at offset 125 is part of what is handed on, which is why 512 levels come
        // out as 513 bytes.
        QCOMPARE(dmx, packet.mid(125, dmxSize));
        QCOMPARE(int(args[1].value<ushort>()), universe);
        QCOMPARE(args[2].toByteArray(), sACNSource::defaultCid());
        // The name is the full 64-byte field with its NUL padding, not cut at the first NUL.
        QCOMPARE(args[3].toByteArray(), QByteArray("Simulated Source").leftJustified(64, '\0'));
        QCOMPARE(int(args[4].value<uchar>()), 77);
        QCOMPARE(int(args[5].value<uchar>()), 150);
        QCOMPARE(args[6].value<QHostAddress>(), sender);
    }

    void dataPacketStartCodeIsByteZero()
    {
        sACNSource source;
        // Start codes other than 0 are handed on too, so a listener has to look at byte 0 before
        // it treats the rest as levels.
        source.startCode = 0xCC;
        receive(source.dataPacket(1, 3, 0x01));
        QCOMPARE(dmxSpy->count(), 1);
        QCOMPARE(dmxSpy->first()[0].toByteArray(), QByteArray::fromHex("cc010101"));
    }

    // A data packet cut anywhere no longer agrees with its lengths and is never taken;
    // discovery is taken once it reaches its universe list.
    void everyTruncatedLength()
    {
        sACNSource source;
        const QByteArray data = source.dataPacket(9, QByteArray::fromHex("0a0b0c0d05"));
        QCOMPARE(data.size(), 131);
        for (int length = 0; length <= 131; ++length) {
            dmxSpy->clear();
            receive(data.left(length));
            QCOMPARE(dmxSpy->count(), length == 131 ? 1 : 0);

            const int sourcesBefore = controller->activeSources().size();
            // A new CID for each length makes every accepted packet a new source, so the source
            // count shows whether this one was taken.
            source.cid = cidNumber(length);
            receive(source.discoveryPacket({ 1, 2, 3, 4, 5 }).left(length), kDiscoveryGroup);
            // From 120 bytes on the source is listed, even without a complete universe: 121 bytes
            // give (121 - 120) / 2 = 0 entries, 124 give 2. The whole packet has 130 bytes, so
            // length 131 cuts nothing and the result stays at 5.
            QCOMPARE(controller->activeSources().size(), sourcesBefore + (length >= 120 ? 1 : 0));
            if (length >= 120)
                QCOMPARE(controller->activeSources().last()->universes.size(), qMin(5, (length - 120) / 2));
        }
        // The spy was last cleared for length 131, so this is the uncut packet: start code 0, then
        // the five levels.
        QCOMPARE(dmxSpy->first()[0].toByteArray(), QByteArray::fromHex("000a0b0c0d05"));
    }

    // The ageing tick runs only while entries are listed.
    void discoveryCreatesEntriesThatAgeOut()
    {
        // Looked up by object name, so renaming the timer in the controller breaks this test. The
        // test never waits on the event loop, so the countdown moves only through tick().
        auto* ageing = controller->findChild<QTimer*>(QStringLiteral("ageingTimer"));
        QVERIFY(ageing);
        QVERIFY(!ageing->isActive());
        QCOMPARE(ageing->interval(), 100);
        sACNSource source;
        receive(source.discoveryPacket({ 1, 2 }), kDiscoveryGroup);
        QVERIFY(ageing->isActive());

        QCOMPARE(controller->activeSources().size(), 1);
        QCOMPARE(entriesOf(source.cid), (QStringList{ "1:10", "2:10" }));
        QCOMPARE(activeSpy->count(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto sources = activeSpy->at(i)[0].value<QList<sACNActiveUnis*>>();
            // The spy recorded a bare pointer, so the entry is read here, before the ticks below
            // take it off the list.
            const auto* entry = activeSpy->at(i)[1].value<Universes*>();
            QCOMPARE(sources, controller->activeSources());
            QCOMPARE(int(entry->universe), i + 1);
            QCOMPARE(int(entry->removed), 0);
        }

        tick(10);
        // An entry at 0 is still listed and the next tick removes it, so it lasts 11 ticks, about
        // 1.1 s at 100 ms.
        QCOMPARE(entriesOf(source.cid), (QStringList{ "1:0", "2:0" }));
        QVERIFY(ageing->isActive());
        tick(1);
        QCOMPARE(entriesOf(source.cid), QStringList());
        QCOMPARE(controller->activeSources().size(), 1); // the source itself stays
        QVERIFY(!ageing->isActive());

        // Announced again, they are new entries.
        receive(source.discoveryPacket({ 2, 1 }), kDiscoveryGroup);
        // The new entries follow the order of the announcement, not the order of the numbers.
        QCOMPARE(entriesOf(source.cid), (QStringList{ "2:10", "1:10" }));
        QCOMPARE(activeSpy->count(), 4);
        QVERIFY(ageing->isActive());
    }

    void repeatedAnnouncementRefreshesItsEntry()
    {
        sACNSource source;
        receive(source.discoveryPacket({ 7, 8 }), kDiscoveryGroup);
        tick(6);
        // 8 is refreshed in place, 9 is added once although it is listed twice, and 7, not named,
        // keeps its 4. The signal count rises only from 2 to 3, since a refresh emits nothing.
        receive(source.discoveryPacket({ 8, 9, 9 }), kDiscoveryGroup);
        QCOMPARE(entriesOf(source.cid), (QStringList{ "7:4", "8:10", "9:10" }));
        QCOMPARE(activeSpy->count(), 3);

        // 7 goes from 4 to 0 in four ticks and is removed by the fifth.
        tick(5);
        QCOMPARE(entriesOf(source.cid), (QStringList{ "8:5", "9:5" }));

        // The same universe from another source is an entry of that source.
        sACNSource other(cidNumber(2));
        receive(other.discoveryPacket({ 8 }), kDiscoveryGroup);
        QCOMPARE(entriesOf(other.cid), QStringList{ "8:10" });
        QCOMPARE(controller->activeSources().size(), 2);
    }

    void discoveryLengthField_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("lengthField");
        QTest::addColumn<int>("entries");

        // The low 12 bits of the field cover 8 bytes ahead of the list and 2 per universe: 0x700E
        // is 14, and (14 - 8) / 2 = 3.
        QTest::newRow("as sent") << 3 << 0x700E << 3;
        // The field claims 4095 bytes, but no more is read than the datagram holds, here two
        // universes.
        QTest::newRow("larger than the datagram") << 2 << 0x7FFF << 2;
        QTest::newRow("smaller than listed") << 4 << 0x700C << 2;
        QTest::newRow("exactly 8, nothing listed") << 3 << 0x7008 << 0;
        // Taking 8 from 5 would go below zero; such a length counts as an empty list, and the
        // source is still created.
        QTest::newRow("below 8") << 3 << 0x7005 << 0;
        QTest::newRow("zero") << 3 << 0x0000 << 0;
        // (13 - 8) / 2 rounds down to 2, so half an entry is never read.
        QTest::newRow("odd") << 3 << 0x700D << 2;
        QTest::newRow("flags ignored") << 3 << 0x000E << 3;
        // All 600 universes are in the datagram, so the 512 comes from the cap and not from the
        // data running out.
        QTest::newRow("capped at 512") << 600 << 0x7FFF << 512;
    }

    void discoveryLengthField()
    {
        QFETCH(int, listed);
        QFETCH(int, lengthField);
        QFETCH(int, entries);
        sACNSource source;
        receive(with16(source.discoveryPacket(sACNSource::universes(1, listed)), 112, quint16(lengthField)), kDiscoveryGroup);
        QCOMPARE(controller->activeSources().size(), 1);
        QCOMPARE(controller->activeSources().first()->universes.size(), entries);
        QCOMPARE(activeSpy->count(), entries);
    }

    // One line per datagram would let a flood of discovery packets fill the log.
    void discoveryLineIsRateLimited()
    {
        KeltoTest::LogCapture log("sACN");
        sACNSource source;
        for (int i = 0; i < 100; ++i) {
            source.cid = cidNumber(i);
            receive(source.discoveryPacket({ 1 }), kDiscoveryGroup);
        }
        QCOMPARE(controller->activeSources().size(), 100);
        // All 100 packets were processed, as the source count shows; only the log line is held
        // back. Comparing the complete list also rules out any other captured line.
        QCOMPARE(log.lines(), QStringList{ "debug: TRANSMIT UNIVERSES:" });
    }

    void discoveryOddDatagramSize()
    {
        sACNSource source;
        // The length field still says 12, enough for two universes, so the extra byte belongs to
        // no entry.
        receive(source.discoveryPacket({ 1, 2 }) + QByteArray(1, '\x03'), kDiscoveryGroup);
        QCOMPARE(entriesOf(source.cid), (QStringList{ "1:10", "2:10" }));
    }

    void discoveryNotTaken_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QHostAddress>("destination");

        sACNSource source;
        const QByteArray packet = source.discoveryPacket({ 1, 2 });
        // In the first two rows the packet is intact and only the destination is wrong.
        QTest::newRow("to a unicast address") << packet << kOwnAddress;
        QTest::newRow("to a universe group") << packet << group(1);
        QTest::newRow("framing vector 1") << with16(packet, 42, 0x0001) << kDiscoveryGroup;
        QTest::newRow("framing vector 4") << with16(packet, 42, 0x0004) << kDiscoveryGroup;
        QTest::newRow("root vector 4 at discovery size") << with16(packet, 20, 0x0004) << kDiscoveryGroup;
        QTest::newRow("discovery vector 2") << with16(packet, 116, 0x0002) << kDiscoveryGroup;
        // The upper half of a four-byte vector, as in the data rows: the low 16 bits alone would
        // still look right.
        QTest::newRow("discovery vector 0x00010001") << with16(packet, 114, 0x0001) << kDiscoveryGroup;
    }

    void discoveryNotTaken()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QHostAddress, destination);
        receive(packet, destination);
        QVERIFY(controller->activeSources().isEmpty());
        QCOMPARE(activeSpy->count(), 0);
        // A refused discovery packet must not come out as DMX either, which matters for the row
        // carrying the root vector of data packets.
        QCOMPARE(dmxSpy->count(), 0);
    }

    void discoveryFromAnOwnAddressIsDropped()
    {
        sACNSource source;
        receive(source.discoveryPacket({ 1 }), kDiscoveryGroup, kOwnAddress);
        QVERIFY(controller->activeSources().isEmpty());
    }

    void sourcesAreCapped()
    {
        KeltoTest::LogCapture log("sACN");
        sACNSource source;
        // The last five CIDs are beyond the cap. They are neither listed nor signalled, and a
        // single warning covers them all.
        for (int i = 0; i < sACN::kMaxSources + 5; ++i) {
            source.cid = cidNumber(i);
            receive(source.discoveryPacket({ 1 }), kDiscoveryGroup);
        }
        QCOMPARE(controller->activeSources().size(), sACN::kMaxSources);
        QCOMPARE(activeSpy->count(), sACN::kMaxSources);
        QCOMPARE(log.messages(spdlog::level::warn).filter(QStringLiteral("further sources are ignored")).size(), 1);

        // Known sources are still refreshed and may announce more.
        tick(3);
        // CID 0 was the first one listed. After three ticks its entry stands at 7, and the full
        // source list stops neither the refresh to 10 nor the new entry for universe 2.
        source.cid = cidNumber(0);
        receive(source.discoveryPacket({ 1, 2 }), kDiscoveryGroup);
        QCOMPARE(entriesOf(source.cid), (QStringList{ "1:10", "2:10" }));
    }

    void receiveUniverseLeavesThenJoins()
    {
        network->joins.clear();
        controller->setReceiveUniverse(this, 5);
        // Asking for the same universe again causes neither a join nor a leave.
        controller->setReceiveUniverse(this, 5);
        QCOMPARE(network->joins.size(), 1);
        QCOMPARE(network->joins.last().first, group(5));
        QVERIFY(network->leaves.isEmpty());

        controller->setReceiveUniverse(this, 6);
        QCOMPARE(network->leaves.size(), 1);
        QCOMPARE(network->leaves.last().first, group(5));
        QCOMPARE(network->leaves.last().second, quint16(5568));
        QCOMPARE(network->joins.size(), 2);
        QCOMPARE(network->joins.last().first, group(6));

        controller->setReceiveUniverse(this, 258);
        QCOMPARE(network->joins.last().first, QHostAddress(QStringLiteral("239.255.1.2")));
        // 63999 is 0xF9FF, so its group ends in 249.255. The leave recorded with it is that of
        // universe 258.
        controller->setReceiveUniverse(this, 63999);
        QCOMPARE(network->joins.last().first, QHostAddress(QStringLiteral("239.255.249.255")));
        QCOMPARE(network->leaves.last().first, QHostAddress(QStringLiteral("239.255.1.2")));
    }

    // Steps of requesters A, B, ...: "A5" A asks for universe 5, "-A" A gives its universe
    // up, "~A" A is destroyed. The groups joined at the end, and how often each was joined.
    void membershipPerRequester_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("joined");
        QTest::addColumn<int>("joins");
        QTest::newRow("two requesters on one universe join once") << QStringList{ "A5", "B5" } << QList<int>{ 5 } << 1;
        QTest::newRow("one gives up, the other keeps it") << QStringList{ "A5", "B5", "-A" } << QList<int>{ 5 } << 1;
        QTest::newRow("the last to give up leaves") << QStringList{ "A5", "B5", "-A", "-B" } << QList<int>{} << 1;
        // A's move from 5 to 6 leaves group 5, which only A held. The joins are 5, 7 and 6, hence
        // 3.
        QTest::newRow("moving on leaves a group no one else holds") << QStringList{ "A5", "B7", "A6" } << QList<int>{ 6, 7 } << 3;
        QTest::newRow("moving on keeps a group another holds") << QStringList{ "A5", "B5", "A6" } << QList<int>{ 5, 6 } << 2;
        QTest::newRow("asking again for the same is nothing") << QStringList{ "A5", "A5", "B5", "B5" } << QList<int>{ 5 } << 1;
        QTest::newRow("a destroyed requester gives up its universe") << QStringList{ "A5", "B7", "~B" } << QList<int>{ 5 } << 2;
        QTest::newRow("a refused universe keeps the requester's own") << QStringList{ "A5", "A0", "A64214" } << QList<int>{ 5 }
                                                                       << 1;
        QTest::newRow("giving up what was never asked for is nothing") << QStringList{ "-A", "A9", "-B" } << QList<int>{ 9 } << 1;
        QTest::newRow("a generator on 7 beside a monitor on 5, then closed")
            << QStringList{ "M5", "G7", "~G" } << QList<int>{ 5 } << 2;
        // A5 and B6 join two groups. A6 leaves 5 and finds 6 already joined, A5 joins 5 again as
        // the third join, -B leaves 6, and B5 finds 5 already joined.
        QTest::newRow("back and forth") << QStringList{ "A5", "B6", "A6", "A5", "-B", "B5" } << QList<int>{ 5 } << 3;
    }

    void membershipPerRequester()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, joined);
        QFETCH(int, joins);
        QMap<QChar, QObject*> requesters;
        // A requester is made when a step first names it, so "-A" as the first step passes an
        // object the controller has never seen.
        const auto requester = [&requesters](QChar name) {
            if (!requesters.contains(name))
                requesters.insert(name, new QObject);
            return requesters.value(name);
        };
        KeltoTest::LogCapture log("sACN");
        // Drops the constructor's discovery join, which would otherwise be counted as universe
        // 64214.
        network->joins.clear();
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1Char('-'))) {
                controller->releaseReceiveUniverse(requester(step[1]));
            } else if (step.startsWith(QLatin1Char('~'))) {
                // take() removes the pointer from the map before the object is deleted, so
                // qDeleteAll at the end does not delete it twice.
                delete requesters.take(step[1]);
            } else {
                controller->setReceiveUniverse(requester(step[0]), ushort(step.mid(1).toUInt()));
            }
        }
        // Each join adds 1 and each leave takes 1 away, keyed by the low 16 bits of the address,
        // which are the universe. A final 2 would be a group joined twice, a negative value one
        // left without a join.
        QMap<int, int> membership;
        for (const auto& join : qAsConst(network->joins))
            ++membership[int(quint16(join.first.toIPv4Address()))];
        for (const auto& leave : qAsConst(network->leaves))
            --membership[int(quint16(leave.first.toIPv4Address()))];
        QList<int> stillJoined;
        // QMap iterates in ascending key order, so the expected lists have to be written in
        // ascending order too.
        for (auto it = membership.cbegin(); it != membership.cend(); ++it) {
            QVERIFY2(it.value() == 0 || it.value() == 1, qPrintable(QStringLiteral("group of %1: %2").arg(it.key()).arg(it.value())));
            if (it.value() == 1)
                stillJoined.append(it.key());
        }
        QCOMPARE(stillJoined, joined);
        QCOMPARE(network->joins.size(), joins);
        for (const auto& join : qAsConst(network->joins))
            QCOMPARE(join.second, quint16(5568));
        // Deleting a requester gives up its universe and can cause further leaves, so this waits
        // until the recorded calls have been compared.
        qDeleteAll(requesters);
    }

    void reservedUniversesAreRefused_data()
    {
        QTest::addColumn<int>("universe");
        QTest::newRow("0") << 0;
        QTest::newRow("64000") << 64000;
        // Accepting 64214 would tie the discovery membership to this requester, and its next move
        // would leave the group.
        QTest::newRow("64214, the discovery group's") << 64214;
        QTest::newRow("65535") << 65535;
    }

    void reservedUniversesAreRefused()
    {
        QFETCH(int, universe);
        KeltoTest::LogCapture log("sACN");
        // A valid universe is held first, so that a refused request that wrongly gave it up would
        // show as a leave.
        controller->setReceiveUniverse(this, 7);
        network->joins.clear();
        controller->setReceiveUniverse(this, ushort(universe));
        QVERIFY(network->joins.isEmpty());
        QVERIFY(network->leaves.isEmpty()); // the watched group and discovery both stay
        QCOMPARE(log.messages(spdlog::level::warn).filter(QStringLiteral("Not receiving universe %1").arg(universe)).size(), 1);
        // Moving on to 8 leaves 7's group, which shows that the refused request did not replace 7
        // as this requester's universe.
        controller->setReceiveUniverse(this, 8);
        QCOMPARE(network->leaves.size(), 1);
        QCOMPARE(network->leaves.first().first, group(7));
    }
};

QTEST_GUILESS_MAIN(TestsACNReceiver)
#include "tst_sACNReceiver.moc"
