/*
 * Translates between raw Art-Net datagrams and plain values, keeping no state between calls. The
 * parsers check neither ID nor OpCode, so isValidArtNetPacket and opCode have to come first to
 * choose the right one. Each parser compares the length with its minimum before it reads at fixed
 * offsets, and returns nothing for a shorter datagram. The builders, in turn, take a zero-filled
 * datagram from header and write their own fields over it, so a field they leave out is sent as
 * zero.
 */
#include "ArtNet/Packets/ArtNetPackets.h"

#include "Wire/ByteReader.h"
#include "Wire/ByteWriter.h"

#include <algorithm>
#include <cstring>

namespace KeltoManager::ArtNet::Packets {
namespace {

// The terminating zero is part of the ID: all eight bytes are sent and compared.
constexpr char kId[8] = { 'A', 'r', 't', '-', 'N', 'e', 't', '\0' };
constexpr quint8 kProtocolVersion = 14;
constexpr quint8 kTodFull = 0;
constexpr quint8 kAtcFlush = 1;
constexpr quint8 kArProcess = 0;
constexpr quint8 kRdmVersion = 1;
using RDM::kUidSize;

// ArtPollReply fields in the order they are stored.
enum class Stored { Number, Text, Bytes };
enum class Order { LowFirst, HighFirst };
struct PollReplyField {
    const char* key;
    int offset;
    int size;
    Stored stored;
    Order order;
};
// One row for each stored key. parsePollReply adds the fields in row order, so moving a row
// changes the order of the record. Offsets count from the start of the datagram. Byte order
// matters only for numbers of several bytes: 0x36 0x19 at offset 14, read LowFirst, gives 0x1936,
// which is port 6454.
constexpr PollReplyField kPollReplyFields[] = {
    { "Port", 14, 2, Stored::Number, Order::LowFirst },
    { "ArtNetVersion", 16, 2, Stored::Number, Order::HighFirst },
    { "NetSwitch", 18, 1, Stored::Number, Order::HighFirst },
    { "SubSwitch", 19, 1, Stored::Number, Order::HighFirst },
    { "OEMCode", 20, 2, Stored::Number, Order::HighFirst },
    { "UBEAVersion", 22, 1, Stored::Number, Order::HighFirst },
    { "Status1", 23, 1, Stored::Number, Order::HighFirst },
    { "ESTACode", 24, 2, Stored::Number, Order::LowFirst },
    { "ShortName", 26, 18, Stored::Text, Order::HighFirst },
    { "LongName", 44, 64, Stored::Text, Order::HighFirst },
    { "NodeReport", 108, 64, Stored::Text, Order::HighFirst },
    { "NumPorts", 172, 2, Stored::Number, Order::HighFirst },
    { "PortTypes", 174, 4, Stored::Bytes, Order::HighFirst },
    { "InputPortStatus", 178, 4, Stored::Bytes, Order::HighFirst },
    { "OutputPortStatus", 182, 4, Stored::Bytes, Order::HighFirst },
    { "SwIn", 186, 4, Stored::Bytes, Order::HighFirst },
    { "SwOut", 190, 4, Stored::Bytes, Order::HighFirst },
    // BindIp is kept low byte first: its first address byte is the lowest byte of the number.
    { "BindIP", 207, 4, Stored::Number, Order::LowFirst },
    { "BindIndex", 211, 1, Stored::Number, Order::HighFirst },
    { "Status2", 212, 1, Stored::Number, Order::HighFirst },
    { "DeviceCategory", 200, 1, Stored::Number, Order::HighFirst },
    { "MAC", 201, 6, Stored::Bytes, Order::HighFirst },
    { "IPAddress", 10, 4, Stored::Number, Order::HighFirst },
};
constexpr int kPollReplyAddress = 10;
constexpr int kPollReplyStyle = 200;
constexpr int kPollReplyMac = 201;

// ArtDmx
constexpr int kDmxSequence = 12;
constexpr int kDmxPortAddress = 14; // SubUni, then Net
constexpr int kDmxLength = 16;      // high byte first
constexpr int kDmxData = 18;

// ArtTodRequest, ArtTodControl
constexpr int kTodNet = 21;
constexpr int kTodCommand = 22;
constexpr int kTodAdCount = 23; // ArtTodControl: Address
constexpr int kTodAddresses = 24;

// ArtTodData
constexpr int kTodDataPort = 13;
constexpr int kTodDataNet = 21;
constexpr int kTodDataAddress = 23;
constexpr int kTodDataUidTotal = 24; // high byte first
constexpr int kTodDataUidCount = 27;
constexpr int kTodDataUids = 28;

// ArtRdm: the Art-Net part, then the RDM message from its sub-START code
constexpr int kRdmVersionOffset = 12;
constexpr int kRdmNet = 21;
constexpr int kRdmCommand = 22;
constexpr int kRdmAddress = 23;
constexpr int kRdmMessage = 24;

// Starts a datagram of the given size with ID, OpCode and protocol version. The size must be at
// least 12, since the version ends at byte 11. The OpCode goes out low byte first and the version
// high byte first: 0x5000 becomes 00 50, and 14 becomes 00 0E.
QByteArray header(quint16 code, int size)
{
    QByteArray out(size, '\0');
    Wire::ByteWriter write(out);
    write.bytes(0, QByteArray::fromRawData(kId, sizeof(kId)), sizeof(kId));
    write.u16le(8, code);
    write.u16be(10, kProtocolVersion);
    return out;
}

void storeField(Config::DynamicConfig& fields, const Wire::ByteReader& in, const PollReplyField& layout)
{
    Config::Field* field = fields.addField(QString::fromLatin1(layout.key));
    switch (layout.stored) {
    case Stored::Text:
        field->setData(in.text(layout.offset, layout.size));
        return;
    case Stored::Bytes:
        field->setData(in.bytes(layout.offset, layout.size));
        return;
    case Stored::Number: {
        const quint32 number
            = layout.order == Order::HighFirst ? in.be(layout.offset, layout.size) : in.le(layout.offset, layout.size);
        field->setData(int(number));
        return;
    }
    }
}

} // namespace

bool isValidArtNetPacket(const QByteArray& datagram)
{
    if (datagram.size() < Size::Minimum)
        return false;
    if (datagram[10] == 0 && datagram[11] == 0 && datagram[12] == 0 && datagram[13] == 0)
        return false;
    return memcmp(datagram.constData(), kId, sizeof(kId)) == 0;
}

quint16 opCode(const QByteArray& datagram)
{
    if (datagram.size() < Size::Header)
        return 0;
    return Wire::ByteReader(datagram).u16le(8);
}

std::optional<PollReply> parsePollReply(const QByteArray& datagram)
{
    if (datagram.size() < Size::PollReplyMinimum)
        return std::nullopt;
    const Wire::ByteReader in(datagram);
    PollReply reply;
    reply.bodyAddress = QHostAddress(in.u32be(kPollReplyAddress));
    // A MAC is as long as an RDM UID, six bytes, so the UID size serves for both.
    reply.mac = in.bytes(kPollReplyMac, kUidSize);
    reply.style = in.u8(kPollReplyStyle);
    for (const PollReplyField& layout : kPollReplyFields)
        storeField(reply.fields, in, layout);
    return reply;
}

std::optional<Dmx> parseDmx(const QByteArray& datagram)
{
    if (datagram.size() < Size::DmxMinimum)
        return std::nullopt;
    const Wire::ByteReader in(datagram);
    Dmx dmx;
    dmx.sequence = in.u8(kDmxSequence);
    dmx.portAddress = in.u16le(kDmxPortAddress);
    // The smallest of the announced length, the bytes really there and 512, so the copy stays
    // inside both buffers. A datagram of 118 bytes that announces 512 yields 100 levels and 412
    // zeros. The minimum length of 18 keeps the middle value from going negative.
    const int present = std::min({ int(in.u16be(kDmxLength)), datagram.size() - kDmxData, kDmxSlotCount });
    // Left uninitialized because the copy and the zero fill below together cover all 512 bytes.
    dmx.levels = QByteArray(kDmxSlotCount, Qt::Uninitialized);
    memcpy(dmx.levels.data(), datagram.constData() + kDmxData, size_t(present));
    memset(dmx.levels.data() + present, 0, size_t(kDmxSlotCount - present));
    return dmx;
}

std::optional<TodData> parseTodData(const QByteArray& datagram)
{
    if (datagram.size() < Size::TodDataMinimum)
        return std::nullopt;
    const Wire::ByteReader in(datagram);
    TodData tod;
    tod.port = in.u8(kTodDataPort);
    tod.net = in.u8(kTodDataNet);
    tod.address = in.u8(kTodDataAddress);
    tod.uidTotal = in.u16be(kTodDataUidTotal);
    // Whole UIDs only; the division discards a trailing fragment. A datagram of 42 bytes has 14
    // after offset 28, which makes two UIDs, so a UidCount of 3 is cut to 2.
    const int carried = (datagram.size() - kTodDataUids) / kUidSize;
    const int count = qMin(int(in.u8(kTodDataUidCount)), carried);
    tod.uids.reserve(count);
    for (int i = 0; i < count; ++i)
        tod.uids.append(in.bytes(kTodDataUids + i * kUidSize, kUidSize));
    return tod;
}

std::optional<RDM::RdmReply> parseRdm(const QByteArray& datagram)
{
    if (datagram.size() < Size::RdmMinimum)
        return std::nullopt;
    // Nodes differ on whether they carry the checksum; the reply is taken either way.
    return RDM::parseRdmMessage(datagram, kRdmMessage, false);
}

QByteArray buildPoll() { return header(OpCode::Poll, Size::Poll); }

QByteArray buildDmx(quint16 portAddress, const QByteArray& levels)
{
    QByteArray out = header(OpCode::Dmx, Size::Dmx);
    Wire::ByteWriter write(out);
    write.u16le(kDmxPortAddress, portAddress);
    write.u16be(kDmxLength, kDmxSlotCount);
    write.bytes(kDmxData, levels, kDmxSlotCount);
    return out;
}

QByteArray buildTodRequest(quint8 net, const QVector<quint8>& addresses)
{
    QByteArray out = header(OpCode::TodRequest, Size::TodRequest);
    Wire::ByteWriter write(out);
    // The addresses start at byte 24, so 32 of them end exactly at the datagram's 56 bytes. More
    // would be written past its end.
    const int count = qMin(addresses.size(), kTodAddressSlots);
    write.u8(kTodNet, net);
    write.u8(kTodCommand, kTodFull);
    write.u8(kTodAdCount, quint8(count));
    for (int i = 0; i < count; ++i)
        write.u8(kTodAddresses + i, addresses[i]);
    return out;
}

QList<QByteArray> buildTodRequests(const QVector<quint16>& ascendingUniverses)
{
    QList<QByteArray> packets;
    QVector<quint8> addresses;
    quint8 net = 0;
    for (const quint16 universe : ascendingUniverses) {
        const quint8 universeNet = quint8(universe >> 8);
        // The collected addresses are sent off before the new one is added, when the Net changes
        // or the packet is full. Universes 0x0001, 0x0002 and 0x0101 give two packets: Net 0 with
        // 1 and 2, then Net 1 with 1. Unsorted input would still be sent, but a Net that comes up
        // again would start another packet.
        if (!addresses.isEmpty() && (universeNet != net || addresses.size() == kTodAddressSlots)) {
            packets.append(buildTodRequest(net, addresses));
            addresses.clear();
        }
        net = universeNet;
        addresses.append(quint8(universe & 0xFF));
    }
    // The loop sends a packet only when a further universe arrives, so the last one is still
    // waiting here. Empty input leaves nothing to send and gives an empty list.
    if (!addresses.isEmpty())
        packets.append(buildTodRequest(net, addresses));
    return packets;
}

QByteArray buildTodControlFlush(quint8 net, quint8 address)
{
    QByteArray out = header(OpCode::TodControl, Size::TodControl);
    Wire::ByteWriter write(out);
    write.u8(kTodNet, net);
    write.u8(kTodCommand, kAtcFlush);
    write.u8(kTodAdCount, address);
    return out;
}

std::optional<QByteArray> buildRdm(quint16 portAddress, const QByteArray& destinationUid, quint8 commandClass,
                                   quint16 pid, const QByteArray& parameterData, quint8 transactionNumber)
{
    const std::optional<QByteArray> message
        = RDM::buildRdmMessage(destinationUid, commandClass, pid, parameterData, transactionNumber);
    // The message is built first, so a request that cannot be encoded ends here without a
    // half-made datagram.
    if (!message)
        return std::nullopt;
    // The header is made only as long as the offset of the RDM message, so that the append below
    // puts the message exactly where parseRdm looks for it.
    QByteArray out = header(OpCode::Rdm, kRdmMessage);
    Wire::ByteWriter write(out);
    write.u8(kRdmVersionOffset, kRdmVersion);
    // The Port-Address is split over two separate bytes: 0x0123 gives Net 0x01 here and Address
    // 0x23 below.
    write.u8(kRdmNet, quint8(portAddress >> 8));
    write.u8(kRdmCommand, kArProcess);
    write.u8(kRdmAddress, quint8(portAddress & 0xFF));
    out.append(*message);
    out.append('\0'); // pad byte
    return out;
}

} // namespace KeltoManager::ArtNet::Packets
