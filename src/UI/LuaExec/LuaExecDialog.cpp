/*
 * Builds the Lua console window and hands the editor's text to a chosen script. The constructor
 * fills the box with the script names once; a press of the button looks the chosen name up again
 * in the host and calls that script's `exec` function with the whole text as its argument. Edits
 * come back through restoreFont(), which puts the editor's font in place again.
 */
#include "UI/LuaExec/LuaExecDialog.h"

#include "Lua/I_Lua.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "UI/LuaExec/LuaHighlighter.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>

namespace KeltoManager::UI {
namespace {

const char* const kEditorFamily = "Droid Sans Mono";
const int kPointSize = 12;

QFont editorFont()
{
    QFont font(QString::fromLatin1(kEditorFamily), kPointSize);
    // The hint steers font matching towards a monospace family where the named one is not
    // installed.
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont controlFont(const QWidget* widget)
{
    // Starts from the widget's own font, so only the size changes and the family stays.
    QFont font = widget->font();
    font.setPointSize(kPointSize);
    return font;
}

} // namespace

LuaExecDialog::LuaExecDialog(Lua::I_Lua* lua)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      lua(lua),
      textEdit(new QTextEdit(this)),
      comboBox(new QComboBox(this)),
      pushButton(new QPushButton(tr("Execute"), this)),
      highlighter(new LuaHighlighter(textEdit->document()))
{
    setObjectName(QStringLiteral("LuaExecDialog"));
    setWindowTitle(tr("Lua Exec"));
    resize(752, 522);

    auto* layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    textEdit->setObjectName(QStringLiteral("textEdit"));
    comboBox->setObjectName(QStringLiteral("comboBox"));
    pushButton->setObjectName(QStringLiteral("pushButton"));
    layout->addWidget(textEdit, 0, 0, 1, 3);
    layout->addWidget(comboBox, 1, 0);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    layout->addWidget(pushButton, 1, 2);
    comboBox->setFont(controlFont(comboBox));
    comboBox->setMinimumWidth(200);
    pushButton->setFont(controlFont(pushButton));

    textEdit->setFont(editorFont());
    QPalette colours = textEdit->palette();
    colours.setColor(QPalette::Base, QColor(45, 45, 45));
    colours.setColor(QPalette::Text, QColor(230, 230, 230));
    textEdit->setPalette(colours);
    textEdit->setAcceptRichText(false);
    textEdit->setLineWrapMode(QTextEdit::NoWrap);
    // Tab stops are set in pixels: with a blank 7 pixels wide, a tab reaches 28.
    textEdit->setTabStopDistance(4 * QFontMetricsF(editorFont()).horizontalAdvance(QLatin1Char(' ')));
    textEdit->setPlainText(QStringLiteral("for i, v in pairs(RDMDeviceTable) do\n"
                                          "\tlocal dev    = v.obj\n"
                                          "\tlocal parent = v.parent\n"
                                          "end"));

    for (const Lua::I_LuaScript* script : this->lua->getScripts())
        comboBox->addItem(script->name());

    // `pressed` fires on mouse down, before the button is released.
    connect(pushButton, &QPushButton::pressed, this, &LuaExecDialog::execute);
    // Connected after setPlainText() above, so the sample text does not trigger restoreFont().
    connect(textEdit, &QTextEdit::textChanged, this, &LuaExecDialog::restoreFont);
}

// QDialog also sends a close request through reject() and ignores the request if the dialog is
// still visible, so the empty body blocks that way out too.
void LuaExecDialog::reject() {}

void LuaExecDialog::execute()
{
    // Looked up by name at each press: the box keeps no pointer the host could invalidate.
    const QString name = comboBox->currentText();
    for (Lua::I_LuaScript* script : lua->getScripts()) {
        // The first script with the name wins; if none has it any more, the press does nothing.
        if (script->name() != name)
            continue;
        const QString code = textEdit->toPlainText();
        // The callback borrows `code` by reference, so it may be run only while this call lasts.
        script->executeFunction(
            QStringLiteral("exec"), [&code](Lua::I_LuaScript* target) { target->pushString(code); }, 0);
        return;
    }
}

void LuaExecDialog::restoreFont()
{
    // textChanged leads to this slot, so a change signal raised by the font calls below would
    // enter it again.
    const QSignalBlocker blocker(textEdit);
    textEdit->setFont(editorFont());
    textEdit->setFontFamily(QString::fromLatin1(kEditorFamily));
}

} // namespace KeltoManager::UI
