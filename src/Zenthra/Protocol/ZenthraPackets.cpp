/*
 * Builds the datagrams sent to nodes and reads the header of their replies. Each builder gets a
 * zeroed buffer of its final size from header(), which fills the common fields, and then adds its
 * own type and body. The source MAC stays zero in what is sent. For a reply, parseReplyHeader
 * decides whether it is accepted and configBlockStart where its block begins.
 */
#include "Zenthra/Protocol/ZenthraPackets.h"

#include "Wire/ByteReader.h"
#include "Wire/ByteWriter.h"

namespace KeltoManager::Zenthra {
namespace {

// Header offsets.
constexpr int kMagicAt = 0;
constexpr int kOpcodeAt = 8;
constexpr int kVersionAt = 10;
constexpr int kSourceMacAt = 12;
constexpr int kTargetMacAt = 18;
constexpr int kBodyLengthAt = 24;
constexpr int kDeviceTypeAt = 26;
constexpr int kMacSize = 6;

constexpr quint16 kPollBodyLength = 10; // announced by the poll although nothing follows
constexpr quint16 kCommandBodyLength = 4;
constexpr int kGroupBlockStart = 44;

// The written zero counts, making 8 bytes that fill the space up to the opcode.
const QByteArray kMagic = QByteArrayLiteral("Zenthra\0");
const QByteArray kSecondMagic = QByteArrayLiteral("Zenthr2\0");
const QByteArray kAllNodes(kMacSize, char(0xFF));

// The size and the announced body length are separate because a poll announces 10 bytes but ends
// after the header.
QByteArray header(int size, ZenthraOpcode opcode, const QByteArray& target, quint16 bodyLength)
{
    QByteArray datagram(size, '\0');
    Wire::ByteWriter writer(datagram);
    writer.bytes(kMagicAt, kMagic, kMagic.size());
    writer.le(kOpcodeAt, 2, opcode);
    writer.le(kVersionAt, 2, kProtocolVersion);
    writer.bytes(kTargetMacAt, target, kMacSize);
    writer.le(kBodyLengthAt, 2, bodyLength);
    return datagram;
}

} // namespace

QByteArray buildPoll() { return header(kHeaderSize, Poll, kAllNodes, kPollBodyLength); }

QByteArray buildIdentify(const QByteArray& mac)
{
    // Goes to every node; the one whose MAC stands in the type field is meant.
    QByteArray datagram = header(kHeaderSize + kPollBodyLength, Poll, kAllNodes, kPollBodyLength);
    // The six bytes cover 26 to 31, running past the header's end at 28 into the body.
    Wire::ByteWriter(datagram).bytes(kDeviceTypeAt, mac, kMacSize);
    return datagram;
}

QByteArray buildSetConfig(const QByteArray& mac, int deviceType, const QByteArray& block)
{
    QByteArray datagram = header(kHeaderSize + kSetConfigBodySize, SetConfig, mac, kSetConfigBodySize);
    Wire::ByteWriter writer(datagram);
    writer.le(kDeviceTypeAt, 2, quint16(deviceType));
    // The encoder's block has 1024 bytes, so its second half stays behind.
    writer.bytes(kHeaderSize, block, kSetConfigBodySize);
    return datagram;
}

QByteArray buildCommand(const QByteArray& mac, int deviceType, quint16 first, quint16 second)
{
    QByteArray datagram = header(kHeaderSize + kCommandBodyLength, Command, mac, kCommandBodyLength);
    Wire::ByteWriter writer(datagram);
    writer.le(kDeviceTypeAt, 2, quint16(deviceType));
    writer.le(kHeaderSize, 2, first);
    // The two values fill bytes 28 to 31, low byte first: 0x0102 goes out as 02 01.
    writer.le(kHeaderSize + 2, 2, second);
    return datagram;
}

std::optional<ZenthraReplyHeader> parseReplyHeader(const QByteArray& datagram)
{
    if (datagram.size() < kHeaderSize)
        return std::nullopt;
    const Wire::ByteReader reader(datagram);
    // The first four bytes are common to both magics; the other four may come from either.
    const QByteArray tail = reader.bytes(kMagicAt + 4, 4);
    if (reader.bytes(kMagicAt, 4) != kMagic.left(4) || (tail != kMagic.mid(4) && tail != kSecondMagic.mid(4)))
        return std::nullopt;
    const auto version = quint16(reader.le(kVersionAt, 2));
    // Newer versions pass, but our own broadcast polls fail on the opcode.
    if (version < kProtocolVersion || reader.le(kOpcodeAt, 2) != PollReply)
        return std::nullopt;
    // Only the type's low byte is read, as a signed number: FF becomes -1.
    return ZenthraReplyHeader{ version, reader.bytes(kSourceMacAt, kMacSize), qint8(reader.le(kDeviceTypeAt, 1)) };
}

int configBlockStart(const QHostAddress& destination)
{
    const quint32 ipv4 = destination.toIPv4Address();
    return (ipv4 >> 16) == 0xEFFF ? kGroupBlockStart : kHeaderSize;
}

} // namespace KeltoManager::Zenthra
