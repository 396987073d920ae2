#pragma once

#include <QByteArray>

#include <cstring>

namespace KeltoTest {

// The OpCodes tests and simulators build and read.
namespace ArtNetOp {
constexpr quint16 Poll = 0x2000;
constexpr quint16 PollReply = 0x2100;
constexpr quint16 Dmx = 0x5000;
constexpr quint16 TodRequest = 0x8000;
constexpr quint16 TodData = 0x8100;
constexpr quint16 Rdm = 0x8300;
} // namespace ArtNetOp

// How every Art-Net datagram that tests and simulators build by hand starts: the ID, the
// OpCode (low byte first) and protocol version 14; the rest of `size` (12 or more) is zero.
inline QByteArray artNetHeader(quint16 opCode, int size)
{
    QByteArray out(size, '\0');
    memcpy(out.data(), "Art-Net", 8);
    out[8] = char(opCode & 0xFF);
    out[9] = char(opCode >> 8);
    out[11] = 14;
    return out;
}

// The OpCode of a datagram that starts with the Art-Net ID; 0 for any other.
inline quint16 artNetOpCode(const QByteArray& datagram)
{
    if (datagram.size() < 10 || !datagram.startsWith(QByteArray("Art-Net\0", 8)))
        return 0;
    return quint16(quint8(datagram[8]) | (quint8(datagram[9]) << 8));
}

} // namespace KeltoTest
