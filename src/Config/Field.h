/*
 * A field is raw bytes plus a type tag, and each setData replaces both. The getters interpret the
 * bytes without looking at the tag.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace KeltoManager::Config {

// These numbers are the digits written after "#" in a record's text form, so changing one alters
// how existing text is read.
enum FieldType : qint32 {
    String = 0,
    Int = 1,
    ByteArray = 2,
};

// One named value of a record. The name is fixed at creation: the record indexes fields by it.
class Field {
public:
    explicit Field(const QString& fieldName) : fieldName(fieldName) {}

    const QString& name() const { return fieldName; }

    void setData(int number)
    {
        type = Int;
        value.resize(4);
        qToLittleEndian<qint32>(number, value.data());
    }
    void setData(const QString& text)
    {
        type = String;
        value = text.toUtf8();
        // "ab" is stored as three bytes; getValueString stops at the first zero, or at the end if
        // there is none.
        value.append('\0');
    }
    void setData(const QByteArray& bytes)
    {
        type = ByteArray;
        value = bytes;
    }

    const QByteArray& getValue() const { return value; }

    QString getValueString() const
    {
        const int end = value.indexOf('\0');
        return QString::fromUtf8(value.constData(), end < 0 ? value.size() : end);
    }

    qint32 getValueInt() const
    {
        // Short values are filled up with zeros and bytes past the fourth are ignored: the bytes
        // 1, 2 read as 513.
        uchar bytes[4] = { 0, 0, 0, 0 };
        for (int i = 0; i < 4 && i < value.size(); ++i)
            bytes[i] = uchar(value[i]);
        return qFromLittleEndian<qint32>(bytes);
    }

    QByteArray value;
    FieldType type = Int;

private:
    const QString fieldName;
};

} // namespace KeltoManager::Config
