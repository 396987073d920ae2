/*
 * Checks the right-click menus of list rows: which items each kind of row offers, and what
 * choosing them does to nodes, files, dialogs and the browser. init() builds a fresh scripted
 * list, fake Art-Net, RDM engine and fake dialogs for every test row, and cleanup() takes them
 * down so that users go before what they use. A test makes a row with nodeRow() or responderRow(),
 * queues dialog answers, then goes through rightClick() or choose(). The outcome is read from the
 * recorded dialog requests, the urls, boxes and infos lists, the fake controller's commands, the
 * log and a temporary folder.
 */
#include "Application/Application.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Config/DynamicConfig.h"
#include "Logging/Logging.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "UI/Desktop/UrlOpener.h"
#include "UI/ModularList/CellData.h"
#include "UI/ModularList/I_ResponderLookup.h"
#include "common/CustomPidForm.h"
#include "common/FakeArtNet.h"
#include "common/FakeDialogs.h"
#include "common/GuiTestMain.h"
#include "common/LogCapture.h"
#include "common/ScriptedList.h"

#include <QDir>
#include <QHash>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::Zenthra::I_Zenthra;
using KeltoManager::Zenthra::I_ZenthraDevice;
using KeltoTest::FakeDialogs;
using KeltoTest::FakeZenthraDevice;
using KeltoTest::LogCapture;
namespace UI = KeltoManager::UI;

// addColumn and QFETCH carry values by meta-type, so both button types must be declared before the
// data functions use them.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(QList<QMessageBox::StandardButton>)

namespace {

const QByteArray kMac = QByteArray::fromHex("001a2b3c4d5e");
// The kMac bytes as saved file names show them, in upper case and joined by dots. The log line in
// loadConfig_data shows the same address with colons.
const QString kMacText = QStringLiteral("00.1A.2B.3C.4D.5E");

// The RDM list's part: which responder a row stands for, and the engine.
class FakeResponderLookup : public UI::I_ResponderLookup {
public:
    // A row that was not entered gives null, which is how the "unknown responder" case is made.
    ArtRdmDevice* FindDeviceByItem(QTreeWidgetItem* item) const override { return rows.value(item); }
    KeltoManager::RDM::RDMProcessor* engine() const override { return rdm; }

    // Keyed by item address. init() empties it, because the items of the previous test are gone
    // and a new item may get the same address.
    QHash<QTreeWidgetItem*, ArtRdmDevice*> rows;
    KeltoManager::RDM::RDMProcessor* rdm = nullptr;
};

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
}

// Truncates an existing file. Writing an empty text returns 0 and still counts as success; only a
// negative result is an error.
bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Turns a menu into a list that QCOMPARE can print. A missing menu becomes one "<no menu>" entry,
// which keeps it apart from a menu without items.
QStringList describeMenu(const QMenu* menu)
{
    if (!menu)
        return { QStringLiteral("<no menu>") };
    QStringList items;
    for (const QAction* action : menu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

} // namespace

// The row menus of a script-built list, offscreen: rows are made by a script as the device
// list makes them, dialogs are scripted, no browser starts.
class TestContextMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<KeltoTest::ScriptedList> fixture;
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<KeltoTest::FakeArtNet> artnet;
    std::unique_ptr<KeltoManager::RDM::RDMProcessor> engine;
    // Lent to the list by pointer in init(). As a member of the test object it outlives each
    // fixture.
    FakeResponderLookup lookup;
    // Owns the responders, while the lookup holds raw pointers to them. Through unique_ptr their
    // addresses stay the same when the vector grows.
    std::vector<std::unique_ptr<ArtRdmDevice>> responders;
    QStringList urls;
    // What the URL handler answers; false plays a system on which no browser starts.
    bool browserOpens = true;
    QStringList boxes;
    QStringList infos;

    KeltoTest::FakeZenthra& zenthra() { return fixture->rig.zenthra; }
    QTreeWidget* tree() { return fixture->list().tree(); }

    FakeZenthraDevice* addNode(const QString& name, const QByteArray& mac = kMac, const QString& type = QStringLiteral("NOVA"))
    {
        FakeZenthraDevice* node = zenthra().addNode(QHostAddress(QStringLiteral("198.18.0.20")));
        // The address is set twice: on the device itself, and below in the record that is saved to
        // and loaded from files.
        node->macBytes = mac;
        KeltoManager::Config::DynamicConfig& record = *node->record;
        record.getField(QStringLiteral("DEVICE_TYPE"))->setData(type);
        record.getField(QStringLiteral("MACAddress"))->setData(mac);
        record.getField(QStringLiteral("Node_Name"))->setData(name);
        // A starting value that loadConfig can tell from the 5 in the loaded file.
        record.getField(QStringLiteral("Merge"))->setData(1);
        return node;
    }

    // A row made by the device-list script for the node, as `_ml_createItem_zt` makes them.
    QTreeWidgetItem* nodeRow(const void* node)
    {
        // The script sees the pointer as the global node; null is allowed and gives a node row
        // that holds no node. The item is left in the global row, by which
        // itemsOfAGoneRowDoNothing deletes it later.
        fixture->rig.setPointer("node", node);
        if (!fixture->run(QStringLiteral("row = _ml_createItem_zt(L, nil, node); _ml_setItemColumnText(L, row, 0, 'node')")))
            return nullptr;
        return fixture->row("row");
    }

    // A row the RDM list made for a responder.
    QTreeWidgetItem* responderRow(bool listed, bool deviceInfo, bool label)
    {
        // The three flags are independent, so a row can be marked as a responder and still lack an
        // entry in the lookup, its Device Info or its label.
        responders.push_back(std::make_unique<ArtRdmDevice>(QByteArray::fromHex("7a7000000001")));
        ArtRdmDevice* responder = responders.back().get();
        // 19 bytes is the length of the RDM device info data; the contents are filler.
        if (deviceInfo)
            responder->config()->getField(QStringLiteral("Device Info"))->setData(QByteArray(19, '\x01'));
        if (label)
            responder->config()->getField(QStringLiteral("Device Label"))->setData(QByteArray("Truss 1"));
        QTreeWidgetItem* row = fixture->list().createItem(nullptr);
        row->setText(0, QStringLiteral("responder"));
        // Marks the row as a responder row whatever listed says. With listed false, the list sees
        // the mark but the lookup answers null.
        UI::UIModularList::setItemData(row, 0, UI::CellData::kRdmDevice, 1);
        if (listed)
            lookup.rows.insert(row, responder);
        return row;
    }

    // In viewport coordinates, which is also what customContextMenuRequested carries for a scroll
    // area.
    QPoint positionOf(QTreeWidgetItem* row) { return tree()->visualItemRect(row).center(); }

    // The menu the right click at pos opened, if any.
    QMenu* rightClick(const QPoint& pos)
    {
        // The signal is emitted directly, without a mouse event. The slots connected to it run
        // before this returns, so the menu already exists on the next line.
        Q_EMIT tree()->customContextMenuRequested(pos);
        // Menus are direct children of the tree. A closed one stays a child until its queued
        // deletion runs, so there can be several, and the newest comes last.
        const QList<QMenu*> menus = tree()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        return menus.isEmpty() ? nullptr : menus.last();
    }

    QMenu* rightClick(QTreeWidgetItem* row) { return rightClick(positionOf(row)); }

    // Compares the whole text, case included, and gives null when the menu has no such item.
    static QAction* action(QMenu* menu, const QString& text)
    {
        for (QAction* each : menu->actions()) {
            if (each->text() == text)
                return each;
        }
        return nullptr;
    }

    // Opens the row's menu and picks the item, as the user does.
    bool choose(QTreeWidgetItem* row, const QString& text)
    {
        // False means that there was no menu or no such item. trigger() runs the item's handler at
        // once and the fake dialogs answer from their queues, so callers can check the outcome as
        // soon as this returns true.
        QMenu* menu = rightClick(row);
        QAction* item = menu ? action(menu, text) : nullptr;
        if (!item)
            return false;
        item->trigger();
        // Triggering an action from code does not close its menu. Closing it here also queues its
        // deletion, through WA_DeleteOnClose.
        menu->close();
        return true;
    }

    // Carries out the deletions queued by deleteLater(), such as those of closed menus, without
    // handling other events.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        KeltoManager::RDM::BuildParameterTables();
        // Lets the QSignalSpy in loadConfig record the device pointer and hand it back through
        // value().
        qRegisterMetaType<I_ZenthraDevice*>();
        // Takes the place of the real browser for the whole run. It reads the members at each
        // call, so init() can reset urls and browserOpens without setting it again.
        UI::UrlOpener::setHandler([this](const QUrl& url) {
            urls.append(url.toString());
            return browserOpens;
        });
    }

    void cleanupTestCase()
    {
        // The handler captures this and is not tied to the object's life, so it has to be removed
        // before the test object goes.
        UI::UrlOpener::setHandler({});
    }

    // Runs before each data row too, not just once per test function, so no row sees the nodes,
    // files or dialog answers of another.
    void init()
    {
        fixture = std::make_unique<KeltoTest::ScriptedList>();
        // L stays a script global; nodeRow() and the row deletion in itemsOfAGoneRowDoNothing name
        // the list by it.
        QVERIFY(fixture->run(QStringLiteral("L = 'zenthraModularList'; _ml_setColumnCount(L, 2)")));
        artnet = std::make_unique<KeltoTest::FakeArtNet>();
        engine = std::make_unique<KeltoManager::RDM::RDMProcessor>(*artnet);
        lookup.rows.clear();
        lookup.rdm = engine.get();
        fixture->list().setResponderLookup(&lookup);
        dialogs = std::make_unique<FakeDialogs>();
        // Critical and information boxes go to these two lists, while questions and file dialogs
        // are recorded in dialogs->requests. Tests therefore check them separately.
        dialogs->onCritical = [this](const QString& title, const QString& text) { boxes.append(title + " / " + text); };
        dialogs->onInformation = [this](const QString& title, const QString& text) { infos.append(title + " / " + text); };
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        urls.clear();
        browserOpens = true;
        boxes.clear();
        infos.clear();
        // A program-wide flag that menuByRow switches on. It is cleared here and in cleanup(), so
        // a row that fails midway does not leave it set.
        KeltoManager::readOnlyMode = false;
    }

    // Windows and the list go first, and settle() finishes their queued deletions while the
    // engine, the responders and the Art-Net fake still exist. The engine was built on *artnet and
    // so goes before it.
    void cleanup()
    {
        KeltoManager::readOnlyMode = false;
        KeltoTest::closeCustomPidWindows();
        fixture.reset();
        settle();
        engine.reset();
        responders.clear();
        artnet.reset();
        dialogs.reset();
    }

    // The row column is a keyword that menuByRow turns into a row. "none" has no branch there and
    // leaves clicked null, which means a click on empty space.
    void menuByRow_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QStringList>("items");
        const QStringList nodeMenu{ "Open in Browser", "-", "Save Config to File", "Load Config From File", "Reset Config" };
        QTest::newRow("node") << "node" << false << nodeMenu;
        // Read-only mode drops saving as well as loading and resetting, and the separator goes
        // with them.
        QTest::newRow("node, read-only") << "node" << true << QStringList{ "Open in Browser" };
        QTest::newRow("row of a node the controller does not list") << "unlisted node" << false << QStringList{ "<no menu>" };
        QTest::newRow("node row holding no node") << "null node" << false << QStringList{ "<no menu>" };
        QTest::newRow("row without a node") << "plain" << false << QStringList{ "<no menu>" };
        QTest::newRow("empty space") << "none" << false << QStringList{ "<no menu>" };
        QTest::newRow("responder") << "responder" << false << QStringList{ "Custom PID" };
        QTest::newRow("responder, read-only") << "responder" << true << QStringList{ "Custom PID" };
        QTest::newRow("responder without a label") << "responder without label" << false << QStringList{ "Custom PID" };
        // Device Info decides whether a responder gets a menu; the row above shows that a missing
        // label does not matter.
        QTest::newRow("responder whose Device Info is not known") << "responder without info" << false << QStringList{ "<no menu>" };
        QTest::newRow("responder row the RDM list does not know") << "unknown responder" << false << QStringList{ "<no menu>" };
    }

    void menuByRow()
    {
        QFETCH(QString, row);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, items);
        KeltoManager::readOnlyMode = readOnly;
        // Not added to the fake controller, so its row holds a real device pointer that the
        // controller's list does not contain.
        FakeZenthraDevice unlisted;
        QTreeWidgetItem* clicked = nullptr;
        if (row == QLatin1String("node"))
            clicked = nodeRow(addNode(QStringLiteral("Stage")));
        else if (row == QLatin1String("unlisted node"))
            clicked = nodeRow(&unlisted);
        else if (row == QLatin1String("null node"))
            clicked = nodeRow(nullptr);
        else if (row == QLatin1String("plain"))
            clicked = fixture->list().createItem(nullptr);
        else if (row == QLatin1String("responder"))
            clicked = responderRow(true, true, true);
        else if (row == QLatin1String("responder without label"))
            clicked = responderRow(true, true, false);
        else if (row == QLatin1String("responder without info"))
            clicked = responderRow(true, false, true);
        else if (row == QLatin1String("unknown responder"))
            clicked = responderRow(false, true, true);

        // Gives every kind of row the same text, so the differing menus can only come from the
        // data behind the rows.
        if (clicked)
            clicked->setText(0, QStringLiteral("x"));
        // Without a row the click lands 5 pixels in from the lower left corner of the viewport,
        // where this empty list has no item.
        QMenu* menu = clicked ? rightClick(clicked) : rightClick(QPoint(5, tree()->viewport()->height() - 5));
        QCOMPARE(describeMenu(menu), items);
        // From here on a menu implies a clicked row: the empty-space case expects "<no menu>", and
        // a failed QCOMPARE has already left the function.
        if (menu) {
            QVERIFY(menu->isVisible());
            QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
            // The menu is a window of its own with its geometry in screen coordinates, so the
            // row's viewport rectangle has to be mapped before the two are compared.
            const QRect rowRect(tree()->viewport()->mapToGlobal(tree()->visualItemRect(clicked).topLeft()),
                                tree()->visualItemRect(clicked).size());
            QVERIFY2(menu->geometry().contains(rowRect.center()), "shown where the click was");
            for (const QAction* each : menu->actions())
                QVERIFY(each->shortcut().isEmpty());
            menu->close();
            // Closing only queues the deletion. After settle() the menu must be gone from the
            // tree, or menus would pile up with each click.
            settle();
            QVERIFY(tree()->findChildren<QMenu*>().isEmpty());
        }
    }

    // Where no browser opens, a box gives the address to copy.
    void openInBrowser_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("browser opens") << true << QStringList();
        QTest::newRow("no browser") << false
                                    << QStringList{ "Open in Browser / No browser could be opened. The node's web page is at\n\n"
                                                    "http://198.18.0.77/" };
    }

    void openInBrowser()
    {
        QFETCH(bool, opens);
        QFETCH(QStringList, shown);
        browserOpens = opens;
        FakeZenthraDevice* node = addNode(QStringLiteral("Stage"));
        node->primary = QHostAddress(QStringLiteral("198.18.0.77"));
        QVERIFY(choose(nodeRow(node), QStringLiteral("Open in Browser")));
        // The browser is asked once in both cases; only the handler's answer decides whether the
        // box follows.
        QCOMPARE(urls, QStringList{ "http://198.18.0.77/" });
        QCOMPARE(infos, shown);
        QVERIFY(dialogs->requests.isEmpty());
        QVERIFY(boxes.isEmpty());
    }

    // Whatever the row's menu offered, once the row is gone its items do nothing.
    void itemsOfAGoneRowDoNothing_data()
    {
        QTest::addColumn<QString>("item");
        for (const char* item : { "Open in Browser", "Save Config to File", "Load Config From File", "Reset Config" })
            QTest::newRow(item) << item;
    }

    void itemsOfAGoneRowDoNothing()
    {
        QFETCH(QString, item);
        FakeZenthraDevice* node = addNode(QStringLiteral("Stage"));
        QTreeWidgetItem* row = nodeRow(node);
        QMenu* menu = rightClick(row);
        QVERIFY(menu);
        // The action is looked up while the row still exists. The row is then deleted under the
        // open menu, and the item is triggered after that.
        QAction* chosen = action(menu, item);
        QVERIFY(chosen);
        QVERIFY(fixture->run(QStringLiteral("assert(_ml_deleteItem(L, row))")));
        // Both answers are ready, so an item that went ahead would get past its dialog and leave a
        // trace in the requests, the commands or the folder.
        dialogs->answers.append(QMessageBox::Yes);
        dialogs->files.append(folder->filePath(QStringLiteral("stage.cfg")));
        chosen->trigger();

        QVERIFY(dialogs->requests.isEmpty());
        QVERIFY(urls.isEmpty());
        QVERIFY(zenthra().commands.isEmpty());
        QVERIFY(QDir(folder->path()).isEmpty());
        QVERIFY(boxes.isEmpty());
    }

    void resetConfig_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("confirmed") << QMessageBox::Yes << true;
        QTest::newRow("declined") << QMessageBox::No << false;
        // Closing the box gives NoButton, which must count as a refusal just like No.
        QTest::newRow("box closed") << QMessageBox::NoButton << false;
    }

    void resetConfig()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, sent);
        // Listed before the target and differing in the last MAC byte, 5f against 5e, so a command
        // sent to the first listed node would fail the MAC check below.
        addNode(QStringLiteral("Other"), QByteArray::fromHex("001a2b3c4d5f"));
        FakeZenthraDevice* node = addNode(QStringLiteral("Stage"));
        dialogs->answers.append(answer);
        QVERIFY(choose(nodeRow(node), QStringLiteral("Reset Config")));

        QCOMPARE(dialogs->kinds(), QStringList{ "question" });
        const KeltoTest::DialogRequest& question = dialogs->requests.first();
        // The question belongs to the list, whereas the file dialogs of saving and loading have no
        // parent.
        QCOMPARE(question.parent, &fixture->list());
        QCOMPARE(question.caption, QStringLiteral("Reset Config"));
        QCOMPARE(question.text, QStringLiteral("Reset config to default values?"));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(zenthra().commands.size(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(zenthra().commands.first().mac, kMac);
            QCOMPARE(zenthra().commands.first().first, quint16(4));
            QCOMPARE(zenthra().commands.first().second, quint16(0));
        }
    }

    void saveConfig_data()
    {
        QTest::addColumn<QByteArray>("nodeName");
        QTest::addColumn<QString>("answer"); // relative to the folder; "" cancels
        QTest::addColumn<QString>("name");   // as the dialog shows it
        QTest::addColumn<QString>("saved");  // the file in the folder; "" for none
        QTest::addColumn<QStringList>("logged");
        // Saving puts the MAC between the chosen name and the extension: stage.cfg becomes
        // stage_00.1A.2B.3C.4D.5E.cfg.
        const QString tail = QStringLiteral("_") + kMacText + QStringLiteral(".cfg");
        QTest::newRow("name typed with an extension") << QByteArray("Stage left") << "stage.cfg" << "Stage left"
                                                      << "stage" + tail << QStringList();
        QTest::newRow("name typed without an extension") << QByteArray("Stage left") << "stage" << "Stage left"
                                                         << "stage" + tail << QStringList();
        // Only .cfg is cut off, so stage.v2 remains and the MAC is added after it. Cutting at the
        // first dot would leave just stage.
        QTest::newRow("only the last extension goes") << QByteArray("Stage left") << "stage.v2.cfg" << "Stage left"
                                                      << "stage.v2" + tail << QStringList();
        // The dots in a node name survive, because the suggestion is "Rack 1.2.cfg" and losing its
        // extension gives "Rack 1.2" again.
        QTest::newRow("suggestion taken") << QByteArray("Rack 1.2") << "<suggested>" << "Rack 1.2"
                                          << "Rack 1.2" + tail << QStringList();
        // Slash, newline, colon and asterisk each become one underscore while dots stay:
        // ../../etc/x followed by those last three gives .._.._etc_x___, a plain name inside the
        // chosen folder.
        QTest::newRow("hostile node name, suggestion taken")
            << QByteArray("../../etc/x\n:*") << "<suggested>" << ".._.._etc_x___" << ".._.._etc_x___" + tail << QStringList();
        QTest::newRow("cancelled") << QByteArray("Stage") << "" << "Stage" << "" << QStringList();
        // Tests run as root: a file where a folder is expected, not missing permissions.
        QTest::newRow("folder that is a file") << QByteArray("Stage") << "file/stage.cfg" << "Stage" << ""
                                               << QStringList{ "critical: ERROR WRITING CONFIG FILE: <folder>/file/stage_" + kMacText };
    }

    void saveConfig()
    {
        QFETCH(QByteArray, nodeName);
        QFETCH(QString, answer);
        QFETCH(QString, name);
        QFETCH(QString, saved);
        QFETCH(QStringList, logged);
        FakeZenthraDevice* node = addNode(QString());
        KeltoManager::Config::Field* field = node->record->getField(QStringLiteral("Node_Name"));
        // Type and raw bytes are written straight into the field, so a name with a newline or
        // slashes reaches the menu code exactly as given in the table.
        field->type = KeltoManager::Config::String;
        field->value = nodeName;
        // Present in every row and therefore always among the expected files. In the last row the
        // chosen path treats it as a folder, which makes opening the target fail.
        QVERIFY(writeText(folder->filePath(QStringLiteral("file")), QStringLiteral("not a folder")));
        const QString suggested = name + QStringLiteral(".cfg");
        // An empty answer queues no file, and the dialog then acts as cancelled. "<suggested>" is
        // swapped for the name that the dialog is expected to offer.
        if (!answer.isEmpty())
            dialogs->files.append(folder->filePath(QString(answer).replace(QStringLiteral("<suggested>"), suggested)));
        LogCapture log("MODULARLIST");

        QVERIFY(choose(nodeRow(node), QStringLiteral("Save Config to File")));
        QCOMPARE(dialogs->kinds(), QStringList{ "save" });
        const KeltoTest::DialogRequest& request = dialogs->requests.first();
        QCOMPARE(request.parent, nullptr);
        QCOMPARE(request.caption, QStringLiteral("Save %1 Config").arg(name));
        QCOMPARE(request.text, suggested);
        QCOMPARE(request.filter, QStringLiteral("Config (*.cfg)"));

        QStringList expectedFiles{ QStringLiteral("file") };
        if (!saved.isEmpty())
            expectedFiles.append(saved);
        // Sorted like the directory listing, since "Rack 1.2" comes before "file" and "stage"
        // after it. QDir::Hidden is needed for the saved name that starts with a dot.
        expectedFiles.sort();
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);
        if (!saved.isEmpty())
            QCOMPARE(fileText(folder->filePath(saved)), node->record->toString());
        // The folder's path is known only at run time, so the table holds a placeholder. In the
        // failing row the logged path ends with the MAC, without .cfg.
        QCOMPARE(log.lines(), logged.replaceInStrings(QStringLiteral("<folder>"), folder->path()));
        // A failed save shows one critical box for its log line; a successful or cancelled one
        // shows none.
        QCOMPARE(boxes.size(), logged.size());
    }

    void saveReplacesTheFile()
    {
        FakeZenthraDevice* node = addNode(QStringLiteral("Stage"));
        // The old text is put under the final name with the MAC, not under the stage.cfg that the
        // dialog returns. Comparing the whole text would reveal old bytes left behind or an
        // append.
        const QString path = folder->filePath(QStringLiteral("stage_") + kMacText + QStringLiteral(".cfg"));
        QVERIFY(writeText(path, QStringLiteral("old text that is longer than the record")));
        dialogs->files.append(folder->filePath(QStringLiteral("stage.cfg")));
        QVERIFY(choose(nodeRow(node), QStringLiteral("Save Config to File")));
        QCOMPARE(fileText(path), node->record->toString());
    }

    void loadConfig_data()
    {
        QTest::addColumn<QString>("fileType"); // "<missing>" for no file, "" for a cancelled dialog
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("nameTaken"); // the other node's name, from its file
        QTest::addColumn<QStringList>("logged");
        using Answers = QList<QMessageBox::StandardButton>;
        // Logged when the question about the name is answered No: the settings are loaded and the
        // node's own name stays.
        const QString kept = QStringLiteral("info: Config from another node: Stage (00:1A:2B:3C:4D:5E) kept its own Node_Name");
        QTest::newRow("another node's file of the same type, its name taken")
            << "NOVA" << Answers{ QMessageBox::Yes } << 1 << true << true << QStringList{ "info: Config loaded" };
        QTest::newRow("another node's file of the same type, own name kept")
            << "NOVA" << Answers{ QMessageBox::No } << 1 << true << false << QStringList{ kept, "info: Config loaded" };
        // One question only, the one about the name, so nova and NOVA count as the same type.
        QTest::newRow("type differing in case only") << "nova" << Answers{ QMessageBox::Yes } << 1 << true << true
                                                     << QStringList{ "info: Config loaded" };
        // The type question comes first and the name question second. Declining the first, as in
        // the next row, ends the load after one question.
        QTest::newRow("other type, loaded anyway") << "LUX" << Answers{ QMessageBox::Yes, QMessageBox::Yes } << 2 << true << true
                                                   << QStringList{ "info: Config loaded" };
        QTest::newRow("other type, declined") << "LUX" << Answers{ QMessageBox::No } << 1 << false << false << QStringList();
        // The dialog does return a path here, but no file was written to it; in the cancelled row
        // below it returns none.
        QTest::newRow("file that cannot be opened") << "<missing>" << Answers() << 0 << false << false
                                                    << QStringList{ "critical: ERROR LOADING CONFIG FILE: <path>" };
        QTest::newRow("cancelled") << "" << Answers() << 0 << false << false << QStringList();
    }

    void loadConfig()
    {
        QFETCH(QString, fileType);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(int, questions);
        QFETCH(bool, applied);
        QFETCH(bool, nameTaken);
        QFETCH(QStringList, logged);
        FakeZenthraDevice* node = addNode(QStringLiteral("Stage"));
        // Stands for the node the file came from. Its type, name, MAC and Merge value all go into
        // the saved text, so each can be told from those of Stage.
        FakeZenthraDevice* other = addNode(QStringLiteral("Other"), QByteArray::fromHex("0a0b0c0d0e0f"), fileType);
        other->record->getField(QStringLiteral("Merge"))->setData(5);
        const QString path = folder->filePath(QStringLiteral("other.cfg"));
        if (!fileType.isEmpty() && fileType != QLatin1String("<missing>"))
            QVERIFY(writeText(path, other->record->toString()));
        if (!fileType.isEmpty())
            dialogs->files.append(path);
        dialogs->answers = answers;
        // Has to exist before the item is chosen, because a spy records only the signals sent
        // after it was made.
        QSignalSpy sent(&zenthra(), &I_Zenthra::deviceConfigChanged);
        LogCapture log("MODULARLIST");

        QVERIFY(choose(nodeRow(node), QStringLiteral("Load Config From File")));
        const KeltoTest::DialogRequest& request = dialogs->requests.first();
        QCOMPARE(request.kind, QStringLiteral("file"));
        QCOMPARE(request.parent, nullptr);
        QCOMPARE(request.caption, QStringLiteral("Load Stage Config"));
        QCOMPARE(request.text, QString());
        QCOMPARE(request.filter, QStringLiteral("Config (*.cfg)"));
        QCOMPARE(dialogs->kinds().count(QStringLiteral("question")), questions);
        // Skips the file dialog, which is the first request. The questions after it belong to the
        // tree, while the file dialog has no parent.
        for (const KeltoTest::DialogRequest& question : qAsConst(dialogs->requests).mid(1)) {
            QCOMPARE(question.parent, tree());
            QCOMPARE(question.caption, QStringLiteral("Load Device Config"));
        }

        // One signal for the whole load, naming the node whose row was clicked and not the one the
        // file came from; a declined, failed or cancelled load sends none.
        QCOMPARE(sent.size(), applied ? 1 : 0);
        if (applied)
            QCOMPARE(sent.first().first().value<I_ZenthraDevice*>(), node);
        KeltoManager::Config::DynamicConfig& record = *node->record;
        // Merge stands for the ordinary settings: 5 from the file when applied, otherwise the 1
        // from addNode().
        QCOMPARE(record.getField(QStringLiteral("Merge"))->getValueInt(), applied ? 5 : 1);
        // The node keeps its own identity, whatever the file says.
        QCOMPARE(record.getField(QStringLiteral("MACAddress"))->getValue(), kMac);
        QCOMPARE(record.getField(QStringLiteral("Node_Name"))->getValueString(), nameTaken ? QStringLiteral("Other") : QStringLiteral("Stage"));
        QCOMPARE(log.lines(), logged.replaceInStrings(QStringLiteral("<path>"), path));
        // Unlike a failed save, a file that cannot be opened is reported in the log alone, without
        // a box.
        QVERIFY(boxes.isEmpty());
    }

    // Not modal, one dialog per choice, for the responder of the row.
    void customPidForAResponder()
    {
        QTreeWidgetItem* row = responderRow(true, true, true);
        QVERIFY(choose(row, QStringLiteral("Custom PID")));
        // The same row again while the first dialog is still open; it must open a second one and
        // not raise or reuse the first.
        QVERIFY(choose(row, QStringLiteral("Custom PID")));
        const QList<UI::CustomPID*> opened = KeltoTest::visibleWindows<UI::CustomPID>();
        QCOMPARE(opened.size(), 2);
        for (UI::CustomPID* dialog : opened) {
            // The title ends with the responder's Device Label, which responderRow() set to "Truss
            // 1".
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Custom PID - Truss 1"));
            QVERIFY(!dialog->isModal());
            QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        }
    }
};

KELTO_GUI_TEST_MAIN(TestContextMenu)
#include "tst_ContextMenu.moc"
