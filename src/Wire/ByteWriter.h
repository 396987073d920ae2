#pragma once

#include <QByteArray>

namespace KeltoManager::Wire {

// Writes fixed-offset fields into a buffer made at its final size. Whatever would land
// outside the buffer is left out, so a wrong offset can never write past it.
class ByteWriter {
public:
    explicit ByteWriter(QByteArray& buffer) : buffer(buffer) {}

    void u8(qint64 offset, quint8 value)
    {
        if (offset >= 0 && offset < buffer.size())
            buffer[int(offset)] = char(value);
    }
    void u16le(qint64 offset, quint16 value) { le(offset, 2, value); }
    void u16be(qint64 offset, quint16 value) { be(offset, 2, value); }
    void u32le(qint64 offset, quint32 value) { le(offset, 4, value); }
    void u32be(qint64 offset, quint32 value) { be(offset, 4, value); }

    // The low `width` bytes of the value, least or most significant byte first.
    void le(qint64 offset, int width, quint64 value)
    {
        for (int i = 0; i < width; ++i)
            u8(offset + i, quint8(value >> (8 * i)));
    }
    void be(qint64 offset, int width, quint64 value)
    {
        for (int i = 0; i < width; ++i)
            u8(offset + i, quint8(value >> (8 * (width - 1 - i))));
    }

    // At most `maxLength` bytes of `run`; the rest of that field is left as it is.
    void bytes(qint64 offset, const QByteArray& run, int maxLength)
    {
        const int count = qMin(run.size(), maxLength);
        for (int i = 0; i < count; ++i)
            u8(offset + i, quint8(run.at(i)));
    }

private:
    QByteArray& buffer;
};

} // namespace KeltoManager::Wire
