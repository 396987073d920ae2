/*
 * Operates the Lua console dialog the way a user would and checks where the effects of the
 * executed text show up. The helper run fills the editor, picks a script and presses the button;
 * what happened is then read from the captured LUAPRINT log, from the error reports of the rig, or
 * by evaluating an expression in one of the scripts. The rig and the dialog are built anew for
 * each test, so globals set by one test are gone in the next.
 */
#include "Logging/Logging.h"
#include "UI/LuaExec/LuaExecDialog.h"
#include "common/GuiTestMain.h"
#include "common/LogCapture.h"
#include "common/LuaHostRig.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using KeltoManager::UI::LuaExecDialog;

namespace {

// The two functions of the core library the console relies on: `exec` runs the text, and
// `print` writes through `_print`.
const char* const kConsoleLibrary = R"(
    function exec(cmd)
      load(" " .. cmd)()
    end
    function print(...)
      local parts = {}
      for i = 1, select('#', ...) do
        local v = select(i, ...)
        if v ~= nil then parts[#parts + 1] = tostring(v) end
      end
      _print("[" .. __scriptname .. "]: " .. table.concat(parts, " "))
    end
)";

} // namespace

class TestLuaExecDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<KeltoTest::LuaHostRig> rig;
    // Built on the host that the rig owns, so it must go before the rig. Being declared after it,
    // it is also destroyed first when the members are torn down without cleanup.
    std::unique_ptr<LuaExecDialog> dialog;

    // Child widgets are found by their object names. If such a name changes, the result is null
    // and the tests that use it crash instead of failing with a message.
    QTextEdit* editor() { return dialog->findChild<QTextEdit*>(QStringLiteral("textEdit")); }
    QComboBox* scriptBox() { return dialog->findChild<QComboBox*>(QStringLiteral("comboBox")); }

    // Types nothing: sets the text, picks the script and presses (not clicks) "Execute".
    void run(const QString& code, int scriptIndex)
    {
        editor()->setPlainText(code);
        scriptBox()->setCurrentIndex(scriptIndex);
        // A press with no release must be enough to run the text, so a button that acts only on a
        // complete click would fail these tests.
        QTest::mousePress(dialog->findChild<QPushButton*>(QStringLiteral("pushButton")), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    void init()
    {
        rig = std::make_unique<KeltoTest::LuaHostRig>(false);
        // Appended, so whatever the rig already holds for this file stays in front of the two
        // functions.
        rig->resources.files[QStringLiteral(":/scripts/keltomanager/keltocore.lua")] += QString::fromUtf8(kConsoleLibrary);
        // The order of these two calls fixes the indexes in the script box: 0 is regex, 1 is
        // main_deviceList. The tests below rely on it.
        rig->script(QStringLiteral("regex"));
        rig->script(QStringLiteral("main_deviceList"));
        dialog = std::make_unique<LuaExecDialog>(rig->host.get());
    }

    void cleanup()
    {
        dialog.reset();
        rig.reset();
    }

    void listsTheScriptsFirstSelected()
    {
        QComboBox* box = scriptBox();
        // Only the two scripts added in init are listed, and each entry carries the .lua ending
        // that the names given to the rig lack.
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("regex.lua"));
        QCOMPARE(box->itemText(1), QStringLiteral("main_deviceList.lua"));
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(editor()->toPlainText(), QStringLiteral("for i, v in pairs(RDMDeviceTable) do\n\tlocal dev    = v.obj\n"
                                                         "\tlocal parent = v.parent\nend"));
        QVERIFY(!editor()->acceptRichText());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Lua Exec"));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
    }

    void aLineThatPrints_data()
    {
        QTest::addColumn<int>("scriptIndex");
        QTest::addColumn<QString>("printed");
        QTest::newRow("first script") << 0 << "[regex.lua]: hello 42";
        QTest::newRow("second script") << 1 << "[main_deviceList.lua]: hello 42";
    }

    void aLineThatPrints()
    {
        QFETCH(int, scriptIndex);
        QFETCH(QString, printed);
        // The capture has to exist before the text runs, or the line would be missed. The print
        // function joins its arguments with a blank and puts the script name in front, so 'hello'
        // and 42 become "hello 42" behind the name of the chosen script.
        KeltoTest::LogCapture capture("LUAPRINT");
        run(QStringLiteral("print('hello', 42)"), scriptIndex);
        QCOMPARE(capture.messages(spdlog::level::trace), QStringList{ printed });
        QCOMPARE(rig->reporter.texts(), QStringList());
    }

    // A text that does not compile leaves `exec` nothing to call; the script's own error
    // reporting tells the user, and the state stays usable.
    void aLineWithASyntaxError()
    {
        run(QStringLiteral("x = = 1"), 0);
        // Also guards the next line, since first() must not be called on an empty list.
        QCOMPARE(rig->reporter.reports.size(), 1);
        const QString text = rig->reporter.reports.first().text;
        QVERIFY2(text.startsWith(QStringLiteral("regex.lua: execute error")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("F exec")), qPrintable(text));

        KeltoTest::LogCapture capture("LUAPRINT");
        run(QStringLiteral("print('still here')"), 0);
        QCOMPARE(capture.messages(spdlog::level::trace), QStringList{ QStringLiteral("[regex.lua]: still here") });
    }

    void runsInTheChosenScriptOnly()
    {
        run(QStringLiteral("answer = 42"), 1);
        // The text sets a global in script 1. Reading the same name in script 0 gives nil, which
        // shows that the scripts do not share their globals.
        QCOMPARE(rig->eval(QStringLiteral("answer"), QStringLiteral("main_deviceList")), QStringLiteral("int:42"));
        QCOMPARE(rig->eval(QStringLiteral("answer"), QStringLiteral("regex")), QStringLiteral("nil"));
    }

    void escapeKeepsTheConsoleOpen()
    {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        // Tries a second way out after Escape; the window must survive both.
        dialog->close();
        QVERIFY(dialog->isVisible());
    }

    void pastedTextTakesTheEditorFont()
    {
        // Whatever changed the widget's font before, the next text change puts the editor's back.
        editor()->setFont(QFont(QStringLiteral("Serif"), 20));
        // The inserted text brings its own family and size, and inserting it is the text change
        // that must bring the editor's font back.
        editor()->insertHtml(QStringLiteral("<span style=\"font-family:Serif; font-size:30pt\">x = 1</span>"));
        QCOMPARE(editor()->font().family(), QStringLiteral("Droid Sans Mono"));
        QCOMPARE(editor()->font().pointSize(), 12);
        // This is the font at the cursor, inside the inserted text; the two checks above look at
        // the font of the widget.
        QCOMPARE(editor()->currentFont().family(), QStringLiteral("Droid Sans Mono"));
    }
};

KELTO_GUI_TEST_MAIN(TestLuaExecDialog)
#include "tst_LuaExecDialog.moc"
