/*
 * Drives an ErrorReporter through fake dialogs and checks which reports open a box and which reach
 * the log. The critical-box hook is installed once and appends to a shared event list, which is
 * emptied before each test. Most tests also capture the log channel that the reports are sent on.
 * A test can hang code on the hook to act while a box counts as open, which is how ordering and
 * nested failures are checked.
 */
#include "Logging/Logging.h"
#include "UI/MessageBoxes/ErrorReporter.h"
#include "common/FakeDialogs.h"
#include "common/LogCapture.h"

#include <QtTest>

using KeltoManager::Lua::ErrorReport;
using KeltoManager::UI::ErrorReporter;

namespace {

// Script and channel are fixed, so the tests tell failures apart by function and text alone. The
// channel has to match the one given to LogCapture, or the captured lines would stay empty.
ErrorReport makeReport(const QString& function, const QString& text,
                       ErrorReport::Display display = ErrorReport::Display::BoxAndLog)
{
    ErrorReport report;
    report.display = display;
    report.script = QStringLiteral("main_deviceList.lua");
    report.function = function;
    report.text = text;
    report.channel = "RESOURCE";
    return report;
}

} // namespace

// Each test builds its own ErrorReporter, so no failure counts as already shown when it starts.
// The dialogs object is shared and outlives those reporters.
class TestErrorReporter : public QObject {
    Q_OBJECT

    // The boxes shown, as "box|title|text".
    QStringList events;
    // Runs inside the critical-box hook, after the box has been added to the events; empty means
    // nothing extra happens.
    std::function<void()> duringBox;
    KeltoTest::FakeDialogs dialogs;

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        dialogs.onCritical = [this](const QString& title, const QString& text) {
            events.append(QStringLiteral("box|%1|%2").arg(title, text));
            if (duringBox)
                duringBox();
        };
    }

    void init()
    {
        events.clear();
        dialogs.boxes.clear();
        // The previous test's callback holds references to that test's locals, so it must not
        // survive into the next one.
        duringBox = nullptr;
    }

    void boxFirstThenCriticalLog()
    {
        ErrorReporter reporter(dialogs);
        KeltoTest::LogCapture log("RESOURCE");
        // The placeholder makes the isEmpty() check below fail if the box never opens and the
        // callback never runs.
        QStringList loggedWhileBoxOpen{ "not shown" };
        duringBox = [&] { loggedWhileBoxOpen = log.lines(); };
        reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("boom")));
        QCOMPARE(events, QStringList{ "box|KeltoManager V2|boom" });
        QVERIFY(loggedWhileBoxOpen.isEmpty());
        QCOMPARE(log.lines(), QStringList{ "critical: boom" });
    }

    void aFailureAlreadyShownIsOnlyLogged()
    {
        ErrorReporter reporter(dialogs);
        KeltoTest::LogCapture log("RESOURCE");
        for (int i = 0; i < 3; ++i)
            reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("tick failed")));
        // Same text from another function is a separate failure and gets its own box, hence the
        // two equal entries expected below.
        reporter.report(makeReport(QStringLiteral("init"), QStringLiteral("tick failed")));
        reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("other")));
        QCOMPARE(events, (QStringList{ "box|KeltoManager V2|tick failed", "box|KeltoManager V2|tick failed",
                                       "box|KeltoManager V2|other" }));
        // Five reports give three lines: the two quick repeats from EventHandler fall within the
        // minute in which a failure is not logged again.
        QCOMPARE(log.lines().size(), 3);
    }

    // A handler failing on every 66 ms tick writes one line a minute, not 15 a second.
    void aRepeatedFailureIsLoggedOncePerMinute()
    {
        qint64 now = 0;
        // The injected clock reads `now` by reference, so the loop moves time forward in
        // milliseconds without waiting.
        ErrorReporter reporter(dialogs, [&now] { return now; });
        KeltoTest::LogCapture log("RESOURCE");
        for (int tick = 0; tick < 1000; ++tick) { // 66 s
            reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("Function not found")));
            reporter.report(makeReport(QStringLiteral("x = = 1"), QStringLiteral("loadString failed"), ErrorReport::Display::LogOnly));
            now += 66;
        }
        QCOMPARE(events, QStringList{ "box|KeltoManager V2|Function not found" });
        // The last tick is at 999 * 66 = 65,934 ms, and tick 910 (60,060 ms) is the first past a
        // full minute. Each failure is therefore logged twice, on its own count.
        QCOMPARE(log.lines(), (QStringList{ "critical: Function not found", "critical: loadString failed",
                                            "critical: Function not found", "critical: loadString failed" }));
    }

    // The record of failures already shown is bounded: the oldest is forgotten first, and then
    // shown again when it comes back.
    void rememberedFailuresAreBounded()
    {
        ErrorReporter reporter(dialogs);
        // The inclusive bound reports one failure more than is remembered, which pushes out
        // "failure 0".
        for (int i = 0; i <= ErrorReporter::kMaxRemembered; ++i)
            reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("failure %1").arg(i)));
        QCOMPARE(events.size(), ErrorReporter::kMaxRemembered + 1);

        events.clear();
        // The newest and the oldest remembered failures are tried before "failure 0", because
        // showing that one again takes a place in the full record and would push out "failure 1".
        reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("failure %1").arg(ErrorReporter::kMaxRemembered)));
        reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("failure 1")));
        QVERIFY(events.isEmpty());
        reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("failure 0")));
        QCOMPARE(events, QStringList{ "box|KeltoManager V2|failure 0" });
    }

    // The box's nested event loop delivers more failing events; none may open a box of its own.
    void failuresWhileABoxIsOpenAreOnlyLogged()
    {
        ErrorReporter reporter(dialogs);
        KeltoTest::LogCapture log("RESOURCE");
        duringBox = [&] {
            duringBox = nullptr;
            for (int i = 0; i < 50; ++i)
                reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("nested %1").arg(i)));
        };
        reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("first")));
        QCOMPARE(events, QStringList{ "box|KeltoManager V2|first" });
        // One line for "first" plus 50 nested ones; their texts differ, so the once-a-minute limit
        // drops none.
        QCOMPARE(log.lines().size(), 51);

        // Not shown while the box was open, so it may still be shown now.
        reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("nested 3")));
        QCOMPARE(events.last(), QStringLiteral("box|KeltoManager V2|nested 3"));
    }

    void logOnlyReportsNeverShowABox()
    {
        ErrorReporter reporter(dialogs);
        KeltoTest::LogCapture log("RESOURCE");
        reporter.report(makeReport(QStringLiteral("x = = 1"), QStringLiteral("loadString failed"),
                                   ErrorReport::Display::LogOnly));
        QVERIFY(events.isEmpty());
        QCOMPARE(log.lines(), QStringList{ "critical: loadString failed" });
    }

    // A script's own box is information, not a failure: shown every time, titled as the
    // script asked, and never taken for one of the failures already shown.
    void scriptBoxesAreInformation()
    {
        ErrorReporter reporter(dialogs);
        reporter.report(makeReport(QStringLiteral("EventHandler"), QStringLiteral("same text")));
        reporter.showMessage(QStringLiteral("main_deviceList.lua"), QStringLiteral("same text"));
        reporter.showMessage(QStringLiteral("main_deviceList.lua"), QStringLiteral("same text"));
        // Checked on `boxes` because `events` receives critical boxes alone. Index 0 is the
        // critical box, so the loop starts at 1.
        QCOMPARE(dialogs.boxes.size(), 3);
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(dialogs.boxes[i].kind, QStringLiteral("information"));
            QCOMPARE(dialogs.boxes[i].title, QStringLiteral("main_deviceList.lua"));
            QCOMPARE(dialogs.boxes[i].text, QStringLiteral("same text"));
        }
    }
};

QTEST_MAIN(TestErrorReporter)
#include "tst_ErrorReporter.moc"
