/*
 * Produces the datagrams of a flood, one per call of next. ArtDmx, Sacn and ZenthraReply packets
 * are built once in the constructor and replayed in a circle, which keeps the cost of a call low.
 * Random leaves that circle empty, and each call then makes either noise or a packet from a
 * template for the target port, which mutated damages while putting the listed identity fields
 * back. The random choices made here draw on one seeded generator, so an added, removed or
 * reordered draw changes the packets that follow.
 */
#include "sim/FloodPackets.h"

#include "common/ArtNetHeader.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ArtNetRdmPorts.h"
#include "sim/RdmSimResponder.h"
#include "sim/ZenthraNodeLayouts.h"
#include "sim/ZenthraSimNode.h"
#include "sim/sACNSource.h"

#include <cstring>

namespace KeltoTest {
namespace {

constexpr quint16 kArtNetPort = ArtNetNodeSim::kPort;
constexpr quint16 kE131Port = 5568;
constexpr quint16 kZenthraPort = 6554;
constexpr quint16 kZenthraEventPort = 5668;

// Where the published layouts put the fields a mutation keeps.
constexpr int kArtNetHead = 12;        // ID, OpCode, ProtVer
// This offset and the next repeat where ArtNetNodeSim::pollReply writes the MAC and
// ArtNetRdmPorts::todData the first UID. They must change together, or mutated would restore the
// wrong bytes.
constexpr int kPollReplyMac = 201;
constexpr int kTodDataUids = 28;
constexpr int kUidSize = 6;
// 2 + 2 + 12 + 2 + 4 bytes, which is why the CID starts at the same offset.
constexpr int kE131Head = 22;          // preamble, postamble, ACN identifier, root flags and vector
constexpr int kE131Cid = 22;
constexpr int kCidSize = 16;
constexpr int kZenthraHead = 12;       // magic, opcode, version
constexpr int kZenthraMac = 12;
constexpr int kMacSize = 6;

constexpr int kSlots = 512;
constexpr int kLayoutKinds = 7;
constexpr int kTypeWithoutLayout = 0x55;
// A MAC none of the simulated node programs use (they count up from 0).
constexpr int kFixedZenthraNode = 0xFFFF;

} // namespace

// The match is exact, including case, and the names must stay the same as those nameOf returns.
std::optional<FloodPackets::Kind> FloodPackets::kindNamed(const QString& name)
{
    if (name == QLatin1String("random"))
        return Kind::Random;
    if (name == QLatin1String("artdmx"))
        return Kind::ArtDmx;
    if (name == QLatin1String("sacn"))
        return Kind::Sacn;
    if (name == QLatin1String("zenthra-reply"))
        return Kind::ZenthraReply;
    return std::nullopt;
}

QString FloodPackets::nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Random:
        return QStringLiteral("random");
    case Kind::ArtDmx:
        return QStringLiteral("artdmx");
    case Kind::Sacn:
        return QStringLiteral("sacn");
    case Kind::ZenthraReply:
        return QStringLiteral("zenthra-reply");
    }
    return QString();
}

QList<quint16> FloodPackets::defaultPorts(Kind kind)
{
    switch (kind) {
    case Kind::Random:
        // The same four ports for which next has templates; on another port Random sends only
        // noise.
        return { kArtNetPort, kE131Port, kZenthraPort, kZenthraEventPort };
    case Kind::ArtDmx:
        return { kArtNetPort };
    case Kind::Sacn:
        return { kE131Port };
    case Kind::ZenthraReply:
        return { kZenthraPort };
    }
    return {};
}

// At least one identity is kept, so the pool is never empty. The universe matters only to ArtDmx
// and Sacn.
FloodPackets::FloodPackets(Kind kind, quint16 port, quint64 seed, int identities, quint16 universe)
    : port(port), identities(qMax(1, identities)), rng(seed)
{
    switch (kind) {
    case Kind::Random:
        // Starts at -1 to include a node without a layout, which makes 8 stored replies in all.
        for (int layoutKind = -1; layoutKind < kLayoutKinds; ++layoutKind) {
            ZenthraSimNode::Options options;
            // Only a placeholder: zenthraTemplate writes a MAC from the pool over it in each
            // packet.
            options.mac = ZenthraSimNode::macOf(0);
            options.layoutKind = layoutKind;
            options.typeCode = layoutKind < 0 ? kTypeWithoutLayout : ZenthraNodeLayouts::typeCodeOf(layoutKind);
            zenthraReplies.append(ZenthraSimNode(options).reply());
        }
        break;
    case Kind::ArtDmx:
        // Sequence 0 means "not sequenced": the frames count 1 to 255.
        for (int frame = 1; frame <= 255; ++frame) {
            QByteArray levels(kSlots, '\0');
            // A ramp that moves up by one per frame and wraps at 256, so each slot changes with
            // each frame: slot 255 is 0 in frame 1 and 1 in frame 2.
            for (int slot = 0; slot < kSlots; ++slot)
                levels[slot] = char(slot + frame);
            cycle.append(ArtNetNodeSim::dmx(universe, levels, quint8(frame)));
        }
        break;
    case Kind::Sacn: {
        sACNSource source;
        // All 256 sequence numbers, so the step from the last packet back to the first is the
        // ordinary wrap from 255 to 0.
        for (int frame = 0; frame < 256; ++frame) {
            QByteArray levels(kSlots, '\0');
            for (int slot = 0; slot < kSlots; ++slot)
                levels[slot] = char(slot + frame);
            source.sequence = quint8(frame);
            cycle.append(source.dataPacket(universe, levels));
        }
        break;
    }
    case Kind::ZenthraReply: {
        ZenthraSimNode::Options options;
        options.mac = ZenthraSimNode::macOf(kFixedZenthraNode);
        cycle.append(ZenthraSimNode(options).reply());
        break;
    }
    }
}

// The size shared by all prepared packets, or 0 if they differ or there are none, as with Random,
// where sizes vary from call to call.
int FloodPackets::uniformSize() const
{
    for (const QByteArray& packet : cycle) {
        if (packet.size() != cycle.first().size())
            return 0;
    }
    return cycle.isEmpty() ? 0 : cycle.first().size();
}

// Gives 0 to bound - 1. A bound of 0 or less gives 0 without drawing a number, so callers may pass
// the size of an empty array.
int FloodPackets::below(int bound) { return bound <= 0 ? 0 : int(rng() % quint64(bound)); }

QByteArray FloodPackets::randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    for (int i = 0; i < size; i += 8) {
        const quint64 word = rng();
        // Eight bytes per draw, the last copy cut to what is left: 13 bytes take one copy of 8 and
        // one of 5. The array starts uninitialized, so the copies have to cover it completely.
        std::memcpy(out + i, &word, size_t(qMin(8, size - i)));
    }
    return bytes;
}

// The identity fills the last two bytes, so more than 65536 identities repeat the same MACs. The
// prefix keeps the Art-Net and Zenthra pools apart. Identity 300 is 0x012C, so with prefix 0x01
// the MAC ends in 01 01 2C.
QByteArray FloodPackets::macOfIdentity(quint8 prefix)
{
    const int identity = below(identities);
    QByteArray mac = QByteArray::fromHex("02464c000000"); // locally administered
    mac[3] = char(prefix);
    mac[4] = char(identity >> 8);
    mac[5] = char(identity);
    return mac;
}

QByteArray FloodPackets::cidOfIdentity()
{
    const int identity = below(identities);
    QByteArray cid(kCidSize, '\0');
    cid[0] = char(0xF1);
    cid[1] = char(0x0D);
    cid[kCidSize - 2] = char(identity >> 8);
    cid[kCidSize - 1] = char(identity);
    return cid;
}

// The or acts as an addition while the identity stays below 0x01000000: identity 5 gives
// 0xF1000005.
QByteArray FloodPackets::uidOfIdentity() { return RdmSimResponder::numberedUid(0xF1000000u | quint32(below(identities))); }

QByteArray FloodPackets::next()
{
    // A filled cycle marks the replayed kinds; the port plays no part for them.
    if (!cycle.isEmpty()) {
        const QByteArray& packet = cycle[nextInCycle];
        nextInCycle = (nextInCycle + 1) % cycle.size();
        return packet;
    }
    const bool templated = port == kArtNetPort || port == kE131Port || port == kZenthraPort || port == kZenthraEventPort;
    // On a port with templates half the packets are plain noise. Half of the noise is 0 to 64
    // bytes long, the other half anything up to kMaxPayload, so short and empty datagrams are
    // common and not a rare accident of the size draw.
    if (!templated || below(2) == 0)
        return randomBytes(below(2) == 0 ? below(65) : below(kMaxPayload + 1));
    if (port == kArtNetPort)
        return mutated(artNetTemplate());
    if (port == kE131Port)
        return mutated(e131Template());
    return mutated(zenthraTemplate());
}

FloodPackets::Template FloodPackets::artNetTemplate()
{
    Template packet;
    packet.headerSize = kArtNetHead;
    switch (below(5)) {
    case 0: {
        ArtNetSimNode node;
        node.address = QHostAddress(0xC6120000u | quint32(below(1 << 16))); // 198.18.x.y
        node.mac = macOfIdentity(0x01);
        // Hex doubles the length, so up to 17 random bytes become 34 characters. That is more than
        // the field holds, and the cut in pollReply gets used as well.
        node.shortName = QString::fromLatin1(randomBytes(below(18)).toHex());
        node.style = quint8(below(4) == 0 ? below(256) : 0);
        node.netSwitch = quint8(below(128));
        node.subSwitch = quint8(below(16));
        node.portTypes.clear();
        node.swOut.clear();
        for (int i = below(5); i > 0; --i) {
            node.portTypes.append(quint8(below(256)));
            node.swOut.append(quint8(below(16)));
        }
        packet.bytes = ArtNetNodeSim::pollReply(node);
        packet.identitySlots = { { kPollReplyMac, kMacSize } };
        break;
    }
    case 1: {
        QVector<QByteArray> uids;
        // 1 to 200 UIDs always fit one block, so taking the first block below loses none. The same
        // UID may occur more than once.
        for (int i = below(ArtNetRdmPorts::kUidsPerTodData) + 1; i > 0; --i)
            uids.append(uidOfIdentity());
        packet.bytes = ArtNetRdmPorts::todData(quint8(below(5)), quint16(below(1 << 15)), uids).first();
        for (int i = 0; i < uids.size(); ++i)
            packet.identitySlots.append({ kTodDataUids + i * kUidSize, kUidSize });
        break;
    }
    case 2: {
        // The parameter data runs from 0 to 231 bytes, the most an RDM message can carry.
        const QByteArray message = RdmSimResponder::responseMessage(
            randomBytes(kUidSize), uidOfIdentity(), quint8(below(256)), quint8(below(5)), quint8(below(256)),
            quint8(below(2) == 0 ? 0x21 : below(256)), quint16(below(1 << 16)), randomBytes(below(232)));
        packet.bytes = ArtNetRdmPorts::artRdm(quint16(below(1 << 15)), message);
        break;
    }
    case 3:
        packet.bytes = artNetHeader(ArtNetOp::Poll, 14);
        break;
    default:
        packet.bytes = ArtNetNodeSim::dmx(quint16(below(1 << 15)), randomBytes(below(kSlots + 1)), quint8(below(256)));
        break;
    }
    return packet;
}

FloodPackets::Template FloodPackets::e131Template()
{
    sACNSource source(cidOfIdentity(), randomBytes(below(64)));
    source.priority = quint8(below(256));
    source.sequence = quint8(below(256));
    // A quarter of the packets draw any byte here, the others keep 0; the start code below works
    // the same way.
    source.options = quint8(below(4) == 0 ? below(256) : 0);
    source.startCode = quint8(below(4) == 0 ? below(256) : 0);
    Template packet;
    packet.headerSize = kE131Head;
    // Set before the packet kind is chosen, because data and discovery packets both carry the CID
    // in the root layer.
    packet.identitySlots = { { kE131Cid, kCidSize } };
    if (below(4) == 0) {
        QVector<quint16> universes;
        for (int i = below(513); i > 0; --i)
            universes.append(quint16(below(1 << 16)));
        packet.bytes = source.discoveryPacket(universes, quint8(below(4)), quint8(below(4)));
    } else {
        // Seven in eight take a universe from 1 to 63999, the range E1.31 allows for data; the
        // rest take any 16 bit number, 0 included.
        const quint16 universe = quint16(below(8) == 0 ? below(1 << 16) : 1 + below(63999));
        packet.bytes = source.dataPacket(universe, randomBytes(below(kSlots + 1)));
    }
    return packet;
}

FloodPackets::Template FloodPackets::zenthraTemplate()
{
    Template packet;
    // Works on a copy, so the stored reply stays whole for later calls.
    packet.bytes = zenthraReplies[below(zenthraReplies.size())];
    packet.bytes.replace(kZenthraMac, kMacSize, macOfIdentity(0x02));
    packet.headerSize = kZenthraHead;
    packet.identitySlots = { { kZenthraMac, kMacSize } };
    return packet;
}

QByteArray FloodPackets::mutated(Template packet)
{
    QByteArray& bytes = packet.bytes;
    QVector<QByteArray> identity;
    // Saved before the mutation, which changes the same bytes in place.
    for (const auto& slot : qAsConst(packet.identitySlots))
        identity.append(bytes.mid(slot.first, slot.second));

    switch (below(5)) {
    case 0: // valid as it stands
        break;
    case 1: // the head kept, the rest random
        if (bytes.size() > packet.headerSize)
            bytes.replace(packet.headerSize, bytes.size() - packet.headerSize, randomBytes(bytes.size() - packet.headerSize));
        break;
    case 2: // a few bytes anywhere, the head included
        // 1 to 8 writes. Two may hit the same byte, and a write may repeat the old value, so fewer
        // bytes can end up different.
        for (int flips = below(8) + 1; flips > 0 && !bytes.isEmpty(); --flips)
            bytes[below(bytes.size())] = char(rng());
        break;
    case 3:
        // Keeps 0 to size - 1 bytes, so a packet that had any loses at least one.
        bytes.truncate(below(bytes.size()));
        break;
    default:
        // Grows by at most 256 bytes and not beyond kMaxPayload. With no room left the bound is 1
        // or less, and below then gives 0.
        bytes += randomBytes(below(qMin(256, kMaxPayload - bytes.size()) + 1));
        break;
    }

    // The sender stays one of the pool, whatever the mutation did to it.
    for (int i = 0; i < packet.identitySlots.size(); ++i) {
        const auto& slot = packet.identitySlots[i];
        // A field that was cut off, even in part, is left alone, since writing it back would
        // lengthen the packet again. The MAC of a poll reply returns only if at least 207 bytes
        // remain.
        if (slot.first + slot.second <= bytes.size())
            bytes.replace(slot.first, slot.second, identity[i]);
    }
    return bytes.left(kMaxPayload);
}

} // namespace KeltoTest
