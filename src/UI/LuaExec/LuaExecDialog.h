#pragma once

#include <QDialog>

class LuaHighlighter;
class QComboBox;
class QPushButton;
class QTextEdit;

namespace KeltoManager::Lua {
class I_Lua;
}

namespace KeltoManager::UI {

// The developer console: runs the editor's Lua text inside the state of the script the
// box names, through that script's `exec`. Top-level, with a title bar and no close button;
// it stays open for the whole run.
class LuaExecDialog : public QDialog {
    Q_OBJECT
public:
    // A null host stands for the process-wide one.
    explicit LuaExecDialog(Lua::I_Lua* lua);

public Q_SLOTS:
    // Escape would hide the console for good: it has no close button and nothing reopens it.
    void reject() override;

private Q_SLOTS:
    void execute();
    // Pasted text keeps no font of its own.
    void restoreFont();

private:
    Lua::I_Lua* lua;
    QTextEdit* textEdit;
    QComboBox* comboBox;
    QPushButton* pushButton;
    LuaHighlighter* highlighter;
};

} // namespace KeltoManager::UI
