/*
 * Drives the network table of the settings window on an in-memory interface list and checks what
 * each change causes: row text and colours, the count label, log lines, a broadcast, a signal and
 * a poll. init resets the shared fakes and adds three adapters before each test, open creates the
 * window and cleanup deletes it. Tests edit the list directly and then call changed() to tell the
 * window, while clicks go the other way, from the table to the enabled flags in the list. rows()
 * turns the table into text so that a whole state can be compared at once.
 */
#include "Logging/Logging.h"
#include "UI/Config/UIConfig.h"
#include "common/FakeInterfaceList.h"
#include "common/FakeLua.h"
#include "common/FakeZenthra.h"
#include "common/GuiTestMain.h"
#include "common/LogCapture.h"
#include "common/MadeUpInterfaces.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using KeltoManager::Network::InterfaceEntry;
using KeltoManager::UI::UIConfig;
using KeltoTest::interfaceRecord;
using KeltoTest::LogCapture;

namespace {

// Two of them share a hardware address, as VLANs of one adapter or a bridge do.
const QString kSharedMac = QStringLiteral("02:00:00:00:00:a0");
const QString kOwnMac = QStringLiteral("02:00:00:00:00:a2");

// An adapter as Linux lists it: shown under its own name, with its IPv4 addresses and an IPv6
// link-local one.
KeltoManager::Network::InterfaceRecord adapter(const QString& name, const QString& mac, int index, const QStringList& ipv4)
{
    // Index 2, for example, adds fe80::2/64 after the IPv4 addresses. The expected rows leave it
    // out, which shows that the table filters by address family.
    KeltoManager::Network::InterfaceRecord record = interfaceRecord(name, QNetworkInterface::Ethernet, mac, index,
                                                                   ipv4 + QStringList{ QStringLiteral("fe80::%1/64").arg(index) });
    record.humanReadableName = name;
    return record;
}

} // namespace

// The settings window's network page on a made-up interface list, as a technician changes it.
class TestUIConfig : public QObject {
    Q_OBJECT

    KeltoTest::FakeInterfaceList interfaces;
    KeltoTest::FakeLua lua;
    KeltoTest::FakeZenthra zenthra;
    // The window is deleted on close. A QPointer then becomes null, so the delete in cleanup does
    // nothing instead of freeing it twice.
    QPointer<UIConfig> window;

    // Found by object name on each call. findChild gives null when no child has that name, so
    // these names must match the ones set in the window.
    QTableWidget* table() const { return window->findChild<QTableWidget*>(QStringLiteral("netifTable")); }
    QString countLabel() const { return window->findChild<QLabel*>(QStringLiteral("selectedInterfacesLabel"))->text(); }

    void open()
    {
        // The window works on the fakes held by this object, which outlive it because cleanup
        // deletes it after each test.
        window = new UIConfig(interfaces, &lua, &zenthra);
        window->show();
        // Clicks need a window that is laid out and on screen, since they aim at the position of a
        // cell.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Each row as "name|IP|MAC|background".
    QStringList rows() const
    {
        QStringList lines;
        for (int row = 0; row < table()->rowCount(); ++row) {
            QStringList cells;
            QStringList colours;
            for (int column = 0; column < 3; ++column) {
                const QTableWidgetItem* item = table()->item(row, column);
                cells.append(item->text());
                const QBrush background = item->background();
                // A cell without a background has a default brush whose colour still reads as
                // black, so the style has to be tested first to tell "none" from "0,0,0".
                colours.append(background.style() == Qt::NoBrush ? QStringLiteral("none")
                                                                  : QStringLiteral("%1,%2,%3")
                                                                        .arg(background.color().red())
                                                                        .arg(background.color().green())
                                                                        .arg(background.color().blue()));
            }
            // Three cells of one colour shrink to a single entry. A row coloured in part would
            // give something like "0,90,150/none" and fail the comparison.
            colours.removeDuplicates();
            lines.append(cells.join(QLatin1Char('|')) + QLatin1Char('|') + colours.join(QLatin1Char('/')));
        }
        return lines;
    }

    int rowOf(const QString& device) const
    {
        for (int row = 0; row < table()->rowCount(); ++row) {
            // The first column starts with a space, so "kmA0" is looked up as " kmA0".
            if (table()->item(row, 0)->text() == QLatin1Char(' ') + device)
                return row;
        }
        // A missing row is a normal answer: one test expects -1 after an interface has gone.
        return -1;
    }

    void click(const QString& device)
    {
        const int row = rowOf(device);
        QVERIFY2(row >= 0, qPrintable(device));
        // visualItemRect gives viewport coordinates, and an item view takes its mouse events on
        // the viewport, so the click is sent there and not to the table.
        const QRect cell = table()->visualItemRect(table()->item(row, 1));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QStringList listedNames()
    {
        // Taken from the list and not from the table, so a test can compare the two, including
        // their order.
        QStringList names;
        for (const InterfaceEntry& entry : interfaces.entries)
            names.append(entry.interface.name);
        return names;
    }

    // The names of the disabled entries.
    QStringList disabledNames()
    {
        QStringList names;
        for (const InterfaceEntry& entry : interfaces.entries) {
            if (!entry.enabled)
                names.append(entry.interface.name);
        }
        return names;
    }

    int broadcasts() const { return lua.journal.count(QStringLiteral("broadcast:NetworkInterfaceSelectionChanged")); }

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    void init()
    {
        // The fakes live as long as the test object. Without this reset, the totals that the tests
        // expect, such as one broadcast after one click, would include those of earlier tests.
        lua.journal.clear();
        zenthra.polls = 0;
        interfaces.entries.clear();
        interfaces.add(adapter(QStringLiteral("kmA0"), kSharedMac, 2, { QStringLiteral("198.18.0.1/24") }));
        interfaces.add(adapter(QStringLiteral("kmA1"), kSharedMac, 3, { QStringLiteral("198.18.1.1/24") }));
        interfaces.add(adapter(QStringLiteral("kmA2"), kOwnMac, 4, { QStringLiteral("198.18.2.1/24") }));
    }

    // Also runs after a failed test, so the next init clears the list with no window attached to
    // it.
    void cleanup() { delete window; }

    void rowsShowTheInterfacesAsListed()
    {
        interfaces.entry("kmA0")->interface.addressEntries.append(KeltoTest::addressEntry(QStringLiteral("198.18.0.50/24")));
        // Disabled before the window opens, this row has no colour at all, whereas a row disabled
        // by a click turns 50,50,50.
        interfaces.entry("kmA2")->enabled = false;
        open();
        const QString shared = kSharedMac;
        const QString enabled = QStringLiteral("0,90,150");
        // IPv4 addresses only (each veth also has an IPv6 link-local one); no colour for an
        // interface that starts disabled.
        QCOMPARE(rows(), (QStringList{ " kmA0|198.18.0.1,198.18.0.50|" + shared + "|" + enabled,
                                       " kmA1|198.18.1.1|" + shared + "|" + enabled,
                                       " kmA2|198.18.2.1|" + kOwnMac + "|none" }));
        // Three adapters less the disabled kmA2.
        QCOMPARE(countLabel(), QStringLiteral("Selected Network Interfaces: 2"));
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));

        // An address taken away while the window is open.
        interfaces.entry("kmA0")->interface = adapter(QStringLiteral("kmA0"), kSharedMac, 2, { QStringLiteral("198.18.0.1/24") });
        // Editing the entry does not touch the table by itself; the window takes up the new
        // address on this call.
        interfaces.changed();
        QCOMPARE(rows().first(), " kmA0|198.18.0.1|" + shared + "|" + enabled);
    }

    void clickTogglesTheRowsOwnInterface_data()
    {
        // Two cases share a hardware address: a lookup by MAC could toggle the wrong one of them,
        // or both.
        QTest::addColumn<QString>("device");
        QTest::newRow("first of two with one MAC") << "kmA0";
        QTest::newRow("second of two with one MAC") << "kmA1";
        QTest::newRow("own MAC") << "kmA2";
    }

    void clickTogglesTheRowsOwnInterface()
    {
        QFETCH(QString, device);
        open();
        // Created after open, so signals sent while opening are left out. The broadcasts and polls
        // are counted from init, so the totals below also require that opening the window causes
        // none.
        QSignalSpy changed(window.data(), &UIConfig::net_interface_selection_changed);
        LogCapture log("NETWORK");
        const QStringList before = rows();

        click(device);
        QCOMPARE(disabledNames(), QStringList{ device });
        QStringList expected = before;
        // Just the clicked row changes colour in the expected text, so a change to its neighbour
        // with the same MAC fails the comparison.
        expected[rowOf(device)].replace(QStringLiteral("0,90,150"), QStringLiteral("50,50,50"));
        QCOMPARE(rows(), expected);
        QCOMPARE(countLabel(), QStringLiteral("Selected Network Interfaces: 2"));
        QCOMPARE(log.lines(), QStringList{ "info: Disabling interface: " + device });
        QCOMPARE(broadcasts(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(zenthra.polls, qulonglong(1));

        click(device);
        QCOMPARE(disabledNames(), QStringList());
        QCOMPARE(rows(), before);
        QCOMPARE(countLabel(), QStringLiteral("Selected Network Interfaces: 3"));
        QCOMPARE(log.lines(), (QStringList{ "info: Disabling interface: " + device, "info: Enabling interface: " + device }));
        // Totals since init: each of the two clicks adds one broadcast, one signal and one poll.
        QCOMPARE(broadcasts(), 2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(zenthra.polls, qulonglong(2));
    }

    void interfacesAddedAndTwoRemovedAtOnce()
    {
        open();
        const QString macX1 = QStringLiteral("02:00:00:00:00:b1");
        const QString macX2 = QStringLiteral("02:00:00:00:00:b2");
        interfaces.add(adapter(QStringLiteral("kmX1"), macX1, 11, { QStringLiteral("198.18.21.1/24") }));
        interfaces.add(adapter(QStringLiteral("kmX2"), macX2, 12, { QStringLiteral("198.18.22.1/24") }));
        interfaces.changed();
        QCOMPARE(listedNames(), (QStringList{ "kmA0", "kmA1", "kmA2", "kmX1", "kmX2" }));
        // Skips the three rows that were there before. New interfaces are appended and start
        // enabled, hence the count of 5.
        QCOMPARE(rows().mid(3), (QStringList{ " kmX1|198.18.21.1|" + macX1 + "|0,90,150",
                                              " kmX2|198.18.22.1|" + macX2 + "|0,90,150" }));
        QCOMPARE(countLabel(), QStringLiteral("Selected Network Interfaces: 5"));

        // An adapter in the middle and one of the new ones go at the same refresh.
        interfaces.remove(QStringLiteral("kmA2"));
        // kmA2 and kmX1 are neighbours at rows 2 and 3. Once row 2 is taken out, kmX1 moves up
        // into its place, so a forward pass that steps on regardless would miss it.
        interfaces.remove(QStringLiteral("kmX1"));
        interfaces.changed();
        QCOMPARE(listedNames(), (QStringList{ "kmA0", "kmA1", "kmX2" }));
        const QString shared = kSharedMac;
        QCOMPARE(rows(), (QStringList{ " kmA0|198.18.0.1|" + shared + "|0,90,150", " kmA1|198.18.1.1|" + shared + "|0,90,150",
                                       " kmX2|198.18.22.1|" + macX2 + "|0,90,150" }));
        QCOMPARE(countLabel(), QStringLiteral("Selected Network Interfaces: 3"));
        // kmX2 has moved from row 4 to row 2. The click must reach the entry that belongs to the
        // row now, not the one that stood there before.
        click(QStringLiteral("kmX2"));
        QCOMPARE(disabledNames(), QStringList{ "kmX2" });
        QCOMPARE(rows().last(), " kmX2|198.18.22.1|" + macX2 + "|50,50,50");

        // The adapter plugged in again comes back at the end, one change per refresh.
        interfaces.remove(QStringLiteral("kmX2"));
        interfaces.changed();
        QCOMPARE(rows().size(), 2);
        interfaces.add(adapter(QStringLiteral("kmA2"), kOwnMac, 4, { QStringLiteral("198.18.2.1/24") }));
        interfaces.changed();
        QCOMPARE(listedNames(), (QStringList{ "kmA0", "kmA1", "kmA2" }));
        QCOMPARE(rows().last(), " kmA2|198.18.2.1|" + kOwnMac + "|0,90,150");
    }

    // The interface went, but the window has not heard of it yet.
    void clickOnAnInterfaceThatWentChangesNothing()
    {
        interfaces.add(adapter(QStringLiteral("kmX3"), QStringLiteral("02:00:00:00:00:b3"), 13, { QStringLiteral("198.18.23.1/24") }));
        open();
        const int rowsBefore = table()->rowCount();
        QVERIFY(rowOf(QStringLiteral("kmX3")) >= 0);
        interfaces.remove(QStringLiteral("kmX3"));
        // Confirms the starting point: changed() was not called, so the table still shows the row
        // of the removed interface.
        QCOMPARE(table()->rowCount(), rowsBefore);

        QSignalSpy changed(window.data(), &UIConfig::net_interface_selection_changed);
        LogCapture log("NETWORK");
        click(QStringLiteral("kmX3"));
        // The click itself makes the window catch up: the stale row goes and the table is as long
        // as the list again.
        QCOMPARE(rowOf(QStringLiteral("kmX3")), -1);
        QCOMPARE(table()->rowCount(), int(listedNames().size()));
        QCOMPARE(disabledNames(), QStringList());
        // "abling interface" is common to the enabling and disabling messages, so either of them
        // would be caught.
        QVERIFY2(log.lines().filter(QStringLiteral("abling interface")).isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(broadcasts(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(zenthra.polls, qulonglong(0));
    }
};

KELTO_GUI_TEST_MAIN(TestUIConfig)
#include "tst_UIConfig.moc"
