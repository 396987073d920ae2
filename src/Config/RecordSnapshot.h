#pragma once

#include "Config/I_DynamicConfig.h"

#include <QString>
#include <QVector>

namespace KeltoManager::Config {

// The fields of a record as they stood when taken: which fields, their types and their values.
// Values are held shared, so taking one copies no bytes, and any later write to a field
// detaches it from the snapshot.
class RecordSnapshot {
public:
    RecordSnapshot() = default;
    explicit RecordSnapshot(const I_DynamicConfig& record);

    // True when the record still holds the same fields, and nothing was written to any of
    // them since the snapshot was taken. Cheap: no value is compared byte by byte.
    bool isUntouched(const I_DynamicConfig& record) const;

    // True when the record holds as many fields and the values at each position are the same
    // bytes (names and types are not compared). At the first difference in value,
    // `difference` (when given) receives the field's name.
    bool sameValues(const I_DynamicConfig& record, QString* difference = nullptr) const;

private:
    struct Entry {
        const Field* field;
        FieldType type;
        QByteArray value;
    };
    QVector<Entry> entries;
};

} // namespace KeltoManager::Config
