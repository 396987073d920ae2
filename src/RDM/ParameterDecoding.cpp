/*
 * Cuts parameter data into fields by walking the sizes the dictionary declares, and stores each
 * field's bytes in the record. Numbers are reversed on the way in, which lets DecodedNumber read
 * them least significant byte first. Text goes in unchanged and is cut at its first zero byte when
 * read.
 */
#include "RDM/ParameterDecoding.h"

#include "Config/I_DynamicConfig.h"
#include "Wire/ByteReader.h"

#include <algorithm>

namespace KeltoManager::RDM {
namespace {

// The field's bytes at `offset`: as many of its size as the data holds.
QByteArray fieldBytes(const RDMParameterField& field, const QByteArray& data, int offset)
{
    if (offset >= data.size())
        return QByteArray();
    QByteArray bytes = data.mid(offset, field.size);
    // A two-byte 01 2C is stored as 2C 01, which DecodedNumber reads as 300.
    if (!field.isString)
        std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

void store(Config::I_DynamicConfig& record, const QString& key, const QByteArray& bytes)
{
    record.getField(key)->setData(bytes);
}

} // namespace

void DecodeFields(Config::I_DynamicConfig& record, const QString& prefix, const QVector<RDMParameterField>& fields,
                  const QByteArray& data)
{
    int offset = 0;
    for (const RDMParameterField& field : fields) {
        store(record, prefix + field.name, fieldBytes(field, data, offset));
        // Advances by the declared size even when the data has run out, so each later field is
        // still written, as empty.
        offset += field.size;
    }
}

void DecodePackedList(Config::I_DynamicConfig& record, const QString& prefix, const QVector<RDMParameterField>& item,
                      const QByteArray& data)
{
    int stride = 0;
    for (const RDMParameterField& field : item)
        stride += field.size;
    // Twelve bytes of five-byte items give 2, and the last two bytes are left over. An item
    // without fields gives 0 instead of a division by zero.
    const int count = stride > 0 ? data.size() / stride : 0;
    record.getField(prefix + QStringLiteral("FieldCount"))->setData(count);
    for (int i = 0; i < count; ++i) {
        const QString index = QString::number(i);
        int offset = i * stride;
        for (const RDMParameterField& field : item) {
            store(record, prefix + field.name + index, fieldBytes(field, data, offset));
            offset += field.size;
        }
    }
}

QByteArray StoredBytes(Config::I_DynamicConfig& record, const QString& key)
{
    return record.hasField(key) ? record.getField(key)->getValue() : QByteArray();
}

quint32 DecodedNumber(Config::I_DynamicConfig& record, const QString& key)
{
    const QByteArray bytes = StoredBytes(record, key);
    // A shorter value is read at its own length, so the reader is not asked for bytes beyond the
    // end.
    return Wire::ByteReader(bytes).le(0, qMin(bytes.size(), 4));
}

QString DecodedText(Config::I_DynamicConfig& record, const QString& key)
{
    return TextUpToNul(StoredBytes(record, key));
}

QString TextUpToNul(const QByteArray& bytes) { return Wire::ByteReader(bytes).text(0, bytes.size()); }

} // namespace KeltoManager::RDM
