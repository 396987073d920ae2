/*
 * Converts between RDM values and the raw bytes on the line. Requests and responses rely on the
 * RDM message functions, with the START code added or located here, while discovery answers are
 * decoded byte by byte. UIDs are six-byte arrays, and 48-bit numbers where they serve as discovery
 * bounds. No state is kept between calls.
 */
#include "USB/RdmFrames.h"

#include "Wire/ByteReader.h"
#include "Wire/ByteWriter.h"

namespace KeltoManager::USB::RdmFrames {
namespace {

using RDM::kUidSize;

// DISC_UNIQUE_BRANCH answers.
constexpr quint8 kPreambleByte = 0xFE;
constexpr quint8 kPreambleAlternative = 0xFF;
constexpr quint8 kSeparator = 0xAA;
constexpr int kMaxPreamble = 8;
constexpr int kEncodedUidBytes = 12;
constexpr int kEncodedSize = kEncodedUidBytes + 4;

} // namespace

QByteArray broadcastUid() { return QByteArray(kUidSize, char(0xFF)); }

quint64 uidToNumber(const QByteArray& uid)
{
    const Wire::ByteReader in(uid);
    // The first two bytes land in bits 32 to 47: 12 34 00 00 00 01 becomes 0x123400000001.
    return (quint64(in.u16be(0)) << 32) | in.u32be(2);
}

QByteArray uidFromNumber(quint64 number)
{
    QByteArray uid(kUidSize, '\0');
    Wire::ByteWriter(uid).be(0, kUidSize, number);
    return uid;
}

std::optional<QByteArray> buildRequest(const QByteArray& destination, quint8 commandClass, quint16 pid,
                                       const QByteArray& parameterData, quint8 transactionNumber)
{
    const std::optional<QByteArray> message
        = RDM::buildRdmMessage(destination, commandClass, pid, parameterData, transactionNumber);
    if (!message)
        return std::nullopt;
    return QByteArray(1, char(RDM::kStartCode)) + *message;
}

std::optional<RDM::RdmReply> parseResponse(const QByteArray& read)
{
    static const char kMarker[] = { char(RDM::kStartCode), char(RDM::kSubStartCode) };
    const int start = read.indexOf(QByteArray::fromRawData(kMarker, sizeof(kMarker)));
    if (start < 0)
        return std::nullopt;
    // Parsing begins at the sub-START code, one byte past the place where the marker was found.
    return RDM::parseRdmMessage(read, start + 1, true);
}

QByteArray encodeBranchBounds(quint64 lower, quint64 upper)
{
    QByteArray data(2 * kUidSize, '\0');
    Wire::ByteWriter write(data);
    write.be(0, kUidSize, lower);
    write.be(kUidSize, kUidSize, upper);
    return data;
}

std::optional<std::pair<quint64, quint64>> decodeBranchBounds(const QByteArray& parameterData)
{
    if (parameterData.size() != 2 * kUidSize)
        return std::nullopt;
    return std::make_pair(uidToNumber(parameterData.left(kUidSize)), uidToNumber(parameterData.mid(kUidSize)));
}

std::optional<QByteArray> decodeDubAnswer(const QByteArray& read)
{
    const Wire::ByteReader in(read);
    int separator = 0;
    // A ninth preamble byte takes the count to 9, which the check below refuses; an answer without
    // any preamble passes.
    while (separator <= kMaxPreamble && in.has(separator, 1)
           && (in.u8(separator) == kPreambleByte || in.u8(separator) == kPreambleAlternative))
        ++separator;
    if (separator > kMaxPreamble || in.u8(separator) != kSeparator || !in.has(separator + 1, kEncodedSize))
        return std::nullopt;
    const int encoded = separator + 1;
    QByteArray uid(kUidSize, '\0');
    quint32 sum = 0;
    for (int i = 0; i < kUidSize; ++i) {
        // Each UID byte comes twice, ORed with 0xAA and with 0x55, so ANDing the pair restores it:
        // 0x12 is sent as BA 57, and BA & 57 is 12. The sum runs over the encoded bytes, not the
        // decoded ones.
        sum += in.u8(encoded + 2 * i) + in.u8(encoded + 2 * i + 1);
        uid[i] = char(in.u8(encoded + 2 * i) & in.u8(encoded + 2 * i + 1));
    }
    const quint16 checksum = quint16(((in.u8(encoded + 12) & in.u8(encoded + 13)) << 8)
                                     | (in.u8(encoded + 14) & in.u8(encoded + 15)));
    if (checksum != quint16(sum))
        return std::nullopt;
    return uid;
}

} // namespace KeltoManager::USB::RdmFrames
