#pragma once

#include <QByteArray>

#include <cstring>

namespace KeltoTest {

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

} // namespace KeltoTest
