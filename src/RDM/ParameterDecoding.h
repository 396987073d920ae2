#pragma once

#include "RDM/RDMParameterDefinition.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace KeltoManager::Config {
class I_DynamicConfig;
}

// Splits answered RDM parameter data into the fields of the parameter dictionary and stores
// them in a responder's record, and reads them back. Numbers arrive most significant byte
// first and are stored least significant byte first; text is stored in wire order.
namespace KeltoManager::RDM {

// Stores each field under prefix + its name, in order. A field the data ends inside keeps
// the bytes there are; one past the end is stored empty. Every field's key is written.
void DecodeFields(Config::I_DynamicConfig& record, const QString& prefix, const QVector<RDMParameterField>& fields,
                  const QByteArray& data);
// A run of equal items, each made of `item`'s fields: prefix + "FieldCount" (an integer)
// holds the number of whole items, and each field of item i is stored under prefix + its
// name + i in decimal. Bytes after the last whole item are ignored; keys of an earlier,
// longer list stay and "FieldCount" tells how many are current.
void DecodePackedList(Config::I_DynamicConfig& record, const QString& prefix, const QVector<RDMParameterField>& item,
                      const QByteArray& data);

// Readers of stored values; none of them creates a field. A missing field reads as empty.
QByteArray StoredBytes(Config::I_DynamicConfig& record, const QString& key);
// A decoded number: unsigned, least significant byte first, at most 4 bytes; missing bytes
// count as zero.
quint32 DecodedNumber(Config::I_DynamicConfig& record, const QString& key);
// Text up to its first zero byte, as UTF-8.
QString DecodedText(Config::I_DynamicConfig& record, const QString& key);
QString TextUpToNul(const QByteArray& bytes);

} // namespace KeltoManager::RDM
