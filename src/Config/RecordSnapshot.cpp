/*
 * The constructor captures each field's pointer, type and value, and two checks compare a record
 * with them: isUntouched looks for writes by identity, sameValues compares contents by position.
 */
#include "Config/RecordSnapshot.h"

namespace KeltoManager::Config {

RecordSnapshot::RecordSnapshot(const I_DynamicConfig& record)
{
    const FieldList& fields = *record.fields();
    entries.reserve(fields.size());
    // Holding a reference to the value's buffer is what forces a later in-place write to detach.
    for (const Field* field : fields)
        entries.append(Entry{ field, field->type, field->value });
}

bool RecordSnapshot::isUntouched(const I_DynamicConfig& record) const
{
    const FieldList& fields = *record.fields();
    if (fields.size() != entries.size())
        return false;
    for (int i = 0; i < entries.size(); ++i) {
        // The stored field pointer is only compared, not followed, so the field may have been
        // deleted meanwhile.
        const Entry& entry = entries[i];
        const Field* field = fields[i];
        // The snapshot shares each value: a write to the field has detached it, so the same
        // data pointer and size mean the same bytes.
        if (field != entry.field || field->type != entry.type || field->value.size() != entry.value.size()
            || field->value.constData() != entry.value.constData())
            return false;
    }
    return true;
}

bool RecordSnapshot::sameValues(const I_DynamicConfig& record, QString* difference) const
{
    const FieldList& fields = *record.fields();
    // A different field count fails without setting the difference, so callers cannot rely on a
    // name after false.
    if (fields.size() != entries.size())
        return false;
    for (int i = 0; i < entries.size(); ++i) {
        if (fields[i]->value != entries[i].value) {
            if (difference)
                *difference = fields[i]->name();
            return false;
        }
    }
    return true;
}

} // namespace KeltoManager::Config
