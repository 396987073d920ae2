#pragma once

#include "Config/I_DynamicConfig.h"

#include <QStringList>

namespace KeltoTest {

// "name|type|value" per field, in list order, for compact expectations: text as text,
// numbers in decimal, byte arrays in spaced hex.
inline QStringList describe(const KeltoManager::Config::I_DynamicConfig& config)
{
    QStringList out;
    for (const KeltoManager::Config::Field* field : *config.fields()) {
        QString value;
        switch (field->type) {
        case KeltoManager::Config::String:
            value = field->getValueString();
            break;
        case KeltoManager::Config::Int:
            value = QString::number(field->getValueInt());
            break;
        case KeltoManager::Config::ByteArray:
            value = QString::fromLatin1(field->getValue().toHex(' '));
            break;
        }
        out.append(QStringLiteral("%1|%2|%3").arg(field->name(), QString::number(int(field->type)), value));
    }
    return out;
}

// The field names in list order.
inline QStringList fieldNames(const KeltoManager::Config::I_DynamicConfig& config)
{
    QStringList names;
    for (const KeltoManager::Config::Field* field : *config.fields())
        names.append(field->name());
    return names;
}

} // namespace KeltoTest
