#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QVector>

#include <optional>

// The E1.31 packets as this program reads and writes them: every byte offset lives here.
namespace KeltoManager::sACN::E131 {

inline constexpr quint16 kPort = 5568;
inline constexpr quint32 kDiscoveryGroup = 0xEFFFFAD6; // 239.255.250.214
inline constexpr ushort kFirstUniverse = 1;
inline constexpr ushort kLastUniverse = 63999; // 64000 and up are reserved (discovery uses 64214)
inline constexpr int kCidSize = 16;
inline constexpr int kSourceNameSize = 64;
inline constexpr int kMaxSlots = 512;
inline constexpr int kMaxDiscoveryUniverses = 512;

inline constexpr quint32 kRootVectorData = 0x00000004;
inline constexpr quint32 kRootVectorExtended = 0x00000008;
inline constexpr quint32 kFramingVectorData = 0x00000002;
inline constexpr quint32 kFramingVectorDiscovery = 0x00000002;
inline constexpr quint32 kDiscoveryVectorUniverseList = 0x00000001;
inline constexpr quint16 kFlags = 0x7000;
inline constexpr quint16 kLengthMask = 0x0FFF; // the length part of a flags-and-length field
inline constexpr quint8 kDmpVectorSetProperty = 0x02;
inline constexpr quint8 kAddressAndDataType = 0xA1;
// Options bit of a data packet: the source stops sending this universe.
inline constexpr quint8 kOptionStreamTerminated = 0x40;
// A source that stops sends this many terminated packets, and nothing after them.
inline constexpr int kTerminationPackets = 3;

// Byte offsets from the start of the UDP payload.
namespace Offset {
inline constexpr int kPreambleSize = 0;
inline constexpr int kPostambleSize = 2;
inline constexpr int kPacketIdentifier = 4;
inline constexpr int kRootFlagsAndLength = 16;
inline constexpr int kRootVector = 18;
inline constexpr int kCid = 22;
inline constexpr int kFramingFlagsAndLength = 38;
inline constexpr int kFramingVector = 40;
// Data packets
inline constexpr int kSourceName = 44;
inline constexpr int kPriority = 108;
inline constexpr int kSyncAddress = 109;
inline constexpr int kSequence = 111;
inline constexpr int kOptions = 112;
inline constexpr int kUniverse = 113;
inline constexpr int kDmpFlagsAndLength = 115;
inline constexpr int kDmpVector = 117;
inline constexpr int kAddressAndDataType = 118;
inline constexpr int kFirstPropertyAddress = 119;
inline constexpr int kAddressIncrement = 121;
inline constexpr int kPropertyValueCount = 123;
inline constexpr int kStartCode = 125;
inline constexpr int kSlots = 126;
// Universe discovery packets
inline constexpr int kDiscoveryFlagsAndLength = 112;
inline constexpr int kDiscoveryVector = 114;
inline constexpr int kPage = 118;
inline constexpr int kLastPage = 119;
inline constexpr int kUniverseList = 120;
} // namespace Offset

// Sizes a packet must reach before any field is read: data up to and with the start code,
// discovery up to the first listed universe.
inline constexpr int kMinDataPacketSize = Offset::kSlots;
inline constexpr int kMaxDataPacketSize = Offset::kSlots + kMaxSlots;
inline constexpr int kMinDiscoveryPacketSize = Offset::kUniverseList;
// The flags-and-length fields count from their own offset to the end of the packet.
inline constexpr int kRootLengthBase = Offset::kSlots - Offset::kRootFlagsAndLength; // 110 + slots
inline constexpr int kFramingLengthBase = Offset::kSlots - Offset::kFramingFlagsAndLength; // 88 + slots
inline constexpr int kDmpLengthBase = Offset::kSlots - Offset::kDmpFlagsAndLength; // 11 + slots
inline constexpr int kDiscoveryLengthBase = Offset::kUniverseList - Offset::kDiscoveryFlagsAndLength; // 8 + 2 per universe

// "ASC-E1.17" and three NUL bytes.
QByteArray packetIdentifier();

bool isValidUniverse(int universe);
// 239.255.<high byte>.<low byte>
QHostAddress universeGroup(ushort universe);
QHostAddress discoveryGroup();
// True for IPv4 239.255.250.214, in plain or IPv4-mapped form.
bool isDiscoveryGroup(const QHostAddress& address);
// The universe field of a data packet sent to that address: the low 16 bits of its IPv4 value.
quint16 universeOfDestination(const QHostAddress& address);
// True when a data packet may be sent to the address: IPv4, not the discovery group, and
// carrying a universe of 1..63999.
bool isDataDestination(const QHostAddress& address);

// The fields of a data packet. On receive `sourceName` holds all 64 bytes and `dmxData` the
// start code and the slots that came (a short frame has fewer than 512 slots).
struct DataPacket {
    QByteArray cid;
    QByteArray sourceName;
    quint8 priority = 0;
    quint8 sequence = 0;
    quint8 options = 0;
    quint16 universe = 0;
    QByteArray dmxData;
};

struct DiscoveryPacket {
    QByteArray cid;
    QVector<quint16> universes;
};

// Only an E1.31 data packet: root vector 4, framing vector 2, DMP vector 2 with address and
// data type 0xA1, a universe in 1..63999, and PDU lengths and property value count that agree
// with the datagram's size (at most 512 slots).
std::optional<DataPacket> parseDataPacket(const QByteArray& packet);
// Only an E1.31 universe discovery packet: root vector 8, framing vector 2, discovery vector 1.
// The list is bounded by the length field, the datagram's own size and 512 entries, so a
// lying length field cannot make the reader run past the datagram.
std::optional<DiscoveryPacket> parseDiscoveryPacket(const QByteArray& packet);

// A packet of 126 + N bytes; `cid` and `sourceName` are NUL-padded or cut to 16 and 64
// bytes, `dmxData` (start code first) is cut to 513 bytes and an empty one sends start code 0.
QByteArray buildDataPacket(const DataPacket& fields);

} // namespace KeltoManager::sACN::E131
