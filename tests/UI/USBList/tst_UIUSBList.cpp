#include "Logging/Logging.h"
#include "UI/USBList/UIUSBList.h"
#include "UI/USBList/USBListRows.h"
#include "USB/USBDevice.h"
#include "USB/USBNode.h"
#include "common/FakeDialogs.h"
#include "common/LogCapture.h"
#include "common/UsbInterfaceRig.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QSerialPort>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace KeltoManager;
using KeltoTest::FakePortEnumerator;
using UI::UIUSBList;
using USB::USBDevice;

namespace {

constexpr int kWaitMs = KeltoTest::UsbInterfaceRig::kWaitMs;
const QColor kGrey(40, 40, 40);
const QColor kBlue(0, 90, 150);
const QColor kRed(100, 15, 15);

struct Rig : KeltoTest::UsbInterfaceRig {
    explicit Rig(Logging::WarningLimiter::Clock logClock = {}) : UsbInterfaceRig({}, std::move(logClock))
    {
        dialogs.onCritical = [this](const QString& title, const QString& text) { boxes << title + " | " + text; };
    }

    USBDevice* device(int row) const { return rows.rows().at(row).node->device; }

    UI::USBListRows rows{ settings };
    KeltoTest::FakeDialogs dialogs;
    QStringList boxes;
};

QColor colourOf(const UIUSBList& window, int row) { return window.table()->item(row, 0)->background().color(); }
QComboBox* modeBox(const UIUSBList& window, int row) { return qobject_cast<QComboBox*>(window.table()->cellWidget(row, 3)); }

void click(const UIUSBList& window, int row, int column)
{
    QTableWidget* table = window.table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, column)).center());
}

bool waitForState(USBDevice* device, USBDevice::State state)
{
    return QTest::qWaitFor([&] { return device->state() == state; }, kWaitMs);
}

// A1, B2 and C3, in that order.
struct ThreeInterfaces : Rig {
    ThreeInterfaces()
    {
        addInterface("B2");
        addInterface("C3");
    }

    // Opens A1 from the window and pulls it out; true once its row is marked lost.
    bool pullOutFirst(const UIUSBList& window)
    {
        click(window, 0, 0);
        if (!waitForState(device(0), USBDevice::State::Open))
            return false;
        first.unplug();
        // The next RDM frame finds the line gone.
        controller.flushTod();
        return QTest::qWaitFor([&] { return rows.rows().first().lost; }, kWaitMs);
    }

    KeltoTest::UsbInterfaceSim& first = addInterface("A1");
};

} // namespace

class TestUIUSBList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KeltoTest::UsbInterfaceRig::quietLogs();
    }

    void form()
    {
        Rig rig;
        UIUSBList window(rig.rows);
        QCOMPARE(window.objectName(), QStringLiteral("UIUSBList"));
        QCOMPARE(window.windowTitle(), QStringLiteral("USB List"));
        QVERIFY(window.testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(window.refreshButton()->text(), QStringLiteral(" Refresh List "));
        QCOMPARE(window.refreshTimer()->interval(), 2000);
        QTableWidget* table = window.table();
        QCOMPARE(table->objectName(), QStringLiteral("usbListUI"));
        QStringList headers;
        for (int column = 0; column < table->columnCount(); ++column)
            headers << table->horizontalHeaderItem(column)->text();
        QCOMPARE(headers, (QStringList{ "Port", "Name", "SN", "Type" }));
        QCOMPARE(table->focusPolicy(), Qt::NoFocus);
        QVERIFY(!table->verticalHeader()->isVisible());
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
    }

    // Every port with a serial number gets a row and its interface; a free port is grey, one
    // taken by another program red with its mode box off, and grey again once it is let go.
    void rows()
    {
        Rig rig;
        KeltoTest::UsbInterfaceSim& first = rig.addInterface("A1");
        KeltoTest::UsbInterfaceSim& taken = rig.addInterface("B2");
        rig.ports.add(FakePortEnumerator::port("/dev/ttyS9", ""));
        auto other = std::make_unique<QSerialPort>(taken.portPath());
        QVERIFY(other->open(QIODevice::ReadWrite));

        UIUSBList window(rig.rows);
        QTableWidget* table = window.table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), first.portPath());
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Interface A1"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("A1"));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("B2"));
        QCOMPARE(table->item(0, 2)->textAlignment(), int(Qt::AlignCenter));
        QStringList modes;
        for (int i = 0; i < modeBox(window, 0)->count(); ++i)
            modes << modeBox(window, 0)->itemText(i);
        QCOMPARE(modes, (QStringList{ "RDM/DMX", "RDM", "DMX" }));
        QCOMPARE(rig.settings.Nodes().size(), 2);
        QCOMPARE(rig.controller.devices().size(), 2);

        QCOMPARE(colourOf(window, 0), kGrey);
        QVERIFY(modeBox(window, 0)->isEnabled());
        QCOMPARE(colourOf(window, 1), kRed);
        QVERIFY(!modeBox(window, 1)->isEnabled());
        click(window, 1, 0);
        QCOMPARE(rig.device(1)->state(), USBDevice::State::Closed);

        other.reset();
        window.USBRefresh();
        QCOMPARE(colourOf(window, 1), kGrey);
        QVERIFY(modeBox(window, 1)->isEnabled());
    }

    // A click on any column opens the interface in the chosen mode and closes it again.
    // While its thread ends, clicks are ignored and the row takes none; then it is enabled.
    void openAndClose_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("mode");
        QTest::newRow("port column, RDM/DMX") << 0 << 0;
        QTest::newRow("name column, RDM") << 1 << 1;
        QTest::newRow("serial column, DMX") << 2 << 2;
    }
    void openAndClose()
    {
        QFETCH(int, column);
        QFETCH(int, mode);
        Rig rig;
        rig.addInterface("A1");
        UIUSBList window(rig.rows);
        USBDevice* device = rig.device(0);
        modeBox(window, 0)->setCurrentIndex(mode);
        click(window, 0, column);
        QVERIFY(waitForState(device, USBDevice::State::Open));
        QCOMPARE(device->worker()->mode(), mode);
        QCOMPARE(colourOf(window, 0), kBlue);
        QVERIFY(!modeBox(window, 0)->isEnabled());
        QCOMPARE(rig.settings.OpenDevices(), QVector<USBDevice*>{ device });

        click(window, 0, column);
        QCOMPARE(device->state(), USBDevice::State::Closing);
        QCOMPARE(window.table()->item(0, 0)->flags(), Qt::NoItemFlags);
        window.USBSelectionChanged(0, column);
        QCOMPARE(device->state(), USBDevice::State::Closing);
        QVERIFY(waitForState(device, USBDevice::State::Closed));
        QVERIFY(window.table()->item(0, 0)->flags() & Qt::ItemIsEnabled);
        QCOMPARE(colourOf(window, 0), kGrey);
        QVERIFY(modeBox(window, 0)->isEnabled());
        QVERIFY(rig.boxes.isEmpty());
    }

    // The port was free when tested, but is taken when the worker opens it.
    void openFails()
    {
        Rig rig;
        KeltoTest::UsbInterfaceSim& sim = rig.addInterface("A1");
        UIUSBList window(rig.rows);
        QSerialPort other(sim.portPath());
        QVERIFY(other.open(QIODevice::ReadWrite));
        click(window, 0, 0);
        QVERIFY(waitForState(rig.device(0), USBDevice::State::Closed));
        QCOMPARE(rig.boxes, QStringList{ "USB Device A1 | Could not open USB device - A1" });
        QCOMPARE(colourOf(window, 0), kRed);
    }

    // A port that cannot be opened is tested again at every refresh while the window is open;
    // its failure is logged once a minute.
    void portThatCannotBeOpened()
    {
        qint64 now = 0;
        Rig rig([&now] { return now; });
        rig.ports.add(FakePortEnumerator::port(QStringLiteral("/dev/kelto-no-such-port"), "GONE"));
        const auto usbChannel = Logging::getLogger("USB");
        usbChannel->set_level(spdlog::level::trace);
        KeltoTest::LogCapture log("USB");
        UIUSBList window(rig.rows);
        for (int refresh = 0; refresh < 10; ++refresh)
            window.USBRefresh();
        QCOMPARE(colourOf(window, 0), kRed);
        QCOMPARE(log.messages(spdlog::level::critical).filter("COULD NOT OPEN PORT").size(), 1);
        now += 60000; // a minute later
        window.USBRefresh();
        window.USBRefresh();
        QCOMPARE(log.messages(spdlog::level::critical).filter("COULD NOT OPEN PORT").size(), 2);
        usbChannel->set_level(spdlog::level::off);
    }

    // The rows outlive the window: an open interface is shown again, blue, with its mode.
    void closeWindowWithAnInterfaceOpen()
    {
        Rig rig;
        rig.addInterface("A1");
        rig.addInterface("B2");
        auto* window = new UIUSBList(rig.rows);
        QPointer<UIUSBList> watched = window;
        modeBox(*window, 1)->setCurrentIndex(2);
        click(*window, 1, 0);
        QVERIFY(waitForState(rig.device(1), USBDevice::State::Open));
        window->show();
        window->close();
        QTRY_VERIFY(watched.isNull());
        QCOMPARE(rig.device(1)->state(), USBDevice::State::Open);

        UIUSBList again(rig.rows);
        QCOMPARE(again.table()->rowCount(), 2);
        QCOMPARE(colourOf(again, 1), kBlue);
        QCOMPARE(modeBox(again, 1)->currentIndex(), 2);
        QVERIFY(!modeBox(again, 1)->isEnabled());
        QCOMPARE(colourOf(again, 0), kGrey);
    }

    // An interface pulled out while open, and a port that left the system's list: their rows
    // go at the next refresh, with their interfaces.
    void lostAndVanished()
    {
        ThreeInterfaces rig;
        UIUSBList window(rig.rows);
        QVERIFY(rig.pullOutFirst(window));
        QCOMPARE(rig.rows.rows().first().node, nullptr);
        window.USBSelectionChanged(0, 0);

        rig.ports.remove("A1");
        rig.ports.remove("C3");
        Q_EMIT window.refreshButton()->pressed();
        QCOMPARE(window.table()->rowCount(), 1);
        QCOMPARE(window.table()->item(0, 2)->text(), QStringLiteral("B2"));
        QCOMPARE(rig.settings.Nodes().size(), 1);
        QCOMPARE(rig.controller.devices().size(), 1);
    }

    // An interface pulled out and plugged back before the next refresh: its port never left the
    // list, but its row goes and a new one, with a new interface, comes last. Every row then
    // acts on the interface it names, and the new interface's state and mode reach the window.
    void lostAndPluggedBack()
    {
        ThreeInterfaces rig;
        UIUSBList window(rig.rows);
        QVERIFY(rig.pullOutFirst(window));
        rig.ports.remove("A1");
        KeltoTest::UsbInterfaceSim& back = rig.addInterface("A1");

        window.USBRefresh();
        QTableWidget* table = window.table();
        QCOMPARE(table->rowCount(), 3);
        QStringList serials;
        for (int row = 0; row < table->rowCount(); ++row)
            serials << table->item(row, 2)->text();
        QCOMPARE(serials, (QStringList{ "B2", "C3", "A1" }));
        QCOMPARE(table->item(2, 0)->text(), back.portPath());
        QCOMPARE(rig.settings.Nodes().size(), 3);

        modeBox(window, 2)->setCurrentIndex(2);
        for (int row = 0; row < table->rowCount(); ++row) {
            USBDevice* named = rig.node(table->item(row, 2)->text())->device;
            click(window, row, 0);
            QVERIFY(waitForState(named, USBDevice::State::Open));
            QCOMPARE(rig.settings.OpenDevices(), QVector<USBDevice*>{ named });
            // Painted again when the worker reports open: the row takes clicks once more.
            QTRY_VERIFY(table->item(row, 0)->flags() & Qt::ItemIsEnabled);
            QCOMPARE(colourOf(window, row), kBlue);
            click(window, row, 0);
            QVERIFY(waitForState(named, USBDevice::State::Closed));
            QTRY_VERIFY(table->item(row, 0)->flags() & Qt::ItemIsEnabled);
            QCOMPARE(colourOf(window, row), kGrey);
        }
        QCOMPARE(rig.node("A1")->device->worker()->mode(), 2);
        QVERIFY(rig.boxes.isEmpty());
    }
};

QTEST_MAIN(TestUIUSBList)
#include "tst_UIUSBList.moc"
