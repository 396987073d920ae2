// netlab: --links 3
#include "Application/Application.h"
#include "Application/ProcessServices.h"
#include "ArtNet/ArtNet.h"
#include "Shutdown/ShutdownRegistry.h"
#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "UI/Main/MainWindow.h"
#include "UI/USBList/UIUSBList.h"
#include "common/GuiTestMain.h"
#include "common/NetLab.h"
#include "sim/RdmSimResponder.h"
#include "sim/UsbInterfaceSim.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <memory>

using KeltoManager::UI::MainWindow;

namespace {

// The same executable plays two parts, chosen by whether this environment variable is set. Without
// it, the Qt Test runner starts its own binary again once for each data row, with the scenario
// name in the variable. The child then sets up that scenario in the real program, prints a marker
// line and closes its main window. The parent collects the child's output, starts its clock at the
// marker, and checks the exit code, the texts and the time taken.
const char* const kChildScenario = "KELTO_MAINWINDOW_CHILD";

// A worker that ignores quit(), as one stuck in a blocking write would.
class StuckThread : public QThread {
protected:
    void run() override
    {
        // No event loop runs here, so quit() has nothing to end and a wait for this thread can
        // only time out. The sleep keeps the loop from using up a core.
        for (;;)
            QThread::msleep(5);
    }
};

// The program itself, with its real services, until its main window is closed. Returns 3
// when the event loop comes back instead of the process ending.
// Opens the first interface of the USB list in the child program and waits for its
// responders, as a technician would before closing the program.
bool openUsbInterfaceWithResponders(MainWindow* window)
{
    window->findChild<QToolButton*>(QStringLiteral("usbNodeButton"))->click();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* list = qobject_cast<KeltoManager::UI::UIUSBList*>(widget)) {
            if (!QTest::qWaitFor([list] { return list->table()->rowCount() > 0; }, 5000))
                return false;
            list->USBSelectionChanged(0, 0);
            // One device is enough, and the list is that of the whole ArtNet instance, not of this
            // interface alone.
            return QTest::qWaitFor([] { return !KeltoManager::ArtNet::ArtNet::instance().rdmDevices().isEmpty(); }, 15000);
        }
    }
    return false;
}

int runChild(int argc, char** argv)
{
    KeltoManager::Application app(argc, argv);
    const QByteArray scenario = qgetenv(kChildScenario);
    if (scenario == "stuck-worker") {
        auto* stuck = new StuckThread;
        // Never deleted here, as destroying a QThread that is still running is fatal in Qt.
        stuck->start();
        KeltoManager::ProcessServices::shutdownRegistry().addThread(QStringLiteral("stuck test worker"), stuck);
    }
    // The stuck worker gets an output as well, so that its row can show that outputs are stopped
    // even when a worker does not end.
    if (scenario == "stuck-worker" || scenario == "output") {
        KeltoManager::ProcessServices::shutdownRegistry().addOutputStop(QStringLiteral("test output"), [] {
            std::fputs("test output stopped\n", stdout);
            // stdout is a pipe here and so buffered; without the flush the line could be lost if
            // the process ends without emptying its buffers.
            std::fflush(stdout);
        });
    }
    // Fires only once run() below is processing events. The scenario is captured by value.
    QTimer::singleShot(300, [scenario] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<MainWindow*>(widget)) {
                // A failure only prints a line and the window is still closed; the parent fails
                // the row because it lists "found no responder" as unexpected.
                if (scenario == "usb-interface" && !openUsbInterfaceWithResponders(window))
                    std::fputs("the USB interface found no responder\n", stdout);
                if (scenario == "generator") {
                    window->findChild<QToolButton*>(QStringLiteral("dmxGenButton"))->click();
                    for (QWidget* other : QApplication::topLevelWidgets()) {
                        if (auto* generator = qobject_cast<KeltoManager::UI::DMXGeneratorWindow*>(other))
                            generator->startGen();
                    }
                }
                // Printed and flushed before close(), because the parent measures the shutdown
                // time from this line.
                std::fputs("closing the main window\n", stdout);
                std::fflush(stdout);
                window->close();
            }
        }
    });
    app.run();
    // Not 0, so the parent's exit code check fails if run() ever returns.
    return 3;
}

} // namespace

// The program itself in the lab, closed by its main window.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELTO_REQUIRE_LAB(); }

    // The program, closed by its window, ends with 0 after stopping what runs; a worker that
    // will not stop costs the wait and a log line, not the exit code.
    void closingTheProgramExitsWithZero_data()
    {
        QTest::addColumn<QString>("scenario");
        // Each text is looked for anywhere in the output; their order is not checked.
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("unexpected");
        QTest::addColumn<int>("minimumMs");
        QTest::newRow("nothing running") << "plain" << QStringList{ "Main window closed; the program ends" }
                                         << QStringList{ "still running", "test output stopped" } << 0;
        QTest::newRow("an output") << "output" << QStringList{ "Main window closed; the program ends", "Stopping test output", "test output stopped" }
                                   << QStringList{ "still running" } << 0;
        QTest::newRow("a running generator") << "generator" << QStringList{ "Main window closed; the program ends", "Stopping DMX generator" }
                                             << QStringList{ "still running" } << 0;
        // Its responders go offline as the program ends; nothing may repaint by then.
        QTest::newRow("an open USB interface") << "usb-interface" << QStringList{ "Main window closed; the program ends" }
                                               << QStringList{ "still running", "found no responder" } << 0;
        // "still running" is the wanted message here, so nothing is listed as unexpected. The 2000
        // ms match the wait named in that message.
        QTest::newRow("a stuck worker") << "stuck-worker"
                                        << QStringList{ "test output stopped",
                                                        "Worker stuck test worker still running after 2000 ms; the program ends without it" }
                                        << QStringList() << 2000;
    }

    void closingTheProgramExitsWithZero()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, unexpected);
        QFETCH(int, minimumMs);

        QProcess child;
        // setProcessEnvironment() replaces the whole environment, so the copy keeps what the child
        // would otherwise inherit.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildScenario), scenario);
        // Declared outside the if block so that the simulated interface lives as long as the child
        // needs it.
        std::unique_ptr<KeltoTest::UsbInterfaceSim> usbInterface;
        if (scenario == QLatin1String("usb-interface")) {
            usbInterface = std::make_unique<KeltoTest::UsbInterfaceSim>();
            usbInterface->line().addResponder(KeltoTest::RdmSimResponder::numberedUid(1));
            env.insert(QStringLiteral("KELTO_EXTRA_SERIAL_PORTS"), usbInterface->portPath() + QStringLiteral("=KTEST0001"));
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Under the leak checker: the QML engine's allocations are told apart from the
        // program's (tests/sanitizer/lsan.supp) only with full stacks.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=0"));
        child.setProcessEnvironment(env);
        // Log lines on stderr and the printed lines on stdout land in one buffer, which is
        // searched as a whole.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        QElapsedTimer sinceClose;
        QByteArray output;
        // Ends at the marker, or when the child stops before printing it. The search covers all
        // output so far, since a read may cut the marker in two.
        while (child.state() != QProcess::NotRunning && !output.contains("closing the main window")) {
            child.waitForReadyRead(100);
            output += child.readAll();
        }
        sinceClose.start();
        QVERIFY2(child.waitForFinished(30000), output.constData());
        const qint64 tookMs = sinceClose.elapsed();
        // The shutdown messages come after the marker, so the rest must be read before the texts
        // are checked.
        output += child.readAll();

        QVERIFY2(output.contains("closing the main window"), output.constData());
        // The exit code means something only after a normal exit, so the status is tested first.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("status %1, exit code %2\n").arg(child.exitStatus()).arg(child.exitCode()) + QString::fromUtf8(output)));
        for (const QString& text : expected)
            QVERIFY2(output.contains(text.toUtf8()), qPrintable(text + QStringLiteral(" missing in\n") + QString::fromUtf8(output)));
        for (const QString& text : unexpected)
            QVERIFY2(!output.contains(text.toUtf8()), qPrintable(text + QStringLiteral(" found in\n") + QString::fromUtf8(output)));
        // With a minimum of 2000, a child that ended after 1500 ms fails, as it did not wait for
        // the worker; a minimum of 0 accepts any time.
        QVERIFY2(tookMs >= minimumMs, qPrintable(QString::number(tookMs)));
    }
};

int main(int argc, char** argv)
{
    // Decided before any application object exists, because Qt allows only one per process and
    // each part creates its own.
    if (qEnvironmentVariableIsSet(kChildScenario))
        return runChild(argc, argv);
    KeltoTest::GuiApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "nstst_MainWindow.moc"
