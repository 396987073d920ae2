/*
 * A record's fields live in a storage with an ordered list, which sets iteration and text order,
 * and a name index over the same objects. Copies and assign share that storage, so a change
 * through one record shows in the others, while deepCopy and copyFields carry values over to
 * separate fields. toString writes one line per field, and fromString merges such lines into the
 * fields already present.
 */
#include "Config/DynamicConfig.h"

#include "Logging/Logging.h"

#include <QStringList>

namespace KeltoManager::Config {
namespace {

const char* const kChannel = "DYNAMICCONFIG";

// Text that is no decimal number or does not fit an int gives 0, so a bad piece of a byte list
// still keeps its position.
int numberOrZero(const QString& text)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return ok ? number : 0;
}

// A line is "<name>#<digit>:<value>" with non-empty name and value. The name ends at the
// first such marker, so a text value holding "#2:" survives a round trip.
bool splitLine(const QString& line, QString& name, int& type, QString& value)
{
    // Starting at 1 keeps the name non-empty, and the bound leaves at least one value character.
    // "A#1:7" has size 5, so i = 1 passes (4 < 5) and gives name "A", type 1 and value "7".
    for (int i = 1; i + 3 < line.size(); ++i) {
        if (line[i] == QLatin1Char('#') && line[i + 1] >= QLatin1Char('0') && line[i + 1] <= QLatin1Char('9')
            && line[i + 2] == QLatin1Char(':')) {
            name = line.left(i);
            type = line[i + 1].unicode() - '0';
            value = line.mid(i + 3);
            return true;
        }
    }
    return false;
}

} // namespace

DynamicConfig::DynamicConfig() : storage(std::make_shared<Storage>()) {}

DynamicConfig DynamicConfig::deepCopy() const
{
    DynamicConfig copy;
    for (const Field* field : storage->ordered) {
        Field* own = copy.addField(field->name());
        own->value = field->value;
        own->type = field->type;
    }
    return copy;
}

Field* DynamicConfig::find(const QString& name) const { return storage->byName.value(name, nullptr); }

Field* DynamicConfig::addField(const QString& name)
{
    // Returning the existing field keeps names unique, so the list and the index stay the same
    // size. A new field has type Int and no bytes, which reads as 0.
    if (Field* existing = find(name))
        return existing;
    auto* field = new Field(name);
    storage->ordered.append(field);
    storage->byName.insert(name, field);
    return field;
}

Field* DynamicConfig::getField(const QString& name) { return addField(name); }

void DynamicConfig::removeField(const QString& name)
{
    // The field leaves both containers before it is deleted. Pointers to it become invalid, also
    // for records that share this storage.
    Field* field = storage->byName.take(name);
    if (!field)
        return;
    storage->ordered.removeOne(field);
    delete field;
}

const FieldList* DynamicConfig::fields() const { return &storage->ordered; }

void DynamicConfig::printAllFields() const
{
    for (const Field* field : storage->ordered)
        KM_ERROR(kChannel, "{0} - {1}", field->name(), field->getValueInt());
}

bool DynamicConfig::hasField(const QString& name) const { return find(name) != nullptr; }

QString DynamicConfig::valueText(const Field& field)
{
    switch (field.type) {
    case String: {
        QString text = field.getValueString();
        if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
            // A line break would start a new field in the text form.
            KM_WARN(kChannel, "Line break in the text of field {0} replaced by a space", field.name());
            text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        return text;
    }
    case Int:
        return QString::number(field.getValueInt());
    case ByteArray: {
        QStringList bytes;
        bytes.reserve(field.value.size());
        // Going through uchar writes byte 0xFF as 255 rather than a negative number.
        for (const char byte : field.value)
            bytes.append(QString::number(uchar(byte)));
        return bytes.join(QLatin1Char(','));
    }
    }
    return QString();
}

QString DynamicConfig::toString() const
{
    QStringList lines;
    lines.reserve(storage->ordered.size());
    for (const Field* field : storage->ordered)
        lines.append(field->name() + QLatin1Char('#') + QString::number(int(field->type)) + QLatin1Char(':')
                     + valueText(*field));
    return lines.join(QLatin1Char('\n'));
}

void DynamicConfig::fromString(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Text with CRLF line ends leaves a carriage return after the split, which would otherwise
        // become part of the value.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QString name;
        QString value;
        int type = 0;
        if (!splitLine(line, name, type, value))
            continue;
        switch (type) {
        case String:
            getField(name)->setData(value);
            break;
        case Int:
            getField(name)->setData(numberOrZero(value));
            break;
        case ByteArray: {
            // Each piece keeps its low eight bits: "1,255,256" becomes the bytes 1, 255 and 0.
            const QStringList pieces = value.split(QLatin1Char(','));
            QByteArray bytes;
            bytes.reserve(pieces.size());
            for (const QString& piece : pieces)
                bytes.append(char(numberOrZero(piece) & 0xFF));
            getField(name)->setData(bytes);
            break;
        }
        // Digits 3 to 9 get through splitLine but create no field.
        default:
            break;
        }
    }
}

void DynamicConfig::assign(const I_DynamicConfig* other)
{
    // Null or another implementation of the interface yields null here, and the record stays as it
    // was.
    const auto* record = dynamic_cast<const DynamicConfig*>(other);
    if (!record || record->storage == storage)
        return;
    // If no other record holds the old storage, it is destroyed here with its fields, so pointers
    // obtained from it earlier must not be used.
    storage = record->storage;
}

void DynamicConfig::copyFields(const I_DynamicConfig* other)
{
    if (!other)
        return;
    for (const Field* source : *other->fields()) {
        Field* own = find(source->name());
        // Records sharing a storage find the very same field, which needs no copy. Names this
        // record lacks are skipped, not added.
        if (own && own != source) {
            own->value = source->value;
            own->type = source->type;
        }
    }
}

} // namespace KeltoManager::Config
