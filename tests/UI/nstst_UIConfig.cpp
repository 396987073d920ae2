// netlab: --links 3
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "UI/Config/UIConfig.h"
#include "common/FakeLua.h"
#include "common/FakeZenthra.h"
#include "common/GuiTestMain.h"
#include "common/LogCapture.h"
#include "common/NetLab.h"

#include <QLabel>
#include <QNetworkInterface>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using KeltoManager::Network::InterfaceController;
using KeltoManager::Network::InterfaceEntry;
using KeltoManager::UI::UIConfig;
using KeltoTest::LogCapture;
using KeltoTest::NetLab;

namespace {

// Passes the arguments to the ip tool and succeeds only when NetLab::run returns 0. A failure
// prints the arguments and the tool's output as a warning, so the bare QVERIFY of the caller still
// leaves a reason in the test log.
bool ip(const QStringList& arguments)
{
    QString output;
    const bool ok = NetLab::run(QStringLiteral("ip"), arguments, &output) == 0;
    if (!ok)
        qWarning("ip %s: %s", qPrintable(arguments.join(QLatin1Char(' '))), qPrintable(output));
    return ok;
}

// An adapter plugged in on the app side: a veth pair of its own, the address on one end.
bool plugIn(const QString& name, const QString& addressWithPrefix)
{
    // One letter more makes the peer's name, so kmX1 gets kmX1p. The peer receives no address, and
    // the lists the tests expect hold kmX1 but not kmX1p.
    const QString peer = name + QStringLiteral("p");
    return ip({ "link", "add", name, "type", "veth", "peer", "name", peer }) && ip({ "addr", "add", addressWithPrefix, "brd", "+", "dev", name })
        && ip({ "link", "set", peer, "up" }) && ip({ "link", "set", name, "up" }) && NetLab::waitUntilRunning(name);
}

// Deleting one end of a veth pair removes the other end too, so the peer needs no command of its
// own.
bool unplug(const QString& name) { return ip({ "link", "del", name }); }

// The pointer leads into the controller's own list, so setting enabled through it changes what the
// window sees. It is nullptr for an unlisted name, and callers that dereference it at once must
// name a listed interface. Fetch it again after UpdateInterfaces(), which adds and removes
// entries.
InterfaceEntry* entryNamed(const QString& name)
{
    for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it) {
        if (it->interface.name == name)
            return &*it;
    }
    return nullptr;
}

// Keeps the controller's order, so a comparison with the result checks the position of the entries
// as well as their presence.
QStringList listedNames()
{
    QStringList names;
    for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it)
        names.append(it->interface.name);
    return names;
}

// The names of the disabled entries.
QStringList disabledNames()
{
    QStringList names;
    for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it) {
        if (!it->enabled)
            names.append(it->interface.name);
    }
    return names;
}

// Asks the system through Qt and not the controller, which keeps the expected value independent of
// the list under test. An unknown device gives an empty string.
QString mac(const QString& device) { return QNetworkInterface::interfaceFromName(device).hardwareAddress(); }

} // namespace

// The settings window's network page on the lab's interfaces, as a technician changes them.
class TestUIConfig : public QObject {
    Q_OBJECT

    KeltoTest::FakeLua lua;
    KeltoTest::FakeZenthra zenthra;
    // The window has WA_DeleteOnClose set and may delete itself. QPointer then turns null, so
    // cleanup() cannot delete it a second time.
    QPointer<UIConfig> window;

    // Looks the widget up by object name on each call. Renaming "netifTable" or
    // "selectedInterfacesLabel" in the window makes findChild return null, and the helpers use the
    // result unchecked.
    QTableWidget* table() const { return window->findChild<QTableWidget*>(QStringLiteral("netifTable")); }
    QString countLabel() const { return window->findChild<QLabel*>(QStringLiteral("selectedInterfacesLabel"))->text(); }

    // Builds the window on the two fakes, whose journal and poll counter later show what a click
    // set off. Waiting for exposure matters because click() needs a laid out table to aim at.
    void open()
    {
        window = new UIConfig(nullptr, &lua, &zenthra);
        window->show();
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
                // A cell without a brush has to be told apart from a black one, whose colour would
                // also read 0,0,0.
                colours.append(background.style() == Qt::NoBrush ? QStringLiteral("none")
                                                                  : QStringLiteral("%1,%2,%3")
                                                                        .arg(background.color().red())
                                                                        .arg(background.color().green())
                                                                        .arg(background.color().blue()));
            }
            // Three cells of one colour shrink to a single entry. A row coloured only in part
            // keeps its different values, for example "0,90,150/none", and so fails the
            // comparison.
            colours.removeDuplicates();
            lines.append(cells.join(QLatin1Char('|')) + QLatin1Char('|') + colours.join(QLatin1Char('/')));
        }
        return lines;
    }

    // Finds the row by the text of its first cell, or gives -1. The table puts a blank before the
    // name, so kmA0 is looked up as " kmA0".
    int rowOf(const QString& device) const
    {
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (table()->item(row, 0)->text() == QLatin1Char(' ') + device)
                return row;
        }
        return -1;
    }

    // Sends a real mouse click to the centre of the row's IP cell. visualItemRect() gives viewport
    // coordinates and item views take their mouse events on the viewport, so the event must go
    // there and not to the table itself.
    void click(const QString& device)
    {
        const int row = rowOf(device);
        QVERIFY2(row >= 0, qPrintable(device));
        const QRect cell = table()->visualItemRect(table()->item(row, 1));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Counts exact journal entries since init() last cleared the journal.
    int broadcasts() const { return lua.journal.count(QStringLiteral("broadcast:NetworkInterfaceSelectionChanged")); }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        // Two interfaces with one hardware address, as VLANs of one adapter or a bridge have.
        QVERIFY(ip({ "link", "set", NetLab::appDevice(1), "address", mac(NetLab::appDevice(0)) }));
        // Init() comes after the change of address, so that the entries for kmA0 and kmA1 carry
        // the same one. The comparison below confirms this, as the click tests depend on it.
        InterfaceController::Init();
        QCOMPARE(listedNames(), (QStringList{ "kmA0", "kmA1", "kmA2" }));
        QCOMPARE(entryNamed("kmA1")->interface.hardwareAddress, entryNamed("kmA0")->interface.hardwareAddress);
    }

    // The controller's list and both fakes outlive a single test. Without this reset, an interface
    // switched off by one test would still be off in the next, and the counters would start above
    // zero.
    void init()
    {
        lua.journal.clear();
        zenthra.polls = 0;
        for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it)
            it->enabled = true;
    }

    // Also runs after a test that failed before open(); the pointer is null then and delete does
    // nothing.
    void cleanup() { delete window; }

    void rowsShowTheInterfacesAsListed()
    {
        QVERIFY(NetLab::addAppAddress(0, QStringLiteral("198.18.0.50/24")));
        InterfaceController::UpdateInterfaces();
        // Switched off before the window is built, so this covers the initial colouring. An
        // interface switched off by a click shows 50,50,50 instead of no colour.
        entryNamed("kmA2")->enabled = false;
        open();
        const QString shared = mac("kmA0");
        const QString enabled = QStringLiteral("0,90,150");
        // IPv4 addresses only (each veth also has an IPv6 link-local one); no colour for an
        // interface that starts disabled.
        QCOMPARE(rows(), (QStringList{ " kmA0|198.18.0.1,198.18.0.50|" + shared + "|" + enabled,
                                       " kmA1|198.18.1.1|" + shared + "|" + enabled,
                                       " kmA2|198.18.2.1|" + mac("kmA2") + "|none" }));
        QCOMPARE(countLabel(), QStringLiteral("Selected Network Interfaces: 2"));
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));

        // An address taken away while the window is open.
        QVERIFY(NetLab::removeAppAddress(0, QStringLiteral("198.18.0.50/24")));
        // The test does nothing to the window itself: the controller's notification has to bring
        // the new address list into the open table before UpdateInterfaces() returns.
        InterfaceController::UpdateInterfaces();
        QCOMPARE(rows().first(), " kmA0|198.18.0.1|" + shared + "|" + enabled);
    }

    // kmA0 and kmA1 share a hardware address, so a click handler that looked entries up by MAC
    // would hit the same one for both. One of these two rows would then fail.
    void clickTogglesTheRowsOwnInterface_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("first of two with one MAC") << "kmA0";
        QTest::newRow("second of two with one MAC") << "kmA1";
        QTest::newRow("own MAC") << "kmA2";
    }

    void clickTogglesTheRowsOwnInterface()
    {
        QFETCH(QString, device);
        open();
        QSignalSpy changed(window.data(), &UIConfig::net_interface_selection_changed);
        LogCapture log("NETWORK");
        const QStringList before = rows();

        click(device);
        QCOMPARE(disabledNames(), QStringList{ device });
        QStringList expected = before;
        // The expected table is the earlier one with a single line recoloured, so a change to any
        // other row also fails the test.
        expected[rowOf(device)].replace(QStringLiteral("0,90,150"), QStringLiteral("50,50,50"));
        QCOMPARE(rows(), expected);
        QCOMPARE(countLabel(), QStringLiteral("Selected Network Interfaces: 2"));
        QCOMPARE(log.lines(), QStringList{ "info: Disabling interface: " + device });
        // One click must lead to exactly one broadcast, one signal and one poll.
        QCOMPARE(broadcasts(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(zenthra.polls, qulonglong(1));

        click(device);
        QCOMPARE(disabledNames(), QStringList());
        QCOMPARE(rows(), before);
        QCOMPARE(countLabel(), QStringLiteral("Selected Network Interfaces: 3"));
        // The capture keeps collecting, so the line of the first click is still there in front of
        // the second.
        QCOMPARE(log.lines(), (QStringList{ "info: Disabling interface: " + device, "info: Enabling interface: " + device }));
        QCOMPARE(broadcasts(), 2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(zenthra.polls, qulonglong(2));
    }

    void interfacesAddedAndTwoRemovedAtOnce()
    {
        open();
        QVERIFY(plugIn(QStringLiteral("kmX1"), QStringLiteral("198.18.21.1/24")));
        QVERIFY(plugIn(QStringLiteral("kmX2"), QStringLiteral("198.18.22.1/24")));
        // Both adapters arrive in one refresh and are appended enabled, which raises the count
        // from 3 to 5.
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listedNames(), (QStringList{ "kmA0", "kmA1", "kmA2", "kmX1", "kmX2" }));
        QCOMPARE(rows().mid(3), (QStringList{ " kmX1|198.18.21.1|" + mac("kmX1") + "|0,90,150",
                                              " kmX2|198.18.22.1|" + mac("kmX2") + "|0,90,150" }));
        QCOMPARE(countLabel(), QStringLiteral("Selected Network Interfaces: 5"));

        // An adapter in the middle and one of the new ones go at the same refresh.
        QVERIFY(NetLab::removeLink(2));
        // kmA2 and kmX1 stand at positions 2 and 3. Removing neighbours in one pass catches a loop
        // that steps over the entry moving up into the gap.
        QVERIFY(unplug(QStringLiteral("kmX1")));
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listedNames(), (QStringList{ "kmA0", "kmA1", "kmX2" }));
        const QString shared = mac("kmA0");
        QCOMPARE(rows(), (QStringList{ " kmA0|198.18.0.1|" + shared + "|0,90,150", " kmA1|198.18.1.1|" + shared + "|0,90,150",
                                       " kmX2|198.18.22.1|" + mac("kmX2") + "|0,90,150" }));
        QCOMPARE(countLabel(), QStringLiteral("Selected Network Interfaces: 3"));
        // kmX2 has moved from row 4 to row 2 by now. The click shows that the table still leads to
        // the right entry after the move.
        click(QStringLiteral("kmX2"));
        QCOMPARE(disabledNames(), QStringList{ "kmX2" });
        QCOMPARE(rows().last(), " kmX2|198.18.22.1|" + mac("kmX2") + "|50,50,50");

        // The adapter plugged in again comes back at the end. (The list adds and removes only
        // when the number of interfaces changes: one change per refresh.)
        QVERIFY(unplug(QStringLiteral("kmX2")));
        // The count goes from 3 to 2 here and back to 3 below. Done in one refresh, the two
        // changes would cancel out.
        InterfaceController::UpdateInterfaces();
        QCOMPARE(rows().size(), 2);
        QVERIFY(NetLab::restoreLink(2));
        InterfaceController::UpdateInterfaces();
        QCOMPARE(listedNames(), (QStringList{ "kmA0", "kmA1", "kmA2" }));
        QCOMPARE(rows().last(), " kmA2|198.18.2.1|" + mac("kmA2") + "|0,90,150");
    }

    // The interface went, but the window has not heard of it yet.
    void clickOnAnInterfaceThatWentChangesNothing()
    {
        QVERIFY(plugIn(QStringLiteral("kmX3"), QStringLiteral("198.18.23.1/24")));
        InterfaceController::UpdateInterfaces();
        open();
        const int rowsBefore = table()->rowCount();
        QVERIFY(rowOf(QStringLiteral("kmX3")) >= 0);
        QVERIFY(unplug(QStringLiteral("kmX3")));
        // With the notifier blocked, the controller drops kmX3 but the window keeps its row. The
        // block is lifted straight after the refresh, and the unchanged row count proves that the
        // table is out of date.
        InterfaceController::Notifier().blockSignals(true);
        InterfaceController::UpdateInterfaces();
        InterfaceController::Notifier().blockSignals(false);
        QCOMPARE(table()->rowCount(), rowsBefore);

        QSignalSpy changed(window.data(), &UIConfig::net_interface_selection_changed);
        LogCapture log("NETWORK");
        click(QStringLiteral("kmX3"));
        // The click makes the window notice the difference and rebuild the table to match the
        // controller's list.
        QCOMPARE(rowOf(QStringLiteral("kmX3")), -1);
        QCOMPARE(table()->rowCount(), int(listedNames().size()));
        QCOMPARE(disabledNames(), QStringList());
        // The shortened word matches both "Enabling interface" and "Disabling interface".
        QVERIFY2(log.lines().filter(QStringLiteral("abling interface")).isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(broadcasts(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(zenthra.polls, qulonglong(0));
    }
};

KELTO_GUI_TEST_MAIN(TestUIConfig)
#include "nstst_UIConfig.moc"
