#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

namespace KeltoManager::sACN {

// Reads big-endian numbers and byte runs out of a received packet. A read that does not fit
// yields zeros and marks the reader failed, so a parser checks ok() once after its reads
// instead of guarding every field, and can never read past the datagram.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& packet) : packet(packet) {}

    bool holds(int offset, int length) const { return offset >= 0 && length >= 0 && offset <= packet.size() - length; }
    bool ok() const { return !failed; }

    quint8 u8(int offset) { return quint8(number(offset, 1)); }
    quint16 u16(int offset) { return quint16(number(offset, 2)); }
    quint32 u32(int offset) { return number(offset, 4); }

    QByteArray bytes(int offset, int length)
    {
        if (!fits(offset, length))
            return QByteArray();
        return packet.mid(offset, length);
    }

    // True when the bytes at offset equal `expected` (false, without failing, when they do not fit).
    bool matches(int offset, const QByteArray& expected) const
    {
        return holds(offset, expected.size())
               && std::equal(expected.cbegin(), expected.cend(), packet.cbegin() + offset);
    }

private:
    bool fits(int offset, int length)
    {
        if (holds(offset, length))
            return true;
        failed = true;
        return false;
    }

    quint32 number(int offset, int length)
    {
        if (!fits(offset, length))
            return 0;
        quint32 value = 0;
        for (int i = 0; i < length; ++i)
            value = (value << 8) | quint8(packet.at(offset + i));
        return value;
    }

    const QByteArray& packet;
    bool failed = false;
};

} // namespace KeltoManager::sACN
