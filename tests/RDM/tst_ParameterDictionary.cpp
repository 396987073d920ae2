/*
 * Checks the RDM parameter dictionary: its definitions, the value tables they link to, and the
 * lookups by PID, identifier and field name. The sizes, limits and table samples are typed in here
 * a second time and compared with what BuildParameterTables produced, while further tests check
 * rules across all entries. The tests share the global maps "fields" and "tables", which
 * initTestCase fills first. Definitions and tables are compared by address as well as by content,
 * because other code holds pointers to them.
 */
#include "Logging/Logging.h"
#include "RDM/ParameterDictionary.h"
#include "common/LogCapture.h"

#include <QSet>
#include <QtTest>

using namespace KeltoManager::RDM;

namespace {

// "2,1,32t" for a 2-byte, a 1-byte and a 32-byte text field; "" for none.
QString layout(const QVector<RDMParameterField>& fields)
{
    // Joining an empty list gives an empty string, so a command without fields matches "" in the
    // rows. The packed list mark is not added here but by standardSizes().
    QStringList parts;
    for (const RDMParameterField& field : fields)
        parts.append(QString::number(field.size) + (field.isString ? QStringLiteral("t") : QString()));
    return parts.join(QLatin1Char(','));
}

// Sums in int, so the total is not limited to the range of the one-byte sizes.
// PARAMETER_DESCRIPTION, for example, gives 2 + 6*1 + 3*4 + 32 = 52.
int total(const QVector<RDMParameterField>& fields)
{
    int sum = 0;
    for (const RDMParameterField& field : fields)
        sum += field.size;
    return sum;
}

} // namespace

class TestParameterDictionary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Logging is set up before the tables are built, and both before the other tests, which
        // read the global maps directly.
        KeltoManager::Logging::initLogging(false);
        BuildParameterTables();
    }

    // Rows refer to definitions and fields to tables by address; a second build must keep
    // every address and every count.
    void secondBuildKeepsEntriesInPlace()
    {
        // The counts match the 62 rows of standardSizes and the 14 rows of valueTables. A new
        // parameter or table needs a new count here, and a row there to have its contents checked.
        QCOMPARE(int(fields.size()), 62);
        QCOMPARE(int(tables.size()), 14);
        const RDMParameterDefinition* deviceInfo = &fields.at(QStringLiteral("DEVICE_INFO"));
        const RDMValueTable* categories = &tables.at(QStringLiteral("Table A-5"));
        const RDMValueTable* lampStates = &tables.at(QStringLiteral("Table A-8"));

        // The pointers above were taken before this call, so clearing and refilling the maps, or
        // replacing an entry by a new object, could make them differ or dangle.
        BuildParameterTables();
        QCOMPARE(int(fields.size()), 62);
        QCOMPARE(int(tables.size()), 14);
        QCOMPARE(&fields.at(QStringLiteral("DEVICE_INFO")), deviceInfo);
        QCOMPARE(&tables.at(QStringLiteral("Table A-5")), categories);
        // The links inside the definitions must point at the map's own tables, not at copies.
        // LAMP_STATE (0x0403) uses one table for both its GET answer and its SET request.
        QCOMPARE(FindResponseField(*deviceInfo, QStringLiteral("Product Category")).link, categories);
        QCOMPARE(FindParameterDefinition(0x0403).get.response.first().link, lampStates);
        QCOMPARE(FindParameterDefinition(0x0403).set.request.first().link, lampStates);
    }

    void lookups()
    {
        const RDMParameterDefinition& missing = FindParameterDefinition(0x8000);
        // A miss returns one shared empty definition by reference, so callers can recognise it by
        // address and read its fields without a null check.
        QCOMPARE(&missing, &EmptyParameterDefinition());
        QVERIFY(missing.displayName.isEmpty());
        QCOMPARE(missing.pid, quint16(0));
        QVERIFY(missing.get.response.isEmpty() && missing.set.request.isEmpty());
        // The field lookup also accepts an unknown PID and gives an empty list, so a loop over the
        // result does nothing.
        QVERIFY(FindResponseFields(0x8000).isEmpty());

        const QVector<RDMParameterField>& supported = FindResponseFields(0x0050);
        QCOMPARE(layout(supported), QStringLiteral("2"));
        QCOMPARE(supported.first().name, QStringLiteral("Parameter ID"));
        QVERIFY(FindParameterDefinition(0x0050).get.responsePackedList);

        const RDMParameterDefinition& invert = fields.at(QStringLiteral("DISPLAY_INVERT"));
        // EnumList is not a field name: the choice is marked by the enumList flag, so a search by
        // that name ends at the shared empty field with size 0.
        const RDMParameterField& noField = FindResponseField(invert, QStringLiteral("EnumList"));
        QCOMPARE(&noField, &EmptyParameterField());
        QCOMPARE(noField.size, quint8(0));
        const RDMParameterField& choice = invert.get.response.first();
        QVERIFY(choice.enumList);
        // With enumList set, the name is not a label but the choices themselves, separated by
        // commas. Spaces after the commas would become part of the choices.
        QCOMPARE(choice.name.split(QLatin1Char(',')), (QStringList{ "Off", "On", "Auto" }));

        const RDMParameterField& category
            = FindResponseField(fields.at(QStringLiteral("DEVICE_INFO")), QStringLiteral("Product Category"));
        QCOMPARE(category.size, quint8(2));
        QCOMPARE(category.link, &tables.at(QStringLiteral("Table A-5")));
        // Exact names only.
        QCOMPARE(&FindResponseField(fields.at(QStringLiteral("DEVICE_INFO")), QStringLiteral("product category")),
                 &EmptyParameterField());

        // Names are taken as they stand.
        QCOMPARE(FindParameterDefinition(0x00A0).displayName, QStringLiteral("Langugage Capabilities"));
        QVERIFY(fields.count(QStringLiteral("LANGUGAGE_CAPABILITIES")));
        QCOMPARE(FindResponseFields(0x0343).last().name, QStringLiteral("Numer of Curves"));
    }

    void identifierMissWarnsAndInsertsNothing()
    {
        // The capture has to exist before the lookup whose warning it records.
        KeltoTest::LogCapture log("RDM");
        const RDMParameterDefinition& missing = FindParameterByIdentifier(QStringLiteral("NO_SUCH_PARAMETER"));
        QCOMPARE(&missing, &EmptyParameterDefinition());
        // The lookup must search without operator[], which would add an empty definition for the
        // unknown key and raise the count to 63.
        QCOMPARE(int(fields.size()), 62);
        QVERIFY(!fields.count(QStringLiteral("NO_SUCH_PARAMETER")));
        // Counted before the successful lookup below, so it covers the miss alone: one warning,
        // not one per step of the search.
        QCOMPARE(log.messages(spdlog::level::warn).size(), 1);
        QCOMPARE(&FindParameterByIdentifier(QStringLiteral("DEVICE_LABEL")),
                 &fields.at(QStringLiteral("DEVICE_LABEL")));
    }

    // The field sizes typed in again from the standards: a typo in either shows here.
    // Columns: GET request, GET response (a leading "*" for a packed list item), SET data
    // length limits and SET request.
    void standardSizes_data()
    {
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QString>("getRequest");
        QTest::addColumn<QString>("getResponse");
        QTest::addColumn<int>("setMin");
        QTest::addColumn<int>("setMax");
        QTest::addColumn<QString>("setRequest");
        // The identifier becomes the row's tag, and standardSizes() uses that tag as the key into
        // the dictionary. A row must therefore carry the exact key, not a free description.
        auto row = [](const char* identifier, quint16 pid, const char* getRequest, const char* getResponse, int setMin,
                      int setMax, const char* setRequest) {
            QTest::newRow(identifier) << pid << QString::fromLatin1(getRequest) << QString::fromLatin1(getResponse)
                                      << setMin << setMax << QString::fromLatin1(setRequest);
        };
        // For a packed list the layout describes one item, not the whole answer; "*2" means any
        // number of two-byte items.
        row("SUPPORTED_PARAMETERS", 0x0050, "", "*2", 0, 0, "");
        row("PARAMETER_DESCRIPTION", 0x0051, "2", "2,1,1,1,1,1,1,4,4,4,32t", 0, 0, "");
        row("DEVICE_INFO", 0x0060, "", "2,2,2,4,2,1,1,2,2,1", 0, 0, "");
        // Empty layouts with limits 0, 0 mean that the dictionary describes no data for either
        // command; the entry itself must still exist.
        row("PRODUCT_DETAIL_ID_LIST", 0x0070, "", "", 0, 0, "");
        row("DEVICE_MODEL_DESCRIPTION", 0x0080, "", "32t", 0, 0, "");
        row("MANUFACTURER_LABEL", 0x0081, "", "32t", 0, 0, "");
        // The only row whose SET limits differ: a label may have any length from 0 to 32 bytes.
        // The other rows with a SET request have a fixed length.
        row("DEVICE_LABEL", 0x0082, "", "32t", 0, 32, "32t");
        row("FACTORY_DEFAULTS", 0x0090, "", "1", 0, 0, "");
        row("LANGUGAGE_CAPABILITIES", 0x00A0, "", "*2", 0, 0, "");
        row("LANGUAGE", 0x00B0, "", "2", 2, 2, "2");
        row("SOFTWARE_VERSION_LABEL", 0x00C0, "", "32t", 0, 0, "");
        row("BOOT_SOFTWARE_VERSION_ID", 0x00C1, "", "4", 0, 0, "");
        row("BOOT_SOFTWARE_VERSION_LABEL", 0x00C2, "", "32t", 0, 0, "");
        row("DMX_PERSONALITY", 0x00E0, "", "1,1", 1, 1, "1");
        row("DMX_PERSONALITY_DESCRIPTION", 0x00E1, "1", "1,2,32t", 0, 0, "");
        row("DMX_START_ADDRESS", 0x00F0, "", "2", 2, 2, "2");
        // Three fields make one packed item of 2+1+2 = 5 bytes, which is the step from item to
        // item when decoding.
        row("SLOT_INFO", 0x0120, "", "*2,1,2", 0, 0, "");
        row("SLOT_DESCRIPTION", 0x0121, "2", "2,32t", 0, 0, "");
        row("DEFAULT_SLOT_VALUE", 0x0122, "", "*2,1", 0, 0, "");
        row("DMX_BLOCK_ADDRESS", 0x0140, "", "2,2", 2, 2, "2");
        // The limits count bytes, not fields: 2+2+2+1 = 7.
        row("DMX_FAIL_MODE", 0x0141, "", "2,2,2,1", 7, 7, "2,2,2,1");
        row("DMX_STARTUP_MODE", 0x0142, "", "2,2,2,1", 7, 7, "2,2,2,1");
        row("SENSOR_DEFINITION", 0x0200, "1", "1,1,1,1,2,2,2,2,1,32t", 0, 0, "");
        row("SENSOR_VALUE", 0x0201, "1", "1,2,2,2,2", 1, 1, "1");
        // There is no GET answer here, yet SET takes one byte, so an empty response does not mean
        // that the parameter is without use.
        row("RECORD_SENSORS", 0x0202, "", "", 1, 1, "1");
        row("DIMMER_INFO", 0x0340, "", "2,2,2,2,1,1,1", 0, 0, "");
        row("MINIMUM_LEVEL", 0x0341, "", "2,2,1", 5, 5, "2,2,1");
        row("MAXIMUM_LEVEL", 0x0342, "", "2", 2, 2, "2");
        row("CURVE", 0x0343, "", "1,1", 1, 1, "1");
        row("CURVE_DESCRIPTION", 0x0344, "1", "1,32t", 0, 0, "");
        row("OUTPUT_RESPONSE_TIME", 0x0345, "", "1,1", 1, 1, "1");
        row("OUTPUT_RESPONSE_TIME_DESCRIPTION", 0x0346, "1", "1,32t", 0, 0, "");
        row("MODULATION_FREQUENCY", 0x0347, "", "1,1", 1, 1, "1");
        row("MODULATION_FREQUENCY_DESCRIPTION", 0x0348, "1", "1,4,32t", 0, 0, "");
        row("DEVICE_HOURS", 0x0400, "", "4", 4, 4, "4");
        row("LAMP_HOURS", 0x0401, "", "4", 4, 4, "4");
        row("LAMP_STRIKES", 0x0402, "", "4", 4, 4, "4");
        row("LAMP_STATE", 0x0403, "", "1", 1, 1, "1");
        row("LAMP_ON_MODE", 0x0404, "", "1", 1, 1, "1");
        row("DEVICE_POWER_CYCLES", 0x0405, "", "4", 4, 4, "4");
        row("BURN_IN", 0x0440, "", "1", 1, 1, "1");
        row("DISPLAY_INVERT", 0x0500, "", "1", 1, 1, "1");
        row("DISPLAY_LEVEL", 0x0501, "", "1", 1, 1, "1");
        row("PAN_INVERT", 0x0600, "", "1", 1, 1, "1");
        row("TILT_INVERT", 0x0601, "", "1", 1, 1, "1");
        row("PAN_TILT_SWAP", 0x0602, "", "1", 1, 1, "1");
        row("REAL_TIME_CLOCK", 0x0603, "", "2,1,1,1,1,1", 7, 7, "2,1,1,1,1,1");
        // GET and SET differ: the answer is one two-byte field, while the request takes two of
        // them, 4 bytes in all. The SET layout cannot be derived from the GET layout.
        row("LOCK_PIN", 0x0640, "", "2", 4, 4, "2,2");
        // Differs in the same way: GET answers 1+1 bytes, SET sends 2+1 = 3.
        row("LOCK_STATE", 0x0641, "", "1,1", 3, 3, "2,1");
        row("LOCK_STATE_DESCRIPTION", 0x0642, "1", "1,32t", 0, 0, "");
        row("IDENTIFY_DEVICE", 0x1000, "", "1", 1, 1, "1");
        row("RESET_DEVICE", 0x1001, "", "", 1, 1, "1");
        row("POWER_STATE", 0x1010, "", "1", 1, 1, "1");
        row("PERFORM_SELFTEST", 0x1020, "", "1", 1, 1, "1");
        row("SELF_TEST_DESCRIPTION", 0x1021, "1", "1,32t", 0, 0, "");
        row("CAPTURE_PRESET", 0x1030, "", "", 0, 0, "");
        row("PRESET_PLAYBACK", 0x1031, "", "", 0, 0, "");
        row("IDENTIFY_MODE", 0x1040, "", "1", 1, 1, "1");
        row("PRESET_INFO", 0x1041, "", "", 0, 0, "");
        row("PRESET_STATUS", 0x1042, "", "", 0, 0, "");
        row("PRESET_MERGEMODE", 0x1043, "", "", 0, 0, "");
        row("POWER_ON_SELF_TEST", 0x1044, "", "1", 1, 1, "1");
    }
    void standardSizes()
    {
        QFETCH(quint16, pid);
        QFETCH(QString, getRequest);
        QFETCH(QString, getResponse);
        QFETCH(int, setMin);
        QFETCH(int, setMax);
        QFETCH(QString, setRequest);
        // find() leaves the map unchanged on a miss, and the check after it stops the row before
        // the end iterator is dereferenced.
        const auto entry = fields.find(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(entry != fields.end());
        const RDMParameterDefinition& definition = entry->second;
        QCOMPARE(definition.pid, pid);
        // The lookup by PID must reach the very object stored under the identifier, so both ways
        // show the same definition.
        QCOMPARE(&FindParameterDefinition(pid), &definition);
        QCOMPARE(layout(definition.get.request), getRequest);
        // Puts the mark in front of the layout, so a wrong packed flag fails the same comparison
        // as a wrong size.
        const QString packed = definition.get.responsePackedList ? QStringLiteral("*") : QString();
        QCOMPARE(packed + layout(definition.get.response), getResponse);
        // QCOMPARE wants the same type on both sides, hence the casts to the int of the columns.
        QCOMPARE(int(definition.set.requestPdlMin), setMin);
        QCOMPARE(int(definition.set.requestPdlMax), setMax);
        QCOMPARE(layout(definition.set.request), setRequest);
    }

    // Across the whole dictionary: one definition per PID, and every fixed-size SET takes
    // exactly the bytes of its fields.
    void definitionsAreConsistent()
    {
        // Two identifiers with one PID would leave it unclear which of them a lookup by PID
        // returns.
        QSet<quint16> pids;
        for (const auto& [identifier, definition] : fields) {
            // QVERIFY2 prints the identifier; inside this loop a plain failure would not tell
            // which entry broke the rule.
            QVERIFY2(!pids.contains(definition.pid), qPrintable(identifier));
            pids.insert(definition.pid);
            // Both flags are set on every entry, even on DEVICE_INFO, which has no SET fields.
            // They do not tell whether a command carries data; the field lists do.
            QVERIFY2(definition.getSupported && definition.setSupported, qPrintable(identifier));
            const RDMCommandDefinition& set = definition.set;
            QVERIFY2(set.requestPdlMin <= set.requestPdlMax, qPrintable(identifier));
            // Only the upper limit is compared with the sum, so DEVICE_LABEL with 0 to 32 bytes
            // passes too. Entries without SET fields are skipped.
            if (!set.request.isEmpty())
                QVERIFY2(set.requestPdlMax == total(set.request), qPrintable(identifier));
            // The upper limit may exceed the sum of the fields but not fall below it, or a
            // complete answer would not fit. Packed lists are exempt, since their fields describe
            // a single item.
            if (!definition.get.response.isEmpty())
                QVERIFY2(definition.get.responsePdlMax >= total(definition.get.response)
                             || definition.get.responsePackedList,
                         qPrintable(identifier));
        }
        // The SET of SENSOR_VALUE answers like its GET; RECORD_SENSORS and RESET_DEVICE have
        // no GET.
        QCOMPARE(layout(FindParameterDefinition(0x0201).set.response), QStringLiteral("1,2,2,2,2"));
        // A maximum of 0 goes with the empty GET response in the row of this parameter.
        QCOMPARE(FindParameterDefinition(0x0202).get.responsePdlMax, quint8(0));
        QCOMPARE(FindParameterDefinition(0x1001).set.request.first().link,
                 &tables.at(QStringLiteral("Table ResetType")));
    }

    void valueTables_data()
    {
        // A row gives the title, the number of entries and one sample name with its value. The
        // row's tag is again the map key, here the table name.
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        QTest::newRow("Table A-4") << "Status Type Defines" << 8 << "ERROR_CLEARED" << 0x14;
        QTest::newRow("Table A-5") << "Product Category Defines" << 61 << "FIXTURE_MOVING_YOKE" << 0x0102;
        QTest::newRow("Table A-6") << "Product Detail Defines" << 80 << "CONTROLLABLE_BREAKER" << 0x0A02;
        QTest::newRow("Table A-8") << "Lamp State Defines" << 6 << "ERROR" << 0x7F;
        QTest::newRow("Table A-9") << "Lamp On Mode Defines" << 4 << "AFTER_CAL" << 0x03;
        QTest::newRow("Table A-10") << "Self Test Defines" << 2 << "ALL" << 0xFF;
        QTest::newRow("Table A-11") << "Power State Defines" << 4 << "NORMAL" << 0xFF;
        QTest::newRow("Table A-12") << "Sensor Type Defines" << 31 << "ANGULAR_VELOCITY" << 0x15;
        QTest::newRow("Table A-13") << "Sensor Unit Defines" << 29 << "BYTE" << 0x1C;
        QTest::newRow("Table A-14") << "Sensor Unit Prefix Defines" << 21 << "DECA" << 0x11;
        QTest::newRow("Table A-15") << "Data Type Defines" << 9 << "SIGNED_DWORD" << 0x08;
        QTest::newRow("Table A-16") << "Command Class Defines" << 3 << "GET_SET" << 0x03;
        // Values are kept as 32-bit ints, so 0xFFFF is 65535 and stays distinct from the -1 that
        // valueTables() uses for a missing name.
        QTest::newRow("Table A-17") << "Response NACK Reason Code Defines" << 12 << "Timeout" << 0xFFFF;
        QTest::newRow("Table ResetType") << "Reset Types" << 2 << "COLD" << 0xFF;
    }
    void valueTables()
    {
        QFETCH(QString, title);
        QFETCH(int, count);
        QFETCH(QString, name);
        QFETCH(int, value);
        const auto entry = tables.find(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(entry != tables.end());
        QCOMPARE(entry->second.title, title);
        QCOMPARE(entry->second.values.size(), count);
        // The default -1 equals none of the expected values, so a name absent from the table fails
        // here instead of passing as 0.
        QCOMPARE(entry->second.values.value(name, -1), value);
        // Values are unique within a table.
        const QList<qint32> values = entry->second.values.values();
        // A set drops duplicates, so its size equals the count only if no two names share a value.
        // That keeps a search from value to name unambiguous.
        QCOMPARE(QSet<qint32>(values.begin(), values.end()).size(), count);
    }

    // A choice list shows the names in map order.
    void namesInQStringOrder()
    {
        // The keys come sorted by name and not by value: ERROR stands first although its value is
        // 0x7F. A position in such a list is therefore not the number to send.
        QCOMPARE(tables.at(QStringLiteral("Table A-8")).values.keys(),
                 (QStringList{ "ERROR", "NOT_PRESENT", "OFF", "ON", "STANDBY", "STRIKE" }));
        QVERIFY(!tables.at(QStringLiteral("Table A-12")).values.contains(QStringLiteral("POSITION_X")));
    }
};

// Runs the tests without a GUI application object; the moc output is included because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestParameterDictionary)
#include "tst_ParameterDictionary.moc"
