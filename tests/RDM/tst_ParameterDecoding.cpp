/*
 * Checks how the bytes of an RDM answer become named fields in a record, and how those fields are
 * read back as numbers or text. A data row names a parameter and gives raw bytes; the parameter's
 * dictionary definition decides how they are split. One test compares the whole record with
 * expected lines, another reads a single field back. Numbers arrive high byte first and are stored
 * low byte first, so expected bytes look reversed. The dictionary must be built before the first
 * lookup, which initTestCase does.
 */
#include "Config/DynamicConfig.h"
#include "Logging/Logging.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/ParameterDictionary.h"
#include "common/DescribeConfig.h"

#include <QtTest>

using namespace KeltoManager::RDM;
using KeltoManager::Config::DynamicConfig;
using KeltoTest::describe;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the rows only
// mark field borders.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Splits like the engine does: a packed list by its item, anything else field by field.
void decode(DynamicConfig& record, const RDMParameterDefinition& definition, const QByteArray& data)
{
    // The empty prefix leaves the keys as plain field names; zeroSizeItemCountsNothing passes "x"
    // and gets xFieldCount.
    if (definition.get.responsePackedList)
        DecodePackedList(record, QString(), definition.get.response, data);
    else
        DecodeFields(record, QString(), definition.get.response, data);
}

} // namespace

class TestParameterDecoding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        // Fills the dictionary that FindParameterByIdentifier searches; QtTest runs initTestCase
        // ahead of the other tests.
        BuildParameterTables();
    }

    // One parameter's answer into a record that may hold an earlier one ("before", in the
    // form "name|type|hex"), and the whole record after it.
    void decodeIntoRecord_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");

        // The 19 bytes fill all ten fields: 2+2+2+4+2+1+1+2+2+1. The model ID 1234 is stored as 34
        // 12.
        QTest::newRow("DEVICE_INFO whole")
            << "DEVICE_INFO" << hex("0100 1234 0102 01020304 0010 01 03 0001 0000 02") << QStringList()
            << QStringList{ "RDM Protocol Version|2|00 01", "Device Model ID|2|34 12",
                            "Product Category|2|02 01",     "Software Version ID|2|04 03 02 01",
                            "DMX Footprint|2|10 00",        "DMX Personality|2|01",
                            "Number of Personalities|2|03", "DMX Start Address|2|01 00",
                            "Sub-Device Count|2|00 00",     "Sensor Count|2|02" };
        // The first four fields use 10 of the 11 bytes, so the two-byte footprint keeps the single
        // byte left. The fields after it are still written, but empty.
        QTest::newRow("DEVICE_INFO ends inside a field")
            << "DEVICE_INFO" << hex("0100 1234 0102 01020304 00") << QStringList()
            << QStringList{ "RDM Protocol Version|2|00 01", "Device Model ID|2|34 12",
                            "Product Category|2|02 01",     "Software Version ID|2|04 03 02 01",
                            "DMX Footprint|2|00",           "DMX Personality|2|",
                            "Number of Personalities|2|",   "DMX Start Address|2|",
                            "Sub-Device Count|2|",          "Sensor Count|2|" };
        // Fields beyond the two received bytes are emptied, so no value of the earlier answer
        // survives. The two existing fields keep their place and new ones follow in definition
        // order.
        QTest::newRow("short answer replaces a longer one")
            << "DEVICE_INFO" << hex("0100") << QStringList{ "Device Model ID|2|34 12", "Sensor Count|2|02" }
            << QStringList{ "Device Model ID|2|",           "Sensor Count|2|",
                            "RDM Protocol Version|2|00 01", "Product Category|2|",
                            "Software Version ID|2|",       "DMX Footprint|2|",
                            "DMX Personality|2|",           "Number of Personalities|2|",
                            "DMX Start Address|2|",         "Sub-Device Count|2|" };
        QTest::newRow("text keeps wire order")
            << "DEVICE_LABEL" << QByteArray("Spot") << QStringList() << QStringList{ "Device Label|2|53 70 6f 74" };
        // Only the first 32 of the 40 bytes are kept, and they replace the earlier 0x62 instead of
        // being added to it.
        QTest::newRow("text longer than its field")
            << "DEVICE_LABEL" << QByteArray(40, 'a') << QStringList{ "Device Label|2|62" }
            << QStringList{ "Device Label|2|" + QString::fromLatin1(QByteArray(32, 'a').toHex(' ')) };
        // The text takes what remains after 1+2 bytes, here 8 of at most 32, without padding.
        QTest::newRow("personality description")
            << "DMX_PERSONALITY_DESCRIPTION" << hex("02 0018") + QByteArray("Extended") << QStringList()
            << QStringList{ "Personality Requested|2|02", "Footprint|2|18 00",
                            "Description|2|45 78 74 65 6e 64 65 64" };
        // Seven bytes at two per item give 7 / 2 = 3 items; the trailing 05 is dropped.
        QTest::newRow("packed list, a byte past the last item")
            << "SUPPORTED_PARAMETERS" << hex("0060 0082 1000 05") << QStringList()
            << QStringList{ "FieldCount|1|3", "Parameter ID0|2|60 00", "Parameter ID1|2|82 00",
                            "Parameter ID2|2|00 10" };
        // Only the count goes back to 0, so a reader must stop at FieldCount and not go by which
        // numbered keys exist.
        QTest::newRow("empty packed list leaves older items")
            << "SUPPORTED_PARAMETERS" << QByteArray()
            << QStringList{ "FieldCount|1|2", "Parameter ID0|2|60 00", "Parameter ID1|2|82 00" }
            << QStringList{ "FieldCount|1|0", "Parameter ID0|2|60 00", "Parameter ID1|2|82 00" };
        // Items of several fields: the stride is the sum of their sizes.
        QTest::newRow("packed items of three fields")
            << "SLOT_INFO" << hex("0000 00 0001 0001 01 0002") << QStringList()
            << QStringList{ "FieldCount|1|2", "ID0|2|00 00",     "Slot Type0|2|00",       "Slot Label ID0|2|01 00",
                            "ID1|2|01 00",    "Slot Type1|2|01", "Slot Label ID1|2|02 00" };
        // Without a packed list there is not even a FieldCount, so the record stays empty.
        QTest::newRow("no fields writes nothing") << "PRESET_INFO" << hex("0102") << QStringList() << QStringList();
    }
    void decodeIntoRecord()
    {
        QFETCH(QString, parameter);
        QFETCH(QByteArray, data);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        DynamicConfig record;
        // qAsConst keeps the range loop from detaching the implicitly shared list.
        for (const QString& line : qAsConst(before)) {
            const QStringList parts = line.split(QLatin1Char('|'));
            // The middle part is the stored type: 1 is an int such as FieldCount, anything else
            // here is raw bytes in hex. getField creates the named field, so the order of the
            // "before" lines sets the field order.
            if (parts[1] == QLatin1String("1"))
                record.getField(parts[0])->setData(parts[2].toInt());
            else
                record.getField(parts[0])->setData(QByteArray::fromHex(parts[2].toLatin1()));
        }
        decode(record, FindParameterByIdentifier(parameter), data);
        // Comparing the complete list also catches extra, missing or reordered fields.
        QCOMPARE(describe(record), after);
    }

    // How readers see the stored values.
    void readers_data()
    {
        // A row has both a number and a text column, but readers() checks just one of them; the
        // other is a filler.
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("key");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("start address") << "DEVICE_INFO" << hex("0100 1234 0102 01020304 0010 01 03 0001 0000 02")
                                       << "DMX Start Address" << quint32(1) << QString();
        // The value lies above the signed 32-bit maximum of 2147483647, so a signed conversion on
        // the way would show.
        QTest::newRow("four-byte number")
            << "DEVICE_HOURS" << hex("fffffff0") << "Device Hours" << quint32(4294967280) << QString();
        // One byte of the two-byte field arrived. It reads as 0x12, not 0x1200, because the stored
        // low byte comes first.
        QTest::newRow("short number") << "DEVICE_INFO" << hex("0100 12") << "Device Model ID" << quint32(0x12)
                                      << QString();
        // The explicit length 9 is needed to carry the zero byte and "junk"; the constructor would
        // otherwise stop after "Spot".
        QTest::newRow("text up to the first zero byte")
            << "DEVICE_LABEL" << QByteArray("Spot\0junk", 9) << "Device Label" << quint32(0) << "Spot";
        QTest::newRow("UTF-8 text") << "DEVICE_LABEL" << QString::fromUtf8("B\xc3\xbchne").toUtf8() << "Device Label"
                                    << quint32(0) << QString::fromUtf8("B\xc3\xbchne");
        // The record has no "Lamp Hours". DEVICE_LABEL is text, so this row checks that a missing
        // key reads as empty text.
        QTest::newRow("missing field") << "DEVICE_LABEL" << QByteArray() << "Lamp Hours" << quint32(0) << QString();
    }
    void readers()
    {
        QFETCH(QString, parameter);
        QFETCH(QByteArray, data);
        QFETCH(QString, key);
        QFETCH(quint32, number);
        QFETCH(QString, text);
        DynamicConfig record;
        decode(record, FindParameterByIdentifier(parameter), data);
        const int fieldCount = record.fields()->size();
        // The first response field picks the reader, not the field named by key. first() needs a
        // non-empty list, so a row must name a parameter with response fields.
        if (!FindParameterByIdentifier(parameter).get.response.first().isString)
            QCOMPARE(DecodedNumber(record, key), number);
        else
            QCOMPARE(DecodedText(record, key), text);
        // Reading creates nothing.
        QCOMPARE(record.fields()->size(), fieldCount);
    }

    // An item without size cannot be counted; nothing divides by it.
    void zeroSizeItemCountsNothing()
    {
        DynamicConfig record;
        // A default field has size 0, so three bytes still give a count of 0. The next call gets
        // the same from an empty field list, under its own prefix.
        DecodePackedList(record, QString(), QVector<RDMParameterField>{ RDMParameterField() }, hex("010203"));
        DecodePackedList(record, QStringLiteral("x"), {}, hex("01"));
        QCOMPARE(describe(record), (QStringList{ "FieldCount|1|0", "xFieldCount|1|0" }));
    }
};

// Runs without a GUI application object. The moc include below is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestParameterDecoding)
#include "tst_ParameterDecoding.moc"
