/*
 * Checks and decodes E1.31 data and universe discovery datagrams, builds data packets, and maps
 * universes to multicast addresses and back. Each parser tests the size first, then the vectors,
 * and copies fields out only once its checks pass, so a caller gets either a filled struct or
 * nullopt. The builder mirrors the data parser: both work from the same offsets, so a change of
 * layout has to suit both.
 */
#include "sACN/E131Packet.h"

#include "Wire/ByteReader.h"
#include "Wire/ByteWriter.h"

namespace KeltoManager::sACN::E131 {

using Wire::ByteReader;
using Wire::ByteWriter;

namespace {

// The identifier and root vector every packet starts with.
bool hasRoot(const ByteReader& reader, quint32 rootVector)
{
    return reader.matches(Offset::kPacketIdentifier, packetIdentifier()) && reader.u32be(Offset::kRootVector) == rootVector;
}

// A PDU's length counts from its flags-and-length field to its end.
bool reachesEnd(const ByteReader& reader, int flagsAndLengthOffset)
{
    // In a full frame of 638 bytes the root field sits at offset 16, so its masked value must be
    // 622 (0x26E, sent as 0x726E).
    return (reader.u16be(flagsAndLengthOffset) & kLengthMask) == reader.size() - flagsAndLengthOffset;
}

} // namespace

QByteArray packetIdentifier()
{
    // The explicit length keeps the three NULs; made from the bare literal, the array would end
    // after "ASC-E1.17".
    static const QByteArray identifier("ASC-E1.17\0\0\0", 12);
    return identifier;
}

bool isValidUniverse(int universe) { return universe >= kFirstUniverse && universe <= kLastUniverse; }

// Universe 258 is 0x0102 and gives 239.255.1.2.
QHostAddress universeGroup(ushort universe) { return QHostAddress(0xEFFF0000u | universe); }

QHostAddress discoveryGroup() { return QHostAddress(kDiscoveryGroup); }

bool isDiscoveryGroup(const QHostAddress& address)
{
    bool isIPv4 = false;
    const quint32 value = address.toIPv4Address(&isIPv4);
    return isIPv4 && value == kDiscoveryGroup;
}

// An address with no IPv4 form converts to 0, which is not a valid universe.
quint16 universeOfDestination(const QHostAddress& address) { return quint16(address.toIPv4Address()); }

bool isDataDestination(const QHostAddress& address)
{
    bool isIPv4 = false;
    address.toIPv4Address(&isIPv4);
    return isIPv4 && !isDiscoveryGroup(address) && isValidUniverse(universeOfDestination(address));
}

std::optional<DataPacket> parseDataPacket(const QByteArray& packet)
{
    // 126 bytes carry a start code and no slots, 638 bytes a start code and 512 slots.
    if (packet.size() < kMinDataPacketSize || packet.size() > kMaxDataPacketSize)
        return std::nullopt;
    const ByteReader reader(packet);
    // Data and discovery packets share framing vector 2, so the root vector, 4 here and 8 there,
    // is what tells them apart.
    if (!hasRoot(reader, kRootVectorData) || reader.u32be(Offset::kFramingVector) != kFramingVectorData
        || reader.u8(Offset::kDmpVector) != kDmpVectorSetProperty
        || reader.u8(Offset::kAddressAndDataType) != kAddressAndDataType)
        return std::nullopt;
    // Root, framing and DMP layer all end where the datagram ends, and the DMP layer holds as
    // many property values (start code and slots) as follow its header.
    const bool lengthsAgree = reachesEnd(reader, Offset::kRootFlagsAndLength)
                              && reachesEnd(reader, Offset::kFramingFlagsAndLength)
                              && reachesEnd(reader, Offset::kDmpFlagsAndLength)
                              && reader.u16be(Offset::kPropertyValueCount) == packet.size() - Offset::kStartCode;
    if (!lengthsAgree || !isValidUniverse(reader.u16be(Offset::kUniverse)))
        return std::nullopt;

    DataPacket data;
    data.cid = reader.bytes(Offset::kCid, kCidSize);
    data.sourceName = reader.bytes(Offset::kSourceName, kSourceNameSize);
    data.priority = reader.u8(Offset::kPriority);
    data.sequence = reader.u8(Offset::kSequence);
    data.options = reader.u8(Offset::kOptions);
    data.universe = reader.u16be(Offset::kUniverse);
    data.dmxData = reader.bytes(Offset::kStartCode, packet.size() - Offset::kStartCode);
    return data;
}

std::optional<DiscoveryPacket> parseDiscoveryPacket(const QByteArray& packet)
{
    if (packet.size() < kMinDiscoveryPacketSize)
        return std::nullopt;
    const ByteReader reader(packet);
    if (!hasRoot(reader, kRootVectorExtended) || reader.u32be(Offset::kFramingVector) != kFramingVectorDiscovery
        || reader.u32be(Offset::kDiscoveryVector) != kDiscoveryVectorUniverseList)
        return std::nullopt;

    DiscoveryPacket discovery;
    discovery.cid = reader.bytes(Offset::kCid, kCidSize);
    // A length of 14 less the base of 8 leaves 6 bytes, so three universes. The qMax turns a
    // length below 8 into an empty list instead of a negative count.
    const int announced = qMax(0, (reader.u16be(Offset::kDiscoveryFlagsAndLength) & kLengthMask) - kDiscoveryLengthBase) / 2;
    // The division drops an odd byte at the end, so a read never needs half an entry.
    const int present = (packet.size() - Offset::kUniverseList) / 2;
    const int count = qMin(qMin(announced, present), kMaxDiscoveryUniverses);
    discovery.universes.reserve(count);
    for (int i = 0; i < count; ++i)
        discovery.universes.append(reader.u16be(Offset::kUniverseList + 2 * i));
    return discovery;
}

QByteArray buildDataPacket(const DataPacket& fields)
{
    const QByteArray dmxData = fields.dmxData.isEmpty() ? QByteArray(1, '\0') : fields.dmxData.left(1 + kMaxSlots);
    const int slotCount = dmxData.size() - 1;

    // The zero fill supplies the NULs behind a short CID or source name, and the slot count fixes
    // the final size before the writer starts.
    QByteArray packet(Offset::kSlots + slotCount, '\0');
    ByteWriter writer(packet);
    writer.u16be(Offset::kPreambleSize, 0x0010);
    writer.u16be(Offset::kPostambleSize, 0x0000);
    writer.bytes(Offset::kPacketIdentifier, packetIdentifier(), packetIdentifier().size());
    // The three length fields differ only in their base. With 512 slots they are 0x726E, 0x7258
    // and 0x720B; the largest length, 622, fits the 12 length bits and cannot spill into the
    // flags.
    writer.u16be(Offset::kRootFlagsAndLength, quint16(kFlags + kRootLengthBase + slotCount));
    writer.u32be(Offset::kRootVector, kRootVectorData);
    writer.bytes(Offset::kCid, fields.cid, kCidSize);
    writer.u16be(Offset::kFramingFlagsAndLength, quint16(kFlags + kFramingLengthBase + slotCount));
    writer.u32be(Offset::kFramingVector, kFramingVectorData);
    writer.bytes(Offset::kSourceName, fields.sourceName, kSourceNameSize);
    writer.u8(Offset::kPriority, fields.priority);
    writer.u16be(Offset::kSyncAddress, 0);
    writer.u8(Offset::kSequence, fields.sequence);
    writer.u8(Offset::kOptions, fields.options);
    writer.u16be(Offset::kUniverse, fields.universe);
    writer.u16be(Offset::kDmpFlagsAndLength, quint16(kFlags + kDmpLengthBase + slotCount));
    writer.u8(Offset::kDmpVector, kDmpVectorSetProperty);
    writer.u8(Offset::kAddressAndDataType, kAddressAndDataType);
    writer.u16be(Offset::kFirstPropertyAddress, 0x0000);
    writer.u16be(Offset::kAddressIncrement, 0x0001);
    // The start code counts as a property value: 513 for 512 slots, the same sum the parser
    // checks.
    writer.u16be(Offset::kPropertyValueCount, quint16(dmxData.size()));
    writer.bytes(Offset::kStartCode, dmxData, dmxData.size());
    return packet;
}

} // namespace KeltoManager::sACN::E131
