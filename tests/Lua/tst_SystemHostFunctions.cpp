/*
 * Runs the system functions that scripts can call and checks their results as text. Most tests
 * build a LuaHostRig, set up its fake files or interfaces, and evaluate a Lua expression, whose
 * result comes back with a type mark such as "str:" or "float:". Where logging or file access
 * matters, the script is made first and the capture or request list starts afterwards, so only the
 * call under test is seen. The tests cover time text, printing, file access, interface state and a
 * counter shared between scripts.
 */
#include "Logging/Logging.h"
#include "Lua/SystemHostFunctions.h"
#include "common/LogCapture.h"
#include "common/LuaHostRig.h"

#include <QLocale>
#include <QtTest>

using KeltoManager::Network::InterfaceEntry;

class TestSystemHostFunctions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the loggers are ready for every capture.
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        // Made here with its own pattern, before a capture could make it as a plain channel.
        KeltoManager::Logging::getLuaPrintLogger("LUAPRINT");
    }

    void timeText_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        // The day has no padding while the time has: 3 January at 9:04:05 gives "Jan 3 09:04:05".
        QTest::newRow("day of one digit") << QDateTime(QDate(2024, 1, 3), QTime(9, 4, 5)) << "Wed Jan 3 09:04:05 2024";
        QTest::newRow("last second of a year") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))
                                               << "Sun Dec 31 23:59:59 2023";
        QTest::newRow("midnight of a leap day") << QDateTime(QDate(2024, 2, 29), QTime(0, 0)) << "Thu Feb 29 00:00:00 2024";
    }

    // The names stay English under a user's locale that has others.
    void timeText()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        // A default-constructed QLocale holds the current default, kept here to be put back.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString written = KeltoManager::Lua::SystemFunctions::timeText(time);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the German locale for later tests.
        QLocale::setDefault(before);
        QCOMPARE(written, text);
    }

    void getSystemTimeIsTheLocalTimeNow()
    {
        KeltoTest::LuaHostRig rig;
        const QString value = rig.eval(QStringLiteral("GetSystemTime()"));
        QVERIFY2(value.startsWith(QStringLiteral("str:")), qPrintable(value));
        // mid(4) drops the "str:" mark. The C locale reads the English day and month names
        // whatever the machine's locale is.
        const QDateTime read = QLocale::c().toDateTime(value.mid(4), QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
        QVERIFY2(read.isValid(), qPrintable(value));
        // The text is read back as local time, so a result in UTC would be hours off in most
        // zones. Two minutes leave room for a slow run.
        QVERIFY(qAbs(read.secsTo(QDateTime::currentDateTime())) < 120);
    }

    // Each chunk must leave exactly one line, written as level and text. _print logs at trace and
    // _error at critical; with several arguments only the last is logged, and a table or no
    // argument gives an empty text.
    void printAndError_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<QString>("line");
        QTest::newRow("print") << "_print('hello')"
                               << "trace: hello";
        QTest::newRow("error") << "_error('bad')"
                               << "critical: bad";
        QTest::newRow("the last argument") << "_print('first', 'last')"
                                           << "trace: last";
        QTest::newRow("float") << "_print(1.5)"
                               << "trace: 1.5";
        QTest::newRow("integer") << "_error(7)"
                                 << "critical: 7";
        QTest::newRow("table") << "_print({})"
                               << "trace: ";
        QTest::newRow("no argument") << "_print()"
                                     << "trace: ";
        // The text must reach the log unchanged rather than being used as a format string, where
        // {0} or %s would be replaced or fail.
        QTest::newRow("braces are text") << "_print('{0} {} %s')"
                                         << "trace: {0} {} %s";
    }

    void printAndError()
    {
        QFETCH(QString, chunk);
        QFETCH(QString, line);
        KeltoTest::LuaHostRig rig;
        // Makes the script before the capture starts, so lines logged while it is set up are not
        // counted.
        rig.script();
        KeltoTest::LogCapture log("LUAPRINT");
        QVERIFY(rig.script()->loadString(chunk));
        QCOMPARE(log.lines(), QStringList{ line });
    }

    // "refused" separates two kinds of empty answer: a missing file gives nil after the resource
    // manager was asked, while a refused name gives the same nil without asking.
    void scriptFiles_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("refused");
        QTest::newRow("read") << "_readString('data/a.txt')"
                              << "str:alpha" << false;
        QTest::newRow("read a missing file") << "_readString('data/missing.txt')"
                                             << "nil" << false;
        // The first name is missing and the second exists, so "alpha" shows that the last argument
        // is the one used.
        QTest::newRow("read takes the last argument") << "_readString('data/missing.txt', 'data/a.txt')"
                                                      << "str:alpha" << false;
        QTest::newRow("read a parent") << "_readString('../x')"
                                       << "nil" << true;
        // data/.. is back at the script folder and the next .. leaves it, so a name that begins
        // inside is refused as well.
        QTest::newRow("read a parent inside") << "_readString('data/../../x')"
                                              << "nil" << true;
        QTest::newRow("read an absolute path") << "_readString('/etc/passwd')"
                                               << "nil" << true;
        // Four backslashes in C++ are two in the Lua source and one in the string, so the name
        // tested is data\a.txt.
        QTest::newRow("read with a backslash") << "_readString('data\\\\a.txt')"
                                               << "nil" << true;
        QTest::newRow("files") << "_getFiles('data')"
                               << "{1=str:a.txt,2=str:b.txt}" << false;
        QTest::newRow("files of a missing folder") << "_getFiles('nothere')"
                                                   << "{}" << false;
        // A refused listing gives an empty table, not nil, so a script can loop over the result
        // either way.
        QTest::newRow("files of a parent") << "_getFiles('..')"
                                           << "{}" << true;
        QTest::newRow("file exists") << "_fileExists('data/a.txt')"
                                     << "true" << false;
        QTest::newRow("a folder is no file") << "_fileExists('data')"
                                             << "false" << false;
        QTest::newRow("file of a parent") << "_fileExists('../data/a.txt')"
                                          << "false" << true;
        QTest::newRow("folder exists") << "_folderExists('data')"
                                       << "true" << false;
        QTest::newRow("missing folder") << "_folderExists('nothere')"
                                        << "false" << false;
        QTest::newRow("root folder") << "_folderExists('/')"
                                     << "false" << true;
    }

    // Refused names never reach the resource manager and leave one log line.
    void scriptFiles()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QFETCH(bool, refused);
        KeltoTest::LuaHostRig rig;
        // Scripts give names relative to :/scripts/, so 'data/a.txt' is looked up under this key.
        rig.resources.files.insert(QStringLiteral(":/scripts/data/a.txt"), QStringLiteral("alpha"));
        rig.resources.files.insert(QStringLiteral(":/scripts/data/b.txt"), QStringLiteral("beta"));
        rig.script();
        // Forgets what was asked for while the script was made, so the list shows only the
        // requests of the expression.
        rig.resources.asked.clear();
        KeltoTest::LogCapture log("LUA");
        QCOMPARE(rig.eval(expression), expected);
        // Works both ways: a refused name must ask for nothing, and an accepted one, even if
        // missing, must have asked.
        QCOMPARE(rig.resources.asked.isEmpty(), refused);
        const QStringList errors = log.messages(spdlog::level::err);
        // The count is checked before first() is used below, which needs a list that isn't empty.
        QCOMPARE(errors.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(errors.first().startsWith(QStringLiteral("Refused ")), qPrintable(errors.first()));
    }

    // Interfaces are written as name:enabled, separated by commas. The name column is Lua source,
    // so text carries its own quotes and 7 is passed as a number.
    void isInterfaceUp_data()
    {
        QTest::addColumn<QString>("interfaces");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Several interfaces may share a readable name; one enabled entry among them is enough,
        // whatever its place in the list.
        QTest::newRow("shared name, the second enabled") << "Lab:0,Lab:1"
                                                         << "'Lab'"
                                                         << "true";
        QTest::newRow("shared name, the first enabled") << "Lab:1,Lab:0"
                                                        << "'Lab'"
                                                        << "true";
        QTest::newRow("shared name, none enabled") << "Lab:0,Lab:0"
                                                   << "'Lab'"
                                                   << "false";
        QTest::newRow("another name enabled") << "Lab:0,Wired:1"
                                              << "'Lab'"
                                              << "false";
        QTest::newRow("not listed") << "Wired:1"
                                    << "'Missing'"
                                    << "false";
        QTest::newRow("empty list") << ""
                                    << "'Lab'"
                                    << "false";
        // The number 7 must match the interface named "7", so a numeric argument is compared as
        // text.
        QTest::newRow("a number as the name") << "7:1"
                                              << "7"
                                              << "true";
    }

    void isInterfaceUp()
    {
        QFETCH(QString, interfaces);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        KeltoTest::LuaHostRig rig;
        // Splitting an empty text would give one empty part, and so an interface without a name;
        // skipping it keeps the list empty for that case.
        for (const QString& item : interfaces.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            InterfaceEntry entry;
            entry.interface.humanReadableName = item.section(QLatin1Char(':'), 0, 0);
            // For "Lab:1" the name is "Lab" and the rest is "1", so the entry is enabled.
            entry.enabled = item.section(QLatin1Char(':'), 1) == QLatin1String("1");
            rig.interfaces.push_back(entry);
        }
        QCOMPARE(rig.eval(QStringLiteral("_net_isInterfaceUp(%1)").arg(name)), expected);
    }

    // One counter for every script: each value follows the one before, 255 wraps to 1, and
    // 0 never comes.
    void counterRunsOneToTwoHundredFiftyFive()
    {
        KeltoTest::LuaHostRig rig;
        // The loop makes 256 calls, one more than the 255 possible values, so the wrap is passed
        // wherever the counter starts. A value that isn't a float becomes a text that fails toInt
        // below. The table is joined into one string at the end so that globalText can read it.
        QVERIFY(rig.script(QStringLiteral("a"))->loadString(QStringLiteral(R"(
            values = {}
            for i = 1, 256 do
              local v = _inc_u16()
              values[i] = math.type(v) == 'float' and string.format('%d', v) or 'not a float'
            end
            values = table.concat(values, ',')
        )")));
        const QStringList values = KeltoManager::Lua::LuaStack::globalText(rig.script(QStringLiteral("a"))->state(), "values")
                                       .split(QLatin1Char(','));
        QCOMPARE(values.size(), 256);
        // The first value isn't assumed to be 1, since the counter doesn't belong to one script.
        // Each value is compared with the one before it instead.
        QSet<int> seen;
        for (int i = 0; i < values.size(); ++i) {
            bool ok = false;
            const int value = values.at(i).toInt(&ok);
            QVERIFY2(ok && value >= 1 && value <= 255, qPrintable(values.at(i)));
            if (i > 0)
                QCOMPARE(value, values.at(i - 1).toInt() == 255 ? 1 : values.at(i - 1).toInt() + 1);
            seen.insert(value);
        }
        // Together with the range check this proves that each value from 1 to 255 came up and that
        // just one came twice.
        QCOMPARE(seen.size(), 255);

        // Script b must carry on where script a stopped. If a's values ran from 1 to 255 and back
        // to 1, b gets "float:2.0".
        const int next = values.last().toInt() == 255 ? 1 : values.last().toInt() + 1;
        QCOMPARE(rig.eval(QStringLiteral("_inc_u16()"), QStringLiteral("b")), QStringLiteral("float:%1.0").arg(next));
    }
};

// Nothing here needs a window, so a core application without GUI support is enough.
QTEST_GUILESS_MAIN(TestSystemHostFunctions)
#include "tst_SystemHostFunctions.moc"
