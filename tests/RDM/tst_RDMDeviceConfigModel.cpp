/*
 * Checks that panel models arrive intact when a signal carries them by value, over both a direct
 * and a queued connection. Two models are built from parameter table entries, emitted through a
 * small sender object and captured by a lambda. Titles, row order, definition pointers, flags and
 * formatters are then compared. The parameter tables must be built before any row is made, because
 * rows point into them.
 */
#include "Logging/Logging.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMDeviceConfigModel.h"

#include <QtTest>

using KeltoManager::RDM::fields;
using KeltoManager::UI::RDMDeviceConfigModel;
using KeltoManager::UI::RDMDeviceConfigRow;

namespace {

class PanelSender : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void panels(QVector<KeltoManager::UI::RDMDeviceConfigModel> models);
};

// The definition is the address of the table's own entry, not a copy, so the identifier must be a
// key of the table and the entry must outlive the row.
RDMDeviceConfigRow row(const char* label, const char* identifier, const char* fieldKey, bool fixedInfo = false)
{
    RDMDeviceConfigRow made;
    made.label = QString::fromLatin1(label);
    made.definition = &fields.at(QString::fromLatin1(identifier));
    made.fieldKey = QString::fromLatin1(fieldKey);
    made.fixedInfo = fixedInfo;
    return made;
}

} // namespace

class TestRDMDeviceConfigModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        KeltoManager::RDM::BuildParameterTables();
        // A queued connection copies its arguments through Qt's meta-type system, so registration
        // comes before the queued case runs.
        KeltoManager::UI::registerConfigModelMetaTypes();
    }

    void copiesKeepRowsAndDefinitions_data()
    {
        QTest::addColumn<Qt::ConnectionType>("connection");
        QTest::newRow("direct") << Qt::DirectConnection;
        QTest::newRow("queued") << Qt::QueuedConnection;
    }
    void copiesKeepRowsAndDefinitions()
    {
        QFETCH(Qt::ConnectionType, connection);
        RDMDeviceConfigModel info{ QStringLiteral("Device Info"), {} };
        info.rows.append(row("RDM Version", "DEVICE_INFO", "RDM Protocol Version", true));
        // High byte is the major version, low byte the minor: 0x0100 gives 1 and 0, shown as
        // "1.0".
        info.rows.last().formatter
            = [](quint32 value) { return QStringLiteral("%1.%2").arg(value >> 8).arg(value & 0xFF); };
        info.rows.append(row("Model", "DEVICE_MODEL_DESCRIPTION", "Model Description", true));
        RDMDeviceConfigModel config{ QStringLiteral("Config"),
                                     { row("Invert Display", "DISPLAY_INVERT", "EnumList") } };

        PanelSender sender;
        QVector<RDMDeviceConfigModel> received;
        connect(
            &sender, &PanelSender::panels, this, [&](QVector<RDMDeviceConfigModel> models) { received = models; },
            connection);
        Q_EMIT sender.panels({ info, config });
        // A direct connection has filled the vector by now; a queued one needs the event loop,
        // which this macro runs while it waits.
        QTRY_COMPARE(received.size(), 2);

        QCOMPARE(received[0].title, QStringLiteral("Device Info"));
        QCOMPARE(received[1].title, QStringLiteral("Config"));
        QCOMPARE(received[0].rows.size(), 2);
        QCOMPARE(received[0].rows[0].label, QStringLiteral("RDM Version"));
        QCOMPARE(received[0].rows[1].label, QStringLiteral("Model"));
        // Compares addresses: a copied row must still point at the same table entry.
        QCOMPARE(received[0].rows[0].definition, &fields.at(QStringLiteral("DEVICE_INFO")));
        QCOMPARE(received[0].rows[0].pid(), quint16(0x0060));
        QCOMPARE(received[0].rows[1].definition, &fields.at(QStringLiteral("DEVICE_MODEL_DESCRIPTION")));
        QCOMPARE(received[1].rows[0].definition, &fields.at(QStringLiteral("DISPLAY_INVERT")));
        QVERIFY(received[0].rows[0].fixedInfo);
        QVERIFY(!received[1].rows[0].fixedInfo);
        QCOMPARE(received[1].rows[0].fieldKey, QStringLiteral("EnumList"));
        QVERIFY(received[0].rows[0].formatter);
        QCOMPARE(received[0].rows[0].formatter(0x0100), QStringLiteral("1.0"));
        // A row given no formatter must stay without one after the copy.
        QVERIFY(!received[0].rows[1].formatter);
    }
};

QTEST_GUILESS_MAIN(TestRDMDeviceConfigModel)
#include "tst_RDMDeviceConfigModel.moc"
