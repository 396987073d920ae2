/*
 * Checks the process-wide logging against a real log file, and the escaping of control characters.
 * initTestCase moves into a temporary folder before it starts logging, so that the file is created
 * there. The tests of the file's contents log a few lines and look only at the end of the file, so
 * earlier lines don't matter. Loggers are kept by name for the whole process, so those made in one
 * test still exist in the next.
 */
#include "Logging/Logging.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace KeltoManager::Logging;

// Logging is set up once per process: this test logs to a file in a folder of its own.
class TestLogging : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Kept so that the process can leave the temporary folder before it is removed.
    QString startFolder;

    // Returns the log's lines, or an empty list if the file can't be opened, which callers catch
    // by checking the size. The file isn't opened in text mode, so a line keeps its \r; the empty
    // piece after the last line break is dropped.
    QStringList fileLines()
    {
        QFile file(QString::fromStdString(logFileName()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        startFolder = QDir::currentPath();
        // Has to come before initLogging, since the log file is created in the current folder.
        QVERIFY(QDir::setCurrent(folder.path()));
        initLogging(true);
        initLogging(false); // later calls change nothing
    }

    void cleanupTestCase() { QDir::setCurrent(startFolder); }

    void fileName()
    {
        static const QRegularExpression name(QStringLiteral("^log_\\d{2}-\\d{2}-\\d{4}_\\d{2}-\\d{2}-\\d{2}\\.kelto$"));
        QVERIFY2(name.match(QString::fromStdString(logFileName())).hasMatch(), logFileName().c_str());
        QVERIFY(QFile::exists(folder.filePath(QString::fromStdString(logFileName()))));
    }

    void linesOfTwoChannelsShareTheFile()
    {
        KM_INFO("ARTNET", "first {0}", 1);
        KM_WARN("RESOURCE", "second {0}", QStringLiteral("two"));
        KM_CORE_LOG(spdlog::level::info, "core line");
        const QStringList lines = fileLines();
        QVERIFY(lines.size() >= 3);
        // The channel name is padded to 13 characters, as in ARTNET plus seven spaces. The \r
        // before the end is there because fileLines splits at \n only.
        static const QRegularExpression format(QStringLiteral(
            "^(.{13}) \\| \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\| \\[Thread: \\d+\\] \\| (\\w+) - tst_Logging\\.cpp:\\d+ => (.*)\r$"));
        const QStringList tail = lines.mid(lines.size() - 3);
        const QStringList expected[] = { { "ARTNET       ", "info", "first 1" },
                                         { "RESOURCE     ", "warning", "second two" },
                                         { "KELTOCORE    ", "info", "core line" } };
        for (int i = 0; i < 3; ++i) {
            const auto match = format.match(tail[i]);
            QVERIFY2(match.hasMatch(), qPrintable(tail[i]));
            QCOMPARE(match.captured(1), expected[i][0]);
            QCOMPARE(match.captured(2), expected[i][1]);
            QCOMPARE(match.captured(3), expected[i][2]);
        }
    }

    void luaPrintHasItsOwnPattern()
    {
        auto logger = getLuaPrintLogger("LUAPRINT");
        QCOMPARE(getLuaPrintLogger("LUAPRINT"), logger);
        logger->trace("hello from a script");
        // The line has to reach the file before fileLines reads it, and before the next channel
        // writes its own.
        logger->flush();
        KM_INFO("LUA", "after");
        const QStringList lines = fileLines();
        QVERIFY(lines.size() >= 2);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}\\.\\d{3} hello from a script$"))
                     .match(lines[lines.size() - 2])
                     .hasMatch(),
                 qPrintable(lines[lines.size() - 2]));
        QVERIFY(lines.last().startsWith(QStringLiteral("LUA           | ")));
    }

    void sameNameSameLogger()
    {
        QCOMPARE(getLogger("RESOURCE"), getLogger("RESOURCE"));
        // Asking for the core logger's name yields a separate logger under another name, so a
        // channel can't pass its lines off as core ones.
        auto impostor = getLogger(kCoreLoggerName);
        QCOMPARE(QString::fromStdString(impostor->name()), QStringLiteral("IMPOSTOR LOGGER"));
        QVERIFY(impostor != coreLogger());
        QCOMPARE(getLogger(kCoreLoggerName), impostor); // a second request does not throw
        QCOMPARE(getLogger("ZENTHRA")->level(), spdlog::level::trace);
    }

    void concurrentCreationOfTheSameNames()
    {
        std::atomic<int> mismatches{ 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // All eight threads ask for the same names in the same order, so they often meet at
            // the creation of one. An exception from a name registered twice would end the
            // process, which fails the test too.
            threads.emplace_back([&mismatches] {
                for (int i = 0; i < 1000; ++i) {
                    const std::string name = "RACE" + std::to_string(i);
                    if (getLogger(name)->name() != name)
                        ++mismatches;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(mismatches.load(), 0);
    }

    void escapeControlKeepsOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Stage left/1" << "Stage left/1";
        // Each control character becomes \x and two upper-case hex digits, so a line break in the
        // text can't start what looks like a new log line.
        QTest::newRow("line breaks") << "a\r\nZENTHRA | x" << "a\\x0D\\x0AZENTHRA | x";
        QTest::newRow("terminal colour") << "\x1b[31mred" << "\\x1B[31mred";
        // The length 6 is needed because the text contains a NUL, where a plain literal would end.
        QTest::newRow("NUL, tab, DEL") << QString::fromLatin1("a\0b\tc\x7f", 6) << "a\\x00b\\x09c\\x7F";
        QTest::newRow("C1 next line") << QString(QChar(0x85)) << "\\x85";
        // Only control characters are escaped; other letters and signs beyond ASCII pass
        // unchanged.
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("B\xc3\xbchne \xe2\x80\x94") << QString::fromUtf8("B\xc3\xbchne \xe2\x80\x94");
    }

    void escapeControlKeepsOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(KeltoManager::Logging::escapeControl(text), escaped);
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_Logging.moc"
