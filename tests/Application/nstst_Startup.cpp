/*
 * Runs the built program as a separate process inside the lab and judges it from outside, by its
 * log file, console output, marker file and exit code. The log tests share one path: start the
 * program, poll its work folder until an expected text appears, stop it, then check the text
 * collected. The program is stopped before those checks because a failing check returns from the
 * test at once. The helpers keep no state; what belongs to one start lives in its Run.
 */
#include "common/NetLab.h"
#include "common/ProgramRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The program itself, started as a user would, inside the lab.
class TestStartup : public QObject {
    Q_OBJECT

    using Run = KeltoTest::ProgramRun;

    // QVERIFY returns only from this helper, so after a failed start the calling test, already
    // marked as failed, still runs on into its own waits.
    static void start(Run& run, const QStringList& arguments, const QString& workFolder = QString(),
                      const QString& tempFolder = QString())
    {
        QVERIFY(run.start(QStringLiteral(KELTO_APP_BINARY), arguments, workFolder, tempFolder));
    }

    // Escaping makes the needle literal text, so a dot or bracket in it matches only itself.
    static QString waitForLogFile(const QString& folder, const QString& needle)
    {
        return waitForLogFile(folder, QRegularExpression(QRegularExpression::escape(needle)));
    }

    // Returns the file's name, a newline and the whole text, or an empty string after 20 seconds.
    // Callers that split the result find the name at index 0 and the first log line at index 1.
    static QString waitForLogFile(const QString& folder, const QRegularExpression& needle)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            const QStringList logs = QDir(folder).entryList({ QStringLiteral("*.kelto") }, QDir::Files);
            // Exactly one log is accepted. With none yet, or with two, the loop goes on, so a
            // program that wrote a second file would end in the timeout.
            if (logs.size() == 1) {
                QFile file(QDir(folder).filePath(logs.first()));
                if (file.open(QIODevice::ReadOnly)) {
                    // The program is still writing, so each round reads the file from its
                    // beginning instead of keeping a position.
                    const QString text = QString::fromUtf8(file.readAll());
                    if (text.contains(needle))
                        return logs.first() + QLatin1Char('\n') + text;
                }
            }
            // qWait keeps handling events between looks, which a plain sleep would not do.
            QTest::qWait(50);
        }
        return QString();
    }

    static void stop(Run& run) { run.stop(); }

private Q_SLOTS:
    void initTestCase() { KELTO_REQUIRE_LAB(); }

    void logOptionWritesTheLogFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("long") << QStringList{ "--log" };
        QTest::newRow("short forms together") << QStringList{ "-l", "-r", "-x" };
        // Both letters sit in one argument, so the log appears only if the parser splits the
        // group.
        QTest::newRow("combined short") << QStringList{ "-lr" };
    }

    void logOptionWritesTheLogFile()
    {
        QFETCH(QStringList, arguments);
        Run run;
        start(run, arguments);
        const QString found = waitForLogFile(run.work.path(), QStringLiteral("Initializing Application"));
        stop(run);
        QVERIFY2(!found.isEmpty(), "no log file with the start-up lines");

        // Splitting at the line feed alone leaves the carriage return at the end of each log line,
        // which the pattern below expects.
        const QStringList lines = found.split(QLatin1Char('\n'));
        QVERIFY2(QRegularExpression(QStringLiteral("^log_\\d{2}-\\d{2}-\\d{4}_\\d{2}-\\d{2}-\\d{2}\\.kelto$")).match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));
        // The capture is the message alone: a line ending in "=> Initialized Logging!" plus a
        // carriage return yields "Initialized Logging!".
        static const QRegularExpression format(QStringLiteral(
            "^KELTOCORE     \\| \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\| \\[Thread: \\d+\\] \\| info - Application\\.cpp:\\d+ => (.*)\r$"));
        const auto first = format.match(lines[1]);
        QVERIFY2(first.hasMatch(), qPrintable(lines[1]));
        QCOMPARE(first.captured(1), QStringLiteral("Initialized Logging!"));
    }

    // The embedded scripts load and run their main() without a single Lua failure: a failure
    // would log at critical level (or hang on its box before the last line).
    void scriptsLoadAtStart()
    {
        Run run;
        start(run, { QStringLiteral("--log") });
        const QString found = waitForLogFile(run.work.path(), QStringLiteral("Initializing Device ArtNetDeviceList"));
        stop(run);
        QVERIFY2(!found.isEmpty(), "the Manager did not finish loading the scripts");
        QVERIFY2(!found.contains(QStringLiteral("| critical - ")), qPrintable(found));
        // indexOf gives -1 for a missing text, and -1 would pass the order check below, so
        // presence is checked first. A missing Manager line fails the comparison by itself.
        const int lua = found.indexOf(QStringLiteral("Initializing Lua"));
        QVERIFY(lua >= 0);
        QVERIFY(lua < found.indexOf(QStringLiteral("Initializing Manager")));
    }

    // The first start of a version shows the change log and leaves the marker; the next
    // start with that marker shows none.
    void changeLogShownOncePerVersion()
    {
        // The temporary folder outlives both rounds, so the second start finds the first one's
        // marker. Each round has a new Run, and with it a work folder holding a single log.
        QTemporaryDir temp;
        QStringList logs;
        for (int round = 0; round < 2; ++round) {
            Run run;
            start(run, { QStringLiteral("--log") }, QString(), temp.path());
            // Either line ends the start-up's decision; the first start must write the first.
            static const QRegularExpression decided(QStringLiteral("showing change log|change log shown before"));
            const QString found = waitForLogFile(run.work.path(), decided);
            stop(run);
            QVERIFY2(!found.isEmpty(), "the start-up did not get to the change log");
            logs.append(found);
        }
        QVERIFY2(logs[0].contains(QStringLiteral("showing change log")), qPrintable(logs[0]));
        QVERIFY2(!logs[1].contains(QStringLiteral("showing change log")), qPrintable(logs[1]));
        // Two starts must leave one marker, named after the version.
        QCOMPARE(QDir(temp.path()).entryList({ QStringLiteral("*.zt2") }, QDir::Files), QStringList{ "2.1.0.2.zt2" });
    }

    // The process has to end by itself, with a failure code and the offending option named on
    // standard error.
    void unknownOptionEndsTheProcess()
    {
        Run run;
        start(run, { QStringLiteral("--bogus") });
        QVERIFY(run.process.waitForFinished(20000));
        QVERIFY(run.process.exitCode() != 0);
        QVERIFY(run.process.readAllStandardError().contains("bogus"));
    }

    // /proc takes no new files, not even from root, so the log cannot be created there and the
    // start-up lines are looked for on standard output.
    void unwritableFolderLogsToTheConsole()
    {
        Run run;
        start(run, { QStringLiteral("-l") }, QStringLiteral("/proc"));
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        while (clock.elapsed() < 20000 && !out.contains("Initializing Application")) {
            run.process.waitForReadyRead(100);
            // Each read empties the process's buffer, so the pieces are joined; the expected text
            // may arrive split over two reads.
            out += run.process.readAllStandardOutput();
        }
        const QByteArray errors = run.process.readAllStandardError();
        // Checked before the stop, since the program has to keep running without its log file.
        QCOMPARE(run.process.state(), QProcess::Running);
        stop(run);
        QVERIFY2(out.contains("Initializing Application"), out.constData());
        QVERIFY2(errors.contains("Cannot create the log file"), errors.constData());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "nstst_Startup.moc"
