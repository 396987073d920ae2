// The program as a technician leaves it running, for tests/netns/log-budget-run (which starts
// the simulators, measures the log and reports): the real program with --log, its USB
// interface list left open, the interface with the given serial number opened in "RDM/DMX"
// with a click on its row, and the DMX generator sending a sine to the open interfaces. Run
// by hand, inside the lab only:
//   tests/netns/netlab-run --links 1 --peer-ips 2 -- build/tests/Logging_bench_LogBudget --usb KSIM0001
// It prints "ready" once the interface is open and the generator runs, then every 5 s
// "responders N" (RDM responders online over Art-Net and USB), and runs until it is killed.
#include "Application/ProcessServices.h"
#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "UI/ChangeLog/ChangeLogWindow.h"
#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "UI/Main/MainWindow.h"
#include "UI/USBList/UIUSBList.h"
#include "UI/USBList/USBListRows.h"
#include "USB/USBDevice.h"
#include "USB/USBNode.h"
#include "common/ProgramDriving.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <string>

#include <unistd.h>

using namespace KeltoManager;
using KeltoTest::click;
using KeltoTest::topLevel;

namespace {

[[noreturn]] void fail(const char* what)
{
    std::printf("failed: %s\n", what);
    std::fflush(nullptr);
    ::_exit(1);
}

void require(const char* what, const std::function<bool()>& done, int timeoutMs)
{
    if (!QTest::qWaitFor(done, timeoutMs))
        fail(what);
}

int respondersOnline()
{
    int online = 0;
    for (const ArtNet::ArtRdmDevice* responder : ArtNet::ArtNet::instance().rdmDevices())
        online += responder->online ? 1 : 0;
    return online;
}

const UI::USBListRow* rowOf(const QString& serial)
{
    for (const UI::USBListRow& row : ProcessServices::usbListRows().rows()) {
        if (row.entry.serialNumber == serial)
            return &row;
    }
    return nullptr;
}

class Driver {
public:
    explicit Driver(QString serial) : serial(std::move(serial)) {}

    void run()
    {
        auto* window = topLevel<UI::MainWindow>();
        if (!window)
            fail("no main window");
        if (auto* startLog = topLevel<UI::ChangeLogWindow>())
            startLog->close();
        openInterface(*window);
        startGenerator(*window);
        std::printf("ready\n");
        std::fflush(stdout);
        QObject::connect(&report, &QTimer::timeout, [] {
            std::printf("responders %d\n", respondersOnline());
            std::fflush(stdout);
        });
        report.start(5000);
    }

private:
    // Left open: the list tests every port it cannot open again at each refresh.
    void openInterface(UI::MainWindow& window)
    {
        click(window.findChild<QToolButton*>(QStringLiteral("usbNodeButton")));
        auto* list = topLevel<UI::UIUSBList>();
        if (!list)
            fail("no USB interface list");
        require("interface listed", [this] { return rowOf(serial) && rowOf(serial)->available; }, 10000);
        QTableWidget* table = list->table();
        const QList<QTableWidgetItem*> found = table->findItems(serial, Qt::MatchExactly);
        if (found.isEmpty())
            fail("interface not in the table");
        click(table->viewport(), table->visualItemRect(found.first()).center());
        require("interface open", [this] {
            const UI::USBListRow* row = rowOf(serial);
            return row && row->node && row->node->device->state() == USB::USBDevice::State::Open;
        }, 10000);
    }

    void startGenerator(UI::MainWindow& window)
    {
        click(window.findChild<QToolButton*>(QStringLiteral("dmxGenButton")));
        auto* generator = topLevel<UI::DMXGeneratorWindow>();
        if (!generator)
            fail("no DMX generator");
        generator->findChild<QComboBox*>(QStringLiteral("protField"))->setCurrentIndex(UI::DMXGeneratorWindow::UsbProtocol);
        generator->findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        click(generator->findChild<QPushButton*>(QStringLiteral("startBtn")));
        require("generator running", [generator] { return generator->isRunning(); }, 5000);
    }

    const QString serial;
    QTimer report;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "--usb") {
        std::fprintf(stderr, "usage: %s --usb SERIAL\n", argv[0]);
        return 2;
    }
    if (const int skipped = KeltoTest::outsideTheLab())
        return skipped;
    Driver driver(QString::fromLocal8Bit(argv[2]));
    char logOption[] = "--log";
    return KeltoTest::runProgram(argv[0], { logOption }, [&driver] { driver.run(); });
}
