#include "Application/Application.h"
#include "common/NetLab.h"
#include "common/ProgramRun.h"

#include <QRegularExpression>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {

const char* const kChildVariable = "KELTO_COMMAND_LINE_CHILD";

// The child: the real application object made from the options given, then what they set.
int reportOptions(int argc, char** argv)
{
    const bool readOnlyBefore = KeltoManager::readOnlyMode;
    KeltoManager::Application app(argc, argv);
    std::printf("\nOPTIONS readOnlyBefore=%d readOnly=%d luaConsole=%d\n", int(readOnlyBefore), int(KeltoManager::readOnlyMode),
                int(app.luaConsoleRequested()));
    std::fflush(stdout);
    // Ended at once, as a killed run would be: the teardown is not what this child is about.
    std::_Exit(0);
}

} // namespace

// What "-r" and "-x" do to the application, checked on the real application object (which
// starts the network controllers, hence the lab), one process per command line.
class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELTO_REQUIRE_LAB(); }

    void optionsTakeEffect_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("effect");
        QTest::newRow("none") << QStringList() << "readOnlyBefore=0 readOnly=0 luaConsole=0";
        QTest::newRow("-r") << QStringList{ "-r" } << "readOnlyBefore=0 readOnly=1 luaConsole=0";
        QTest::newRow("--readonly") << QStringList{ "--readonly" } << "readOnlyBefore=0 readOnly=1 luaConsole=0";
        QTest::newRow("-x") << QStringList{ "-x" } << "readOnlyBefore=0 readOnly=0 luaConsole=1";
        QTest::newRow("--luaexec") << QStringList{ "--luaexec" } << "readOnlyBefore=0 readOnly=0 luaConsole=1";
        QTest::newRow("-rx") << QStringList{ "-rx" } << "readOnlyBefore=0 readOnly=1 luaConsole=1";
        QTest::newRow("-l -x") << QStringList{ "-l", "-x" } << "readOnlyBefore=0 readOnly=0 luaConsole=1";
    }

    void optionsTakeEffect()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, effect);
        KeltoTest::ProgramRun run;
        run.environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        QVERIFY(run.start(QCoreApplication::applicationFilePath(), arguments, QString(), run.work.path()));
        QProcess& child = run.process;
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        const auto match = QRegularExpression(QStringLiteral("^OPTIONS (.*)$"), QRegularExpression::MultilineOption).match(out);
        QVERIFY2(match.hasMatch(), qPrintable(out + QString::fromLocal8Bit(child.readAllStandardError())));
        QCOMPARE(match.captured(1), effect);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return reportOptions(argc, argv);
    QCoreApplication app(argc, argv);
    TestCommandLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "nstst_CommandLine.moc"
