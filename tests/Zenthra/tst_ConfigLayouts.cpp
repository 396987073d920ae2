/*
 * Checks how config blocks turn into record fields and back, byte for byte, against the slot
 * tables of the simulated nodes. Most tests build a block or fill a record, run it through
 * decodeConfigLayout() or encodeConfigLayout(), and compare names, stored types and bytes with
 * values worked out here. Others cover the decoder that takes only the changed slots, which must
 * leave the same record as a full decode, and the comparison of two records. The tests share no
 * state: each builds its own records, and the data functions supply the rows.
 */
#include "Config/DynamicConfig.h"
#include "Logging/Logging.h"
#include "Zenthra/Device/ZenthraDevice.h"
#include "Zenthra/Layout/ConfigLayouts.h"
#include "Zenthra/ZenthraSettings.h"
#include "common/DescribeConfig.h"
#include "sim/ZenthraNodeLayouts.h"

#include <QtEndian>
#include <QtTest>

using namespace KeltoManager;
using KeltoTest::fieldNames;
using KeltoTest::NodeSlot;
using KeltoTest::ZenthraNodeLayouts;

namespace {

// Not zero, so that a stray byte carried into an encoded block shows up where zeros are expected.
constexpr char kUnusedFill = char(0xEE);

// A block where every slot holds its own pattern, unused bytes hold 0xEE and each text is
// followed by a zero and more 0xEE bytes.
QByteArray patternBlock(int kind)
{
    QByteArray block(ZenthraNodeLayouts::extent(kind), kUnusedFill);
    int index = 0;
    for (const NodeSlot& slot : ZenthraNodeLayouts::slotsOf(kind)) {
        ++index;
        if (slot.type == NodeSlot::Text) {
            // Half the slot: a 32-byte text gets 16 letters, a zero at 16 and 15 leftover fill
            // bytes that a decoder must ignore. The index shifts the alphabet, so the first slot
            // starts with 'B' and the second with 'C'.
            const int length = slot.width / 2;
            for (int i = 0; i < length; ++i)
                block[slot.offset + i] = char('A' + (index + i) % 26);
            block[slot.offset + length] = '\0';
        } else {
            // The first slot holds 18, 19, 20 and so on, the second starts at 35. Bytes within a
            // number differ, so a wrong byte order or a shifted offset gives another value.
            for (int i = 0; i < slot.width; ++i)
                block[slot.offset + i] = char(index * 17 + i + 1);
        }
    }
    return block;
}

// Markers are fields a decode adds without a slot of their own. Kind 2 has one that depends on the
// default name in the block, which the pattern does not match; soloMarker() covers it.
QStringList markersOf(int kind)
{
    switch (kind) {
    case 3:
        return { "ZNX" };
    case 5:
        return { "LED_NODE" };
    case 6:
        return { "LED_NODE", "BELCOR" };
    default:
        return {};
    }
}

// The fields a device's record has before any decode, in this order; decoded fields come after
// them.
const QStringList kConstructorFields = { "DEVICE_TYPE", "DEVICE_CLASS", "MACAddress", "IPAddress", "NetworkInterfaceName",
                                         "FirmwareVersion", "VENDOR" };

using Decoder = bool (Zenthra::I_ZenthraDevice::*)(const QByteArray&);
// Indexed by layout kind, so the order of the entries must follow the kind numbers.
const Decoder kDecoders[] = {
    &Zenthra::I_ZenthraDevice::decodeConfigKind0, &Zenthra::I_ZenthraDevice::decodeConfigKind1,
    &Zenthra::I_ZenthraDevice::decodeConfigKind2, &Zenthra::I_ZenthraDevice::decodeConfigKind3,
    &Zenthra::I_ZenthraDevice::decodeConfigKind4, &Zenthra::I_ZenthraDevice::decodeConfigKind5,
    &Zenthra::I_ZenthraDevice::decodeConfigKind6,
};

// Starts from an empty record, so only what "fill" sets has a value; getField() adds a field that
// is not there yet.
QByteArray encodeWith(int kind, const std::function<void(Config::DynamicConfig&)>& fill)
{
    Config::DynamicConfig record;
    fill(record);
    return Zenthra::encodeConfigLayout(kind, record);
}

} // namespace

class TestConfigLayouts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Logging::initLogging(false); }

    void everyKindDecodesAndEncodesItsTable_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind = 0; kind < 7; ++kind)
            QTest::addRow("kind %d", kind) << kind;
    }

    void everyKindDecodesAndEncodesItsTable()
    {
        QFETCH(int, kind);
        const QVector<NodeSlot>& table = ZenthraNodeLayouts::slotsOf(kind);
        const QByteArray block = patternBlock(kind);
        Zenthra::ZenthraDevice device(3, 4);
        // Decodes through the device's own method, so the record starts with the constructor
        // fields.
        QVERIFY((device.*kDecoders[kind])(block));
        Config::I_DynamicConfig& record = *device.config();

        // Names and order: constructor fields, markers, "DMX_Source" where it goes first, then the table.
        QStringList expectedOrder = kConstructorFields + markersOf(kind);
        // In kind 6 the field stays at its place in the table instead of going first.
        if (kind != 6)
            expectedOrder.append("DMX_Source");
        // A name that is already present, from the constructor or as "DMX_Source", keeps its
        // earlier place and is not added twice.
        for (const NodeSlot& slot : table) {
            if (!expectedOrder.contains(slot.name))
                expectedOrder.append(slot.name);
        }
        QCOMPARE(fieldNames(record), expectedOrder);

        for (const NodeSlot& slot : table) {
            const Config::Field* field = record.getField(slot.name);
            const QByteArray raw = block.mid(slot.offset, slot.width);
            switch (slot.type) {
            case NodeSlot::Integer: {
                quint32 number = 0;
                // Numbers are little-endian, so the loop starts at the last byte: 12 13 becomes
                // 0x13, then 0x1312, which is 4882.
                for (int i = slot.width - 1; i >= 0; --i)
                    number = (number << 8) | quint8(raw[i]);
                QVERIFY2(field->type == Config::Int, qPrintable(slot.name));
                // Compared unsigned, because a 4-byte slot with its top bit set reads as a
                // negative int.
                QCOMPARE(quint32(field->getValueInt()), number);
                break;
            }
            case NodeSlot::Bytes:
                QVERIFY2(field->type == Config::ByteArray, qPrintable(slot.name));
                QCOMPARE(field->value, raw);
                break;
            case NodeSlot::Text:
                QVERIFY2(field->type == Config::String, qPrintable(slot.name));
                QCOMPARE(field->getValueString(), QString::fromLatin1(raw.left(raw.indexOf('\0'))));
                break;
            }
        }

        const QByteArray encoded = device.encodeConfig(kind);
        QCOMPARE(encoded.size(), 1024);
        // Everything no slot covers must be zero. The size is 1024 for every kind, however short
        // its own layout is.
        QByteArray expected(1024, '\0');
        for (const NodeSlot& slot : table) {
            // Kind 6 sends no status slots back, except "Test_Mode".
            if (kind == 6 && slot.offset >= 512 && slot.name != QLatin1String("Test_Mode"))
                continue;
            QByteArray value = block.mid(slot.offset, slot.width);
            // The check value is always written fresh: the pattern bytes decoded from this slot
            // must not come back. Its width depends on the kind, 2 or 4 bytes.
            if (slot.name == QLatin1String("config_ok")) {
                value = QByteArray(slot.width, '\0');
                if (slot.width == 2)
                    qToLittleEndian<quint16>(Zenthra::configCheckValue16, value.data());
                else
                    qToLittleEndian<quint32>(Zenthra::configCheckValue32, value.data());
            } else if (slot.type == NodeSlot::Text) {
                // From the first zero on, the slot is zeros: the fill bytes after the text are not
                // sent back.
                const int end = value.indexOf('\0');
                value = value.left(end) + QByteArray(slot.width - end, '\0');
            }
            expected.replace(slot.offset, slot.width, value);
        }
        // Compared byte by byte, so that a failure names the kind and the offset.
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(encoded[i] == expected[i], qPrintable(QStringLiteral("kind %1, byte %2").arg(kind).arg(i)));
    }

    void extentsOfTheKinds()
    {
        for (int kind = 0; kind < 7; ++kind)
            QCOMPARE(Zenthra::configLayout(kind)->extent, ZenthraNodeLayouts::extent(kind));
        // Numbers outside 0 to 6 give a null layout, on either side of the range.
        QVERIFY(!Zenthra::configLayout(7));
        QVERIFY(!Zenthra::configLayout(-1));
    }

    void shortBlockLeavesTheRecordAlone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        // The sizes are the extents less one: kind 0 needs 684 bytes, kind 3 needs 328, kind 5
        // needs 638 and kind 6 needs 698.
        QTest::newRow("kind 0 one byte short") << 0 << 683;
        QTest::newRow("kind 3 one byte short") << 3 << 327;
        QTest::newRow("kind 5 one byte short") << 5 << 637;
        QTest::newRow("kind 6 one byte short") << 6 << 697;
        QTest::newRow("empty") << 2 << 0;
        // Long enough for every kind, so only the kind number can be the reason for refusing it.
        QTest::newRow("unknown kind") << 7 << 1024;
    }

    void shortBlockLeavesTheRecordAlone()
    {
        QFETCH(int, kind);
        QFETCH(int, size);
        Config::DynamicConfig record;
        record.getField("Node_Name")->setData(QStringLiteral("kept"));
        QVERIFY(!Zenthra::decodeConfigLayout(kind, QByteArray(size, 'x'), record));
        // A refused decode must add no field as well as change none, so the size has to be checked
        // before the first write.
        QCOMPARE(fieldNames(record), QStringList{ "Node_Name" });
        QCOMPARE(record.getField("Node_Name")->getValueString(), QStringLiteral("kept"));
    }

    void integerSlots_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value"); // int, QString or QByteArray: the field's stored type
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("expected");
        // 300 is 0x012c, so the low byte 2c goes first.
        QTest::newRow("2-byte int") << 3 << "Front_Panel_Lock_Time" << QVariant(300) << 78 << QByteArray::fromHex("2c01");
        QTest::newRow("4-byte int") << 0 << "LCD_Config" << QVariant(261) << 80 << QByteArray::fromHex("05010000");
        // The slot is one byte wide, so 0x1234 leaves 34. The 00 expected after it shows that the
        // high byte did not spill into the next one.
        QTest::newRow("1-byte int keeps the low byte") << 0 << "DMX_Rate" << QVariant(0x1234) << 85 << QByteArray::fromHex("3400");
        // Bytes are copied from the start of the slot and filled up with zeros, with no conversion
        // to a number.
        QTest::newRow("bytes as given") << 0 << "LCD_Config" << QVariant(QByteArray::fromHex("0506")) << 80
                                        << QByteArray::fromHex("05060000");
        QTest::newRow("text number") << 3 << "Front_Panel_Lock_Time" << QVariant(QStringLiteral("300")) << 78
                                     << QByteArray::fromHex("2c01");
        // The fraction is dropped and not rounded up: 2.5 gives 2.
        QTest::newRow("text fraction") << 0 << "DMX_Rate" << QVariant(QStringLiteral("2.5")) << 85 << QByteArray::fromHex("0200");
        QTest::newRow("text with blanks") << 0 << "LCD_Config" << QVariant(QStringLiteral(" 7 ")) << 80
                                          << QByteArray::fromHex("07000000");
        // -1 is all one bits, and its low byte ff is what fits the slot.
        QTest::newRow("text negative") << 0 << "DMX_Rate" << QVariant(QStringLiteral("-1")) << 85 << QByteArray::fromHex("ff00");
        // Text that cannot be read as a number goes out as 0 and does not stop the encoding.
        QTest::newRow("text not a number") << 0 << "LCD_Config" << QVariant(QStringLiteral("abc")) << 80
                                           << QByteArray::fromHex("00000000");
        QTest::newRow("empty text") << 0 << "DMX_Rate" << QVariant(QString()) << 85 << QByteArray::fromHex("0000");
    }

    void integerSlots()
    {
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, offset);
        QFETCH(QByteArray, expected);
        const QByteArray encoded = encodeWith(kind, [&](Config::DynamicConfig& record) {
            Config::Field* target = record.getField(field);
            // The overload of setData() decides the stored type of the field, so the variant has
            // to be unpacked to its exact type first.
            if (value.type() == QVariant::Int)
                target->setData(value.toInt());
            else if (value.type() == QVariant::ByteArray)
                target->setData(value.toByteArray());
            else
                target->setData(value.toString());
        });
        QCOMPARE(encoded.mid(offset, expected.size()), expected);
    }

    void textSlots_data()
    {
        QTest::addColumn<QVariant>("name"); // int, QString or QByteArray: the field's stored type
        QTest::addColumn<QByteArray>("expected"); // the 32-byte "Node_Name" slot of kind 0
        const QString forty = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
        // Cut to 32 bytes with no closing zero: a text may fill its whole slot.
        QTest::newRow("40 characters") << QVariant(forty) << forty.left(32).toLatin1();
        QTest::newRow("short") << QVariant(QStringLiteral("Stage left")) << QByteArray("Stage left").append(QByteArray(22, '\0'));
        // 31 letters and a character of two UTF-8 bytes make 33. Cutting at 32 would leave half a
        // character, so it is dropped whole and a zero takes its place.
        const QString split = QString(31, QLatin1Char('a')) + QStringLiteral("\u00e9");
        QTest::newRow("two-byte character across the end") << QVariant(split) << QByteArray(31, 'a').append('\0');
        // 30 letters and three bytes make 33 again; two of those bytes would fit, but the
        // character goes out whole or not at all.
        const QString three = QString(30, QLatin1Char('a')) + QStringLiteral("\u20ac");
        QTest::newRow("three-byte character across the end") << QVariant(three) << QByteArray(30, 'a').append(QByteArray(2, '\0'));
        // 30 and 2 make exactly 32, so nothing is cut here.
        const QString fits = QString(30, QLatin1Char('a')) + QStringLiteral("\u00e9");
        QTest::newRow("two-byte character at the end") << QVariant(fits) << QByteArray(30, 'a').append("\xc3\xa9");
        // A ".cfg" line such as "Node_Name#1:385" stores a number: its digits go out, not its bytes.
        QTest::newRow("number as digits") << QVariant(385) << QByteArray("385").append(QByteArray(29, '\0'));
        QTest::newRow("negative number") << QVariant(-7) << QByteArray("-7").append(QByteArray(30, '\0'));
        // Bytes that are no UTF-8 go out as the text the node would show for them.
        QTest::newRow("bytes not UTF-8") << QVariant(QByteArray("\x81\x01"))
                                         << QByteArray("\xef\xbf\xbd\x01").append(QByteArray(28, '\0'));
    }

    void textSlots()
    {
        QFETCH(QVariant, name);
        QFETCH(QByteArray, expected);
        const QByteArray encoded = encodeWith(0, [&](Config::DynamicConfig& record) {
            Config::Field* field = record.getField("Node_Name");
            if (name.type() == QVariant::Int)
                field->setData(name.toInt());
            else if (name.type() == QVariant::ByteArray)
                field->setData(name.toByteArray());
            else
                field->setData(name.toString());
            // This slot begins at 36, right behind the name at 4 to 35, so a name written too long
            // would damage it.
            record.getField("IPAddress")->setData(QByteArray::fromHex("c0a80102"));
        });
        QCOMPARE(encoded.mid(4, 32), expected);
        QCOMPARE(encoded.mid(36, 4), QByteArray::fromHex("c0a80102"));

        // What went out reads back as the same text and goes out again unchanged.
        Config::DynamicConfig reread;
        QVERIFY(Zenthra::decodeConfigLayout(0, encoded, reread));
        // No zero is found when the text fills the slot; then all 32 bytes are the text.
        const int end = expected.indexOf('\0');
        const QByteArray sent = end < 0 ? expected : expected.left(end);
        QCOMPARE(reread.getField("Node_Name")->getValueString().toUtf8(), sent);
        QCOMPARE(Zenthra::encodeConfigLayout(0, reread).mid(4, 32), expected);
    }

    void textWithoutZeroFillsItsSlot()
    {
        QByteArray block(ZenthraNodeLayouts::extent(0), '\0');
        block.replace(4, 32, QByteArray(32, 'N'));
        // The first byte after the slot is not zero, so a reader that looks for the end beyond the
        // slot would return more than 32 characters.
        block[36] = char(0xC0);
        Config::DynamicConfig record;
        QVERIFY(Zenthra::decodeConfigLayout(0, block, record));
        QCOMPARE(record.getField("Node_Name")->getValueString(), QString(32, QLatin1Char('N')));
    }

    void soloMarker_data()
    {
        QTest::addColumn<QByteArray>("defaultName");
        QTest::addColumn<bool>("marked");
        QTest::newRow("Kelto Solo") << QByteArray("Kelto Solo") << true;
        QTest::newRow("Quadrin Node 1x6") << QByteArray("Quadrin Node 1x6") << true;
        // The whole name must match: a longer one that begins the same is not marked, nor is the
        // shorter one below.
        QTest::newRow("Kelto Solo X") << QByteArray("Kelto Solo X") << false;
        QTest::newRow("Kelto") << QByteArray("Kelto") << false;
        // Fills the slot without a zero, so the comparison has to stop at the slot's end and still
        // see the extra letters.
        QTest::newRow("32 bytes, no zero") << QByteArray("Kelto Solo").append(QByteArray(22, 'x')) << false;
    }

    void soloMarker()
    {
        QFETCH(QByteArray, defaultName);
        QFETCH(bool, marked);
        QByteArray block(ZenthraNodeLayouts::extent(2), '\0');
        // The default name of kind 2 starts at 524, in the part of the block after the first 512
        // bytes.
        block.replace(524, defaultName.size(), defaultName);
        Config::DynamicConfig record;
        QVERIFY(Zenthra::decodeConfigLayout(2, block, record));
        QCOMPARE(record.hasField("KeltoSolo"), marked);
        // The marker is added before the fields of the table, so in a new record it comes first.
        if (marked)
            QCOMPARE(fieldNames(record).first(), QStringLiteral("KeltoSolo"));
    }

    // Decoding only the slots whose bytes changed leaves the record as a decode of the whole
    // block does, for a change at any byte and for a change that brings a marker.
    void decodingChangesMatchesAFullDecode_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<QList<QByteArray>>("nextBlocks");
        for (int kind = 0; kind < Zenthra::kLayoutKindCount; ++kind) {
            const QByteArray previous = patternBlock(kind);
            QList<QByteArray> flipped;
            // Makes one block per byte, 684 of them for kind 0, each with a single bit flipped.
            // Where the flipped byte is the zero after a text, the text grows into the fill bytes
            // behind it.
            for (int offset = 0; offset < previous.size(); ++offset) {
                QByteArray next = previous;
                next[offset] = char(next.at(offset) ^ 0x01);
                flipped << next;
            }
            QTest::addRow("kind %d, each byte in turn", kind) << kind << previous << flipped;
        }
        QByteArray solo = patternBlock(2);
        // The length 11 takes in the zero, which ends the name inside the old pattern text.
        solo.replace(524, 11, QByteArray("Kelto Solo\0", 11));
        QTest::newRow("kind 2, becoming a Solo node") << 2 << patternBlock(2) << QList<QByteArray>{ solo };
        QTest::newRow("kind 6, every byte") << 6 << patternBlock(6)
                                            << QList<QByteArray>{ QByteArray(ZenthraNodeLayouts::extent(6), '\x5a') };
    }
    void decodingChangesMatchesAFullDecode()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, previous);
        QFETCH(QList<QByteArray>, nextBlocks);
        // Lists name, stored type and raw bytes in record order, so that a difference in type or
        // order shows even where the displayed values are the same.
        const auto raw = [](const Config::DynamicConfig& record) {
            QStringList fields;
            for (const Config::Field* field : *record.fields())
                fields << field->name() + QLatin1Char(' ') + QString::number(field->type) + QLatin1Char(' ')
                        + QString::fromLatin1(field->value.toHex());
            return fields;
        };
        for (const QByteArray& next : nextBlocks) {
            Config::DynamicConfig whole;
            // The full decode also starts from the previous block, so both records get their
            // fields in the same order and keep what a decode does not remove.
            QVERIFY(Zenthra::decodeConfigLayout(kind, previous, whole));
            QVERIFY(Zenthra::decodeConfigLayout(kind, next, whole));
            Config::DynamicConfig changes;
            QVERIFY(Zenthra::decodeConfigLayout(kind, previous, changes));
            // The previous block must be the one the record was last decoded from: slots whose
            // bytes are equal in both blocks are taken as already right.
            QVERIFY(Zenthra::decodeConfigLayoutChanges(kind, next, previous, changes));
            QCOMPARE(raw(changes), raw(whole));
        }
        // Either block short of the layout: nothing is written.
        Config::DynamicConfig record;
        QVERIFY(Zenthra::decodeConfigLayout(kind, previous, record));
        const QStringList before = raw(record);
        // Both lengths are checked: first the new block is one byte short, then the previous one.
        QVERIFY(!Zenthra::decodeConfigLayoutChanges(kind, nextBlocks.first().chopped(1), previous, record));
        QVERIFY(!Zenthra::decodeConfigLayoutChanges(kind, nextBlocks.first(), previous.chopped(1), record));
        QCOMPARE(raw(record), before);
    }

    void kind3WithoutConfigNameAppendsIt()
    {
        Config::DynamicConfig record;
        record.getField("Node_Name")->setData(QStringLiteral("znx"));
        const QByteArray encoded = Zenthra::encodeConfigLayout(3, record);
        QCOMPARE(encoded.mid(2, 16), QByteArray(16, '\0'));
        QCOMPARE(encoded.mid(18, 4), QByteArray("znx\0", 4));
        // Encoding changes the record it is given: the missing field is now there, with an empty
        // value, and its slot went out as zeros. The check value is written without adding
        // "config_ok".
        QVERIFY(record.hasField("Config_Name"));
        QVERIFY(record.getField("Config_Name")->value.isEmpty());
        QVERIFY(!record.hasField("config_ok"));
    }

    void kind6TestModeStaysOutOfTheConfigPart()
    {
        Config::DynamicConfig record;
        QVERIFY(Zenthra::decodeConfigLayout(6, patternBlock(6), record));
        const QByteArray before = Zenthra::encodeConfigLayout(6, record);
        // The slot lies at 518, beyond the first 512 bytes, so the edit may show there but must
        // leave the config part as it was.
        record.getField("Test_Mode")->setData(QByteArray::fromHex("2a000000"));
        const QByteArray after = Zenthra::encodeConfigLayout(6, record);
        QCOMPARE(quint8(after[518]), quint8(0x2A));
        QCOMPARE(after.left(512), before.left(512));
    }

    void unknownKindEncodesZeros()
    {
        Config::DynamicConfig record;
        record.getField("Node_Name")->setData(QStringLiteral("x"));
        // An unknown kind is no error here: the result has the usual size and holds only zeros,
        // even though the record has a value.
        QCOMPARE(Zenthra::encodeConfigLayout(7, record), QByteArray(1024, '\0'));
        QCOMPARE(Zenthra::encodeConfigLayout(-1, record), QByteArray(1024, '\0'));
    }

    void compareConfigs_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<QString>("difference"); // the field named, empty when none is
        // Each line of the text is one field, written as name, type and value.
        QTest::newRow("same") << "A#1:5\nB#0:x" << "A#1:5\nB#0:x" << true << "";
        QTest::newRow("value differs") << "A#1:5\nB#0:x" << "A#1:5\nB#0:y" << false << "B";
        // Different field counts make the records unequal, but no field is named.
        QTest::newRow("one more field") << "A#1:5" << "A#1:5\nB#0:x" << false << "";
        // Fields are compared by position and not by name: 5 stands against 6 and then 6 against
        // 5. Matched by name, the two records would be equal.
        QTest::newRow("order and values differ") << "A#1:5\nB#1:6" << "B#1:6\nA#1:5" << false << "B";
        // The names differ at both positions but the values are 5 throughout, so the records count
        // as equal.
        QTest::newRow("order differs, values equal") << "A#1:5\nB#1:5" << "B#1:5\nA#1:5" << true << "";
        // Only the stored bytes count: the number 1 is kept as 1,0,0,0, the same as the byte
        // field.
        QTest::newRow("type differs, bytes equal") << "A#2:1,0,0,0" << "A#1:1" << true << "";
        QTest::newRow("both empty") << "" << "" << true << "";
    }

    void compareConfigs()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(bool, equal);
        QFETCH(QString, difference);
        Config::DynamicConfig before;
        before.fromString(oldText);
        Config::DynamicConfig now;
        now.fromString(newText);
        // Starts empty and must stay so unless a differing field is reported.
        QString named;
        QCOMPARE(Zenthra::compareConfigs(before, now, &named), equal);
        QCOMPARE(named, difference);
        // The name is optional; leaving it out must not change the result.
        QCOMPARE(Zenthra::compareConfigs(before, now), equal);
    }
};

QTEST_GUILESS_MAIN(TestConfigLayouts)
#include "tst_ConfigLayouts.moc"
