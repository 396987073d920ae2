#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace KeltoManager::Zenthra {

// Reads little-endian numbers and byte runs out of received bytes. Whatever lies beyond the
// end reads as zero, so no read can leave the buffer; callers check lengths where a short
// buffer must be refused.
class LittleEndianReader {
public:
    explicit LittleEndianReader(const QByteArray& data) : data(data) {}

    int size() const { return data.size(); }
    bool holds(int offset, int length) const { return offset >= 0 && length >= 0 && offset <= data.size() - length; }

    quint32 number(int offset, int width) const
    {
        quint32 value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | byteAt(offset + i);
        return value;
    }

    QByteArray bytes(int offset, int length) const
    {
        QByteArray run(qMax(length, 0), '\0');
        for (int i = 0; i < run.size(); ++i)
            run[i] = char(byteAt(offset + i));
        return run;
    }

    // True when the bytes at offset are exactly `text` followed by a zero byte.
    bool holdsText(int offset, const QByteArray& text) const
    {
        return holds(offset, text.size() + 1) && data.mid(offset, text.size()) == text && byteAt(offset + text.size()) == 0;
    }

private:
    quint8 byteAt(int offset) const { return offset >= 0 && offset < data.size() ? quint8(data.at(offset)) : 0; }

    const QByteArray& data;
};

// Writes into a buffer of fixed size; whatever would land beyond its end is left out.
class LittleEndianWriter {
public:
    explicit LittleEndianWriter(QByteArray& data) : data(data) {}

    void putNumber(int offset, int width, quint64 value)
    {
        for (int i = 0; i < width; ++i)
            putByte(offset + i, quint8(value >> (8 * i)));
    }

    // At most `length` bytes of `run`; the rest of that slot is left as it is.
    void putBytes(int offset, const QByteArray& run, int length)
    {
        const int count = qMin(run.size(), length);
        for (int i = 0; i < count; ++i)
            putByte(offset + i, quint8(run.at(i)));
    }

private:
    void putByte(int offset, quint8 value)
    {
        if (offset >= 0 && offset < data.size())
            data[offset] = char(value);
    }

    QByteArray& data;
};

} // namespace KeltoManager::Zenthra
