/*
 * Builds an RDM list over two shown list widgets and works it with simulated clicks, keys and
 * combo box signals. The constructor fills the script resources, makes the widgets and then the
 * list that joins them. The row lookups give the tree items that the cell readers and click
 * helpers take, and an edit goes through open, type and close in that order.
 */
#include "common/RdmListFixture.h"

#include "Lua/LuaScript/I_LuaScript.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/RDM/RDMList.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace KeltoTest {
namespace {

// A file that cannot be opened gives an empty string, so a missing script is not reported here.
QString embeddedScript(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

RdmListFixture::RdmListFixture(KeltoManager::ArtNet::I_ArtNet& artnet, bool readableNames)
    : host(std::make_unique<ScriptedList>())
{
    if (readableNames) {
        // The regex script stands on the program's core library; the recording scripts, made
        // already, keep their stand-in.
        QDirIterator tree(QStringLiteral(":/scripts/keltomanager"), QDir::Files, QDirIterator::Subdirectories);
        while (tree.hasNext()) {
            const QString path = tree.next();
            host->resources.files.insert(path, embeddedScript(path));
        }
        host->resources.files.insert(QStringLiteral(":/scripts/regex.lua"), embeddedScript(QStringLiteral(":/scripts/regex.lua")));
        regex = host->host->createScript(QStringLiteral("regex"));
        regex->loadFile(QStringLiteral(":/scripts/regex.lua"));
    }
    // Neither widget has a parent, so the destructor has to delete both.
    devices = new KeltoManager::UI::UIModularList(nullptr, host->services());
    devices->resize(1500, 500);
    devices->show();
    panel = new KeltoManager::UI::UIModularList(nullptr, host->services());
    panel->resize(420, 700);
    panel->show();
    list = std::make_unique<KeltoManager::UI::RDMList>(devices, panel, artnet);
}

RdmListFixture::~RdmListFixture()
{
    // The list works on both widgets, so it goes before them; the widgets were given services that
    // point into the host, so the host goes last.
    list.reset();
    delete devices;
    delete panel;
    host.reset();
}

// Rows are matched by the address of the record the list holds for them, not by their text, so the
// order of the rows does not matter.
QTreeWidgetItem* RdmListFixture::rowOf(const KeltoManager::ArtNet::ArtRdmDevice* record) const
{
    QTreeWidgetItem* header = list->deviceListHeader();
    for (int i = 0; i < header->childCount(); ++i) {
        if (list->FindDeviceByItem(header->child(i)) == record)
            return header->child(i);
    }
    return nullptr;
}

// Searches the second level of the tree alone; if two sections hold the same label, the first in
// tree order wins.
QTreeWidgetItem* RdmListFixture::panelRow(const QString& label) const
{
    QTreeWidget* tree = panel->tree();
    for (int p = 0; p < tree->topLevelItemCount(); ++p) {
        QTreeWidgetItem* top = tree->topLevelItem(p);
        for (int i = 0; i < top->childCount(); ++i) {
            if (top->child(i)->text(0) == label)
                return top->child(i);
        }
    }
    return nullptr;
}

QVariantMap RdmListFixture::cell(QTreeWidgetItem* item, int column) { return item->data(column, Qt::UserRole).toMap(); }

bool RdmListFixture::enabled(QTreeWidgetItem* item, int column)
{
    // A cell with no state counts as enabled, because a missing value reads as an empty string and
    // that differs from "disabled".
    return cell(item, column).value(QStringLiteral("btn_state")).toString() != QLatin1String("disabled");
}

QString RdmListFixture::shown(const KeltoManager::ArtNet::ArtRdmDevice* record, int column) const
{
    QTreeWidgetItem* item = rowOf(record);
    if (!item)
        return QStringLiteral("<no row>");
    // A text of "5" reads "5 (editable)" in an enabled cell and plain "5" in a disabled one.
    return item->text(column) + (enabled(item, column) ? QStringLiteral(" (editable)") : QString());
}

void RdmListFixture::press(const KeltoManager::ArtNet::ArtRdmDevice* record, int column)
{
    ScriptedList::click(*devices, rowOf(record), column);
}

void RdmListFixture::pressButton(KeltoManager::UI::UIModularList& list, QTreeWidgetItem* item, int column)
{
    auto* button = qobject_cast<QPushButton*>(list.tree()->itemWidget(item, column));
    // A failed check returns from this helper only; the calling test goes on unless it looks for
    // the failure itself.
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Null when no editor opened or when the open one is not a combo box.
QComboBox* RdmListFixture::openCombo(KeltoManager::UI::UIModularList& list, QTreeWidgetItem* item, int column)
{
    ScriptedList::click(list, item, column);
    return qobject_cast<QComboBox*>(ScriptedList::openEditor(list));
}

void RdmListFixture::choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so it is sent by hand.
    emit combo->activated(index);
    QCoreApplication::processEvents();
}

void RdmListFixture::typeInto(QWidget* editor, const QString& text)
{
    // Selects the old text, so that the first typed key replaces it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
}

void RdmListFixture::closeEditor(QWidget* editor, const QString& how)
{
    if (how == QLatin1String("escape"))
        QTest::keyClick(editor, Qt::Key_Escape);
    else if (how == QLatin1String("enter"))
        QTest::keyClick(editor, Qt::Key_Return);
    else if (how == QLatin1String("focus"))
        ScriptedList::moveFocusAway(editor);
    // Enter commits through a queued call; the editor goes later.
    QCoreApplication::processEvents();
    // Calling processEvents outside a running loop leaves deferred deletions pending, so without
    // this line the closed editor could still exist on return.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void RdmListFixture::edit(KeltoManager::UI::UIModularList& list, QTreeWidgetItem* item, int column, const QString& text)
{
    ScriptedList::click(list, item, column);
    QWidget* editor = ScriptedList::openEditor(list);
    QVERIFY(editor);
    typeInto(editor, text);
    closeEditor(editor, QStringLiteral("enter"));
}

} // namespace KeltoTest
