#pragma once

#include "Config/Field.h"

#include <QList>
#include <QString>

namespace KeltoManager::Config {

using FieldList = QList<Field*>;

// A named-field record: every device's properties, and the content of ".cfg" files.
class I_DynamicConfig {
public:
    virtual Field* addField(const QString& name) = 0;
    virtual Field* getField(const QString& name) = 0;
    virtual void removeField(const QString& name) = 0;
    // The record's own list, in insertion order; shared with the caller.
    virtual const FieldList* fields() const = 0;
    virtual void printAllFields() const = 0;
    virtual bool hasField(const QString& name) const = 0;
    virtual QString toString() const = 0;
    virtual void fromString(const QString& text) = 0;
    // Takes the other record's field list: both then hold the same fields.
    virtual void assign(const I_DynamicConfig* other) = 0;
    // Copies value and type of the fields whose names this record already has.
    virtual void copyFields(const I_DynamicConfig* other) = 0;
    virtual ~I_DynamicConfig() = default;
};

} // namespace KeltoManager::Config
