#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

namespace KeltoManager::sACN {

// Writes big-endian numbers and byte runs into a packet that was made at its final size.
class ByteWriter {
public:
    explicit ByteWriter(QByteArray& packet) : packet(packet) {}

    void u8(int offset, quint8 value) { packet[offset] = char(value); }

    void u16(int offset, quint16 value)
    {
        packet[offset] = char(value >> 8);
        packet[offset + 1] = char(value);
    }

    void u32(int offset, quint32 value)
    {
        u16(offset, quint16(value >> 16));
        u16(offset + 2, quint16(value));
    }

    // A field of `length` bytes: a longer value is cut, a shorter one leaves the rest as it was.
    void bytes(int offset, const QByteArray& value, int length)
    {
        std::copy_n(value.constData(), qMin(value.size(), length), packet.data() + offset);
    }

private:
    QByteArray& packet;
};

} // namespace KeltoManager::sACN
