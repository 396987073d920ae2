/*
 * Checks how a snapshot tells whether a record was written to since it was taken, and whether the
 * values still match. The two answers differ on purpose: isUntouched turns false even when a write
 * stores the same bytes, while sameValues compares what is there. Each data row carries a write as
 * a function, which the test runs between taking the snapshot and asking both questions.
 */
#include "Config/DynamicConfig.h"
#include "Config/RecordSnapshot.h"

#include <QtTest>

#include <functional>

using KeltoManager::Config::DynamicConfig;
using KeltoManager::Config::RecordSnapshot;

namespace {

using Write = std::function<void(DynamicConfig&)>;

// Each call builds a record with a field list of its own, so two samples are equal in content but
// share nothing.
DynamicConfig sampleRecord()
{
    DynamicConfig record;
    record.getField(QStringLiteral("Node_Name"))->setData(QStringLiteral("Stage left"));
    record.getField(QStringLiteral("DMX_Rate"))->setData(40);
    record.getField(QStringLiteral("IPAddress"))->setData(QByteArray::fromHex("c6120064"));
    // The lookup alone adds the field; it stays without data until a row fills it.
    record.getField(QStringLiteral("VENDOR"));
    return record;
}

} // namespace

// Lets a std::function travel through a test data column and QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Write)

class TestRecordSnapshot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Any write counts as a touch, even one that stores the same bytes again: the record is
    // then read anew, never taken as unchanged wrongly.
    void writesAreSeen_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<bool>("untouched");
        QTest::addColumn<bool>("sameValues");
        QTest::newRow("nothing") << Write([](DynamicConfig&) {}) << true << true;
        // getField hands out a writable field, yet looking up an existing one and reading it must
        // not count as a write.
        QTest::newRow("a read") << Write([](DynamicConfig& r) { r.getField(QStringLiteral("DMX_Rate"))->getValueInt(); })
                                << true << true;
        QTest::newRow("a number") << Write([](DynamicConfig& r) { r.getField(QStringLiteral("DMX_Rate"))->setData(41); })
                                  << false << false;
        QTest::newRow("the same number again")
            << Write([](DynamicConfig& r) { r.getField(QStringLiteral("DMX_Rate"))->setData(40); }) << false << true;
        // This goes straight to the bytes, past setData, so the snapshot can't rely on setData to
        // notice writes. 'e' is 0x65 and replaces 0x64.
        QTest::newRow("a byte in place")
            << Write([](DynamicConfig& r) { r.getField(QStringLiteral("IPAddress"))->value[3] = 'e'; }) << false << false;
        QTest::newRow("a text") << Write([](DynamicConfig& r) {
            r.getField(QStringLiteral("Node_Name"))->setData(QStringLiteral("Stage right"));
        }) << false << false;
        // The bytes stay as they were, so sameValues holds: it doesn't compare types.
        QTest::newRow("the type only")
            << Write([](DynamicConfig& r) { r.getField(QStringLiteral("IPAddress"))->type = KeltoManager::Config::Int; })
            << false << true;
        QTest::newRow("an empty value filled")
            << Write([](DynamicConfig& r) { r.getField(QStringLiteral("VENDOR"))->setData(QByteArray("K")); })
            << false << false;
        QTest::newRow("a field added") << Write([](DynamicConfig& r) { r.getField(QStringLiteral("LED_NODE")); }) << false
                                       << false;
        // Name and bytes are the same again, but the new field goes to the end of the list, and
        // sameValues counts that as a difference.
        QTest::newRow("a field removed and made again") << Write([](DynamicConfig& r) {
            r.removeField(QStringLiteral("Node_Name"));
            r.getField(QStringLiteral("Node_Name"))->setData(QStringLiteral("Stage left"));
        }) << false << false;
        // The record switches to another list with equal contents, which is a touch but no change
        // of values.
        QTest::newRow("another record's fields taken") << Write([](DynamicConfig& r) {
            const DynamicConfig other = sampleRecord();
            r.assign(&other);
        }) << false << true;
    }
    void writesAreSeen()
    {
        QFETCH(Write, write);
        QFETCH(bool, untouched);
        QFETCH(bool, sameValues);
        DynamicConfig record = sampleRecord();
        const RecordSnapshot snapshot(record);
        write(record);
        QCOMPARE(snapshot.isUntouched(record), untouched);
        QCOMPARE(snapshot.sameValues(record), sameValues);
    }

    // The snapshot keeps the values it was taken with, whatever is written afterwards.
    void valuesAreKept()
    {
        DynamicConfig record = sampleRecord();
        const RecordSnapshot snapshot(record);
        // If the snapshot saw this write in its own copy, both sides would change together and the
        // difference would go unnoticed.
        record.getField(QStringLiteral("IPAddress"))->value[0] = '\x0a';
        QString difference;
        QVERIFY(!snapshot.sameValues(record, &difference));
        QCOMPARE(difference, QStringLiteral("IPAddress"));
        record.getField(QStringLiteral("IPAddress"))->setData(QByteArray::fromHex("c6120064"));
        QVERIFY(snapshot.sameValues(record));
        // Restoring the old bytes makes the values equal again but doesn't undo the touch.
        QVERIFY(!snapshot.isUntouched(record));
    }
};

QTEST_GUILESS_MAIN(TestRecordSnapshot)
#include "tst_RecordSnapshot.moc"
