/*
 * Builds and parses E1.20 messages from the sub-START code on. Both directions use the same
 * offsets and the same additive checksum, which counts the START code although the built bytes do
 * not hold it. The builder fills a zeroed buffer and sums it last; the parser checks bounds before
 * it reads and gives no partial reply when a check fails.
 */
#include "RDM/RdmMessage.h"

#include "Wire/ByteReader.h"
#include "Wire/ByteWriter.h"

namespace KeltoManager::RDM {
namespace {

// Offsets from the sub-START code.
constexpr int kMessageLength = 1;
constexpr int kMessageDestination = 2;
constexpr int kMessageSource = 8;
constexpr int kMessageTransaction = 14;
constexpr int kMessagePortId = 15;
// Same offset as the port id: a request carries its port there, a reply its response type.
constexpr int kMessageResponseType = 15;
constexpr int kMessageCount = 16;
constexpr int kMessageCommandClass = 19;
constexpr int kMessagePid = 20;
constexpr int kMessagePdl = 22;
constexpr int kMessageData = 23;
constexpr int kMessageWithoutData = 25; // 23 header bytes and the checksum

// The sum over the START code and the message from its sub-START code (at `at`) to the end
// of its parameter data.
quint16 messageChecksum(const Wire::ByteReader& in, int at, int pdl)
{
    // Seeded with the START code, which lies before `at`; the return keeps the low 16 bits of the
    // sum.
    quint32 sum = kStartCode;
    for (int i = 0; i < kMessageData + pdl; ++i)
        sum += in.u8(at + i);
    return quint16(sum);
}

} // namespace

QByteArray rdmSourceUid()
{
    return QByteArray(reinterpret_cast<const char*>(kRdmSourceUid.data()), int(kRdmSourceUid.size()));
}

std::optional<RdmReply> parseRdmMessage(const QByteArray& bytes, int at, bool checksummed)
{
    const Wire::ByteReader in(bytes);
    if (at < 0 || !in.has(at, kMessageData))
        return std::nullopt;
    const int pdl = in.u8(at + kMessagePdl);
    // With a PDL of 4, 29 bytes must follow `at` when checksummed (23 + 4 + 2), otherwise 27.
    if (!in.has(at + kMessageData, pdl + (checksummed ? 2 : 0)))
        return std::nullopt;
    if (checksummed && messageChecksum(in, at, pdl) != in.u16be(at + kMessageData + pdl))
        return std::nullopt;
    RdmReply reply;
    reply.sourceUid = in.bytes(at + kMessageSource, kUidSize);
    reply.transactionNumber = in.u8(at + kMessageTransaction);
    reply.responseType = in.u8(at + kMessageResponseType);
    reply.messageCount = in.u8(at + kMessageCount);
    reply.commandClass = in.u8(at + kMessageCommandClass);
    // DeviceInfo, 0x0060, arrives as 00 60 and becomes 0x6000 here.
    reply.swappedPid = in.u16le(at + kMessagePid);
    reply.parameterData = in.bytes(at + kMessageData, pdl);
    return reply;
}

std::optional<QByteArray> buildRdmMessage(const QByteArray& destinationUid, quint8 commandClass, quint16 pid,
                                          const QByteArray& parameterData, quint8 transactionNumber)
{
    const int pdl = parameterData.size();
    if (pdl > kMaxParameterData)
        return std::nullopt;
    // Zero-filled because offsets 16 to 18 are not written below.
    QByteArray message(kMessageWithoutData + pdl, '\0');
    Wire::ByteWriter write(message);
    write.u8(0, kSubStartCode);
    // Counts the START code as well, hence 24 and not 23; with 231 data bytes it reaches 255.
    write.u8(kMessageLength, quint8(24 + pdl));
    write.bytes(kMessageDestination, destinationUid, kUidSize);
    write.bytes(kMessageSource, rdmSourceUid(), kUidSize);
    write.u8(kMessageTransaction, transactionNumber);
    write.u8(kMessagePortId, 1);
    write.u8(kMessageCommandClass, commandClass);
    write.u16be(kMessagePid, pid);
    write.u8(kMessagePdl, quint8(pdl));
    write.bytes(kMessageData, parameterData, pdl);
    // Has to come last, since it sums the bytes written above.
    write.u16be(kMessageData + pdl, messageChecksum(Wire::ByteReader(message), 0, pdl));
    return message;
}

} // namespace KeltoManager::RDM
