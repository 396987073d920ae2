/*
 * Tests how a record of named, typed fields stores its values, turns into text and is read back.
 * The text holds one line per field, name#type:value, where type 0 is a text, 1 an integer and 2 a
 * list of bytes in decimal. The text tests mostly compare records through describe, which yields
 * one name|type|value string per field in list order, with bytes in hex. The last tests turn to
 * the field list itself: who shares it, what is copied, and how fields are found by name.
 */
#include "Config/DynamicConfig.h"
#include "Logging/Logging.h"
#include "common/DescribeConfig.h"

#include <QRandomGenerator>
#include <QtTest>

using KeltoManager::Config::DynamicConfig;
using KeltoManager::Config::Field;
using KeltoManager::Config::FieldType;

using KeltoTest::describe;

class TestDynamicConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    void fieldEncodings()
    {
        Field field(QStringLiteral("x"));
        field.setData(-2);
        // -2 is 0xFFFFFFFE and is stored lowest byte first, as fe ff ff ff.
        QCOMPARE(field.getValue(), QByteArray::fromHex("feffffff"));
        QCOMPARE(field.getValueInt(), -2);
        field.setData(QStringLiteral("Stage left"));
        // The ten characters are stored with a closing zero byte, so the length 11 is given
        // explicitly; getValueString leaves that byte out again.
        QCOMPARE(field.getValue(), QByteArray("Stage left\0", 11));
        QCOMPARE(field.getValueString(), QStringLiteral("Stage left"));
        // A short value reads as if the missing bytes were zero.
        field.setData(QByteArray::fromHex("0102"));
        QCOMPARE(field.getValueInt(), 0x0201);
        field.setData(QByteArray());
        QCOMPARE(field.getValueInt(), 0);
    }

    void toStringExample()
    {
        DynamicConfig config;
        config.getField(QStringLiteral("Node_Name"))->setData(QStringLiteral("Stage left"));
        // getField creates a field that is missing, so the order of these calls is the order of
        // the lines in the text.
        config.getField(QStringLiteral("DMX_Rate"))->setData(40);
        config.getField(QStringLiteral("IPAddress"))->setData(QByteArray::fromHex("0a000007"));
        config.addField(QStringLiteral("Empty"))->setData(QString());
        config.addField(QStringLiteral("Fresh"));
        // A field set to an empty text is written as type 0 with nothing after the colon, while
        // one that never got data is written as integer 0. Line breaks stand between the fields
        // only, not after the last.
        QCOMPARE(config.toString(), QStringLiteral("Node_Name#0:Stage left\nDMX_Rate#1:40\nIPAddress#2:10,0,0,7\nEmpty#0:\nFresh#1:0"));
        QCOMPARE(DynamicConfig().toString(), QString());
    }

    void fromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("example") << QStringLiteral("Node_Name#0:Stage left\nDMX_Rate#1:40\nIPAddress#2:10,0,0,7")
                                 << QStringList{ "Node_Name|0|Stage left", "DMX_Rate|1|40", "IPAddress|2|0a 00 00 07" };
        // A line without a value makes no field at all, rather than one holding an empty text.
        QTest::newRow("empty value is skipped") << QStringLiteral("Node_Name#0:") << QStringList{};
        QTest::newRow("unknown type digit") << QStringLiteral("Node_Name#7:abc") << QStringList{};
        // The empty piece counts as 0 and 300 is cut to its low byte: 300 = 0x12C, which leaves
        // 2c.
        QTest::newRow("bytes with empty piece and overflow") << QStringLiteral("B#2:1,,300")
                                                             << QStringList{ "B|2|01 00 2c" };
        QTest::newRow("negative byte") << QStringLiteral("B#2:-1,x") << QStringList{ "B|2|ff 00" };
        // A number that can't be read still makes the field, with the value 0. The same holds for
        // the next row, whose number is above the int limit of 2147483647 and is not wrapped
        // round.
        QTest::newRow("integer not a number") << QStringLiteral("N#1:forty") << QStringList{ "N|1|0" };
        QTest::newRow("integer overflow") << QStringLiteral("N#1:99999999999") << QStringList{ "N|1|0" };
        QTest::newRow("negative integer") << QStringLiteral("N#1:-40") << QStringList{ "N|1|-40" };
        // The carriage return has to go before the value is taken, or the text would read as
        // "left" plus a control character. The closing line break adds no field.
        QTest::newRow("crlf lines") << QStringLiteral("A#0:left\r\nB#1:7\r\nC#2:1,2\r\n")
                                    << QStringList{ "A|0|left", "B|1|7", "C|2|01 02" };
        // The line is split at its first marker, #0:, so the later #1: remains part of the text.
        QTest::newRow("value holding a marker") << QStringLiteral("Node_Name#0:Rig #1:A")
                                                << QStringList{ "Node_Name|0|Rig #1:A" };
        QTest::newRow("name needs a character") << QStringLiteral("#0:abc") << QStringList{};
        QTest::newRow("no separator") << QStringLiteral("garbage line\n\n#\n#0\n#0:") << QStringList{};
        // %1 and %2 are what QString::arg replaces. Text put together with chained arg calls would
        // alter this name or value, and the write and reread in fromString would show it.
        QTest::newRow("placeholders in name and value") << QStringLiteral("Rig %1 %2#0:50% of %1")
                                                        << QStringList{ "Rig %1 %2|0|50% of %1" };
        // The third line changes both type and value of A, but A keeps its place before B.
        QTest::newRow("later line overwrites in place") << QStringLiteral("A#1:1\nB#1:2\nA#0:one")
                                                        << QStringList{ "A|0|one", "B|1|2" };
    }

    void fromString()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        DynamicConfig config;
        config.fromString(text);
        QCOMPARE(describe(config), expected);

        // What is read writes back to text that reads the same.
        DynamicConfig reread;
        // The text need not equal the input: 1,,300 was read as 01 00 2c and is written as 1,0,44,
        // which gives the same bytes.
        reread.fromString(config.toString());
        QCOMPARE(describe(reread), expected);
    }

    void fromStringKeepsUnmentionedFields()
    {
        DynamicConfig config;
        config.getField(QStringLiteral("Keep"))->setData(5);
        config.getField(QStringLiteral("Node_Name"))->setData(QStringLiteral("old"));
        // The empty value is skipped, so Node_Name keeps "old" instead of being cleared. Keep
        // isn't named in the text and stays, and New goes to the end.
        config.fromString(QStringLiteral("Node_Name#0:\nNew#1:3"));
        QCOMPARE(describe(config), (QStringList{ "Keep|1|5", "Node_Name|0|old", "New|1|3" }));
    }

    void lineBreaksCannotInjectFields()
    {
        DynamicConfig config;
        // Written out as it is, this value would start a second line that reads as an IPAddress
        // field. toString therefore puts a space in place of each of the two breaks.
        config.getField(QStringLiteral("Node_Name"))->setData(QStringLiteral("evil\nIPAddress#2:0,0,0,0\rx"));
        config.getField(QStringLiteral("IPAddress"))->setData(QByteArray::fromHex("0a000007"));
        const QString text = config.toString();
        // Two fields need exactly one separator, so a second line break could only come from the
        // value.
        QCOMPARE(text.count(QLatin1Char('\n')), 1);
        QVERIFY(!text.contains(QLatin1Char('\r')));

        DynamicConfig read;
        read.fromString(text);
        QCOMPARE(describe(read), (QStringList{ "Node_Name|0|evil IPAddress#2:0,0,0,0 x", "IPAddress|2|0a 00 00 07" }));
    }

    void roundTripOfRandomRecords()
    {
        auto* random = QRandomGenerator::global();
        // The alphabet holds the format's own separators and two letters beyond ASCII, so values
        // can look like markers.
        const QString alphabet = QStringLiteral("abcXYZ_09 #:,.-\u00e9\u4e2d");
        auto randomText = [&](int minLength) {
            QString text;
            const int length = minLength + int(random->bounded(12));
            for (int i = 0; i < length; ++i)
                text.append(alphabet[int(random->bounded(alphabet.size()))]);
            return text;
        };
        for (int round = 0; round < 300; ++round) {
            DynamicConfig original;
            const int count = int(random->bounded(20));
            for (int i = 0; i < count; ++i) {
                // The numbered prefix keeps names distinct, since addField returns the existing
                // field for a known name. # is taken out because a name such as a#1:b would be
                // split too early.
                Field* field = original.addField(QStringLiteral("F%1_").arg(i) + randomText(0).remove(QLatin1Char('#')));
                switch (random->bounded(3)) {
                case 0:
                    // At least one character is needed: an empty text is skipped on reading, and
                    // the field would be missing from the reread record.
                    field->setData(randomText(1));
                    break;
                case 1:
                    // The cast from 32 random bits also yields negative numbers.
                    field->setData(int(random->generate()));
                    break;
                default: {
                    // The array starts with undefined contents, so the loop below has to fill each
                    // byte; bounded(256) gives 0 to 255.
                    QByteArray bytes(1 + int(random->bounded(16)), Qt::Uninitialized);
                    for (char& byte : bytes)
                        byte = char(random->bounded(256));
                    field->setData(bytes);
                }
                }
            }
            DynamicConfig read;
            read.fromString(original.toString());
            QCOMPARE(describe(read), describe(original));
        }
    }

    void sharingThroughCopyAndAssign()
    {
        // Created with new so that it can be destroyed halfway through, while other records still
        // hold its list.
        auto* first = new DynamicConfig;
        first->getField(QStringLiteral("A"))->setData(1);

        DynamicConfig second;
        second.getField(QStringLiteral("Old"))->setData(9);
        // From here second uses first's list, and its own list with Old is let go. The write
        // through second below is therefore seen through first.
        second.assign(first);
        second.assign(first); // same list: nothing happens
        second.getField(QStringLiteral("A"))->setData(2);
        QCOMPARE(first->getField(QStringLiteral("A"))->getValueInt(), 2);
        QVERIFY(!second.hasField(QStringLiteral("Old")));

        DynamicConfig copy(*first);
        delete first; // the list lives on with its other holders
        QCOMPARE(copy.getField(QStringLiteral("A"))->getValueInt(), 2);
        // This compares the list pointers, not the contents: both records hold the very same list.
        QCOMPARE(second.fields(), copy.fields());

        // A deep copy has a list and fields of its own, so it still reads 2 after copy is set to
        // 3.
        const DynamicConfig deep = copy.deepCopy();
        copy.getField(QStringLiteral("A"))->setData(3);
        QCOMPARE(deep.fields()->first()->getValueInt(), 2);
        QVERIFY(deep.fields() != copy.fields());
    }

    void copyFieldsOnlyTouchesKnownNames()
    {
        DynamicConfig target;
        target.getField(QStringLiteral("A"))->setData(1);
        target.getField(QStringLiteral("B"))->setData(QStringLiteral("b"));
        DynamicConfig source;
        source.getField(QStringLiteral("Extra"))->setData(5);
        source.getField(QStringLiteral("B"))->setData(QByteArray::fromHex("0102"));
        // B takes over type and bytes, going from a text to 01 02. Extra isn't in the target and
        // is left out; A has no counterpart in the source and stays 1.
        target.copyFields(&source);
        QCOMPARE(describe(target), (QStringList{ "A|1|1", "B|2|01 02" }));
        target.copyFields(&target);
        QCOMPARE(describe(target), (QStringList{ "A|1|1", "B|2|01 02" }));
    }

    void removeAndLookups()
    {
        DynamicConfig config;
        for (int i = 0; i < 1000; ++i)
            config.addField(QStringLiteral("F%1").arg(i))->setData(i);
        Field* f500 = config.getField(QStringLiteral("F500"));
        QCOMPARE(f500->getValueInt(), 500);
        // Adding a name that exists returns the field already there, so names stay unique.
        QCOMPARE(config.addField(QStringLiteral("F500")), f500);
        config.removeField(QStringLiteral("F500"));
        config.removeField(QStringLiteral("absent"));
        QVERIFY(!config.hasField(QStringLiteral("F500")));
        QCOMPARE(config.fields()->size(), 999);
        // Removal closes the gap: F501 moves from index 501 to 500.
        QCOMPARE(config.fields()->at(500)->name(), QStringLiteral("F501"));
        // Names are case-sensitive.
        QVERIFY(!config.hasField(QStringLiteral("f1")));
        // The lookup creates the field anew at the end, without its former value 500, hence the 0
        // in the text.
        config.getField(QStringLiteral("F500"));
        QCOMPARE(config.fields()->last()->name(), QStringLiteral("F500"));
        QCOMPARE(config.toString().split(QLatin1Char('\n')).last(), QStringLiteral("F500#1:0"));
    }
};

QTEST_GUILESS_MAIN(TestDynamicConfig)
#include "tst_DynamicConfig.moc"
