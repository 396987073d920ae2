/*
 * Checks how node configurations are written to files and read back into nodes. Before each test a
 * new fake controller, scripted dialogs, a signal spy and a temporary folder are set up. A test
 * adds nodes, queues the dialog answers, calls the UI function and then compares files, node
 * records, dialog requests, log lines and the nodes announced by deviceConfigChanged. Answers must
 * be queued before the call, because the dialogs are answered while it runs. Files chosen through
 * "Load all" find their node by MAC address, while loadDeviceConfig is handed the node directly.
 */
#include "Config/DynamicConfig.h"
#include "Logging/Logging.h"
#include "UI/ConfigFiles/ConfigFiles.h"
#include "common/FakeDialogs.h"
#include "common/FakeZenthra.h"
#include "common/GuiTestMain.h"
#include "common/LogCapture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

using KeltoManager::Zenthra::I_Zenthra;
using KeltoManager::Zenthra::I_ZenthraDevice;
using KeltoTest::FakeDialogs;
using KeltoTest::FakeZenthra;
using KeltoTest::FakeZenthraDevice;
using KeltoTest::LogCapture;
namespace UI = KeltoManager::UI;

namespace {

const QByteArray kMac = QByteArray::fromHex("001a2b3c4d5e");
// The form used in file names: upper case hex pairs joined by dots. Summary boxes and most skip
// messages write the same address with colons, 00:1A:2B:3C:4D:5E.
const char* const kMacText = "00.1A.2B.3C.4D.5E";

// A file that cannot be opened gives a null string, which compares equal to the text of an empty
// file. Tests that need the difference check the folder's listing as well.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces an existing file and reports success only if all bytes were accepted. The file is
// closed, and so flushed, before the caller sees the result.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

// Saving and loading node configurations against a fake controller, with scripted dialogs.
class TestConfigFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeZenthra> zenthra;
    std::unique_ptr<FakeDialogs> dialogs;
    // Records the deviceConfigChanged signals of the fake controller, which is how the tests see
    // that a configuration was sent to a node.
    std::unique_ptr<QSignalSpy> sent;
    std::unique_ptr<QTemporaryDir> folder;
    // Critical boxes as "title / text", kept apart from the summaries below so that a test can
    // require that no error box appeared.
    QStringList boxes;
    // Information and warning boxes: "kind: title\ntext".
    QStringList summaries;
    // Passed to the UI functions as parent, so that the tests can check which dialogs were
    // attached to it.
    QWidget window;

    FakeZenthraDevice* addNode(const QString& name, const QByteArray& mac, const QString& typeText = QStringLiteral("NOVA"),
                               int type = 6)
    {
        FakeZenthraDevice* node = zenthra->addNode(QHostAddress(QStringLiteral("198.18.0.20")), QHostAddress(), type);
        node->macBytes = mac;
        KeltoManager::Config::DynamicConfig& record = *node->record;
        record.getField(QStringLiteral("DEVICE_TYPE"))->setData(typeText);
        record.getField(QStringLiteral("DEVICE_CLASS"))->setData(QStringLiteral("dmx_nodes"));
        record.getField(QStringLiteral("MACAddress"))->setData(mac);
        record.getField(QStringLiteral("IPAddress"))->setData(QByteArray::fromHex("c6120014"));
        record.getField(QStringLiteral("NetworkInterfaceName"))->setData(QStringLiteral("kmA0"));
        record.getField(QStringLiteral("Node_Name"))->setData(name);
        record.getField(QStringLiteral("Merge"))->setData(1);
        record.getField(QStringLiteral("Port_Universe"))->setData(QByteArray::fromHex("00010203"));
        return node;
    }

    static QString field(I_ZenthraDevice* node, const char* name)
    {
        KeltoManager::Config::I_DynamicConfig& record = *node->config();
        // Asked first because getField() creates a field that is missing, so merely looking would
        // change the record under test.
        if (!record.hasField(QLatin1String(name)))
            return QStringLiteral("<none>");
        const KeltoManager::Config::Field* value = record.getField(QLatin1String(name));
        return value->type == KeltoManager::Config::ByteArray ? QString::fromLatin1(value->getValue().toHex())
                                                             : value->type == KeltoManager::Config::Int ? QString::number(value->getValueInt())
                                                                                                       : value->getValueString();
    }

    // Lists the nodes in the order of their signals, with repeats, so a comparison checks the
    // order and also that no node was sent twice.
    QList<I_ZenthraDevice*> sentNodes() const
    {
        QList<I_ZenthraDevice*> nodes;
        for (const QList<QVariant>& arguments : *sent)
            nodes.append(arguments.at(0).value<I_ZenthraDevice*>());
        return nodes;
    }

    // A file saved from the node as it stands now.
    QString saveNow(FakeZenthraDevice* node)
    {
        // Uses the production naming and writing functions, so the loaded file is what a user
        // would have saved. A failed write gives an empty path.
        const QString path = folder->filePath(UI::configFileName(*node));
        return UI::writeConfigFile(path, node->config()->toString()) ? path : QString();
    }

    // The file dialog takes its answer from this queue, so the paths go in before the call. An
    // empty list plays the cancelled dialog.
    void loadFiles(const QStringList& paths)
    {
        dialogs->fileLists.append(paths);
        UI::loadAllConfigurations(*zenthra, &window);
    }

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        // QSignalSpy can store the signal's pointer argument only if its type is known to the
        // meta-object system. sentNodes() reads it back from there.
        qRegisterMetaType<I_ZenthraDevice*>();
    }

    void init()
    {
        zenthra = std::make_unique<FakeZenthra>();
        dialogs = std::make_unique<FakeDialogs>();
        // The handlers only record. Each box's text is joined with its title, so one string
        // comparison covers both.
        dialogs->onCritical = [this](const QString& title, const QString& text) { boxes.append(title + " / " + text); };
        dialogs->onInformation
            = [this](const QString& title, const QString& text) { summaries.append("information: " + title + '\n' + text); };
        dialogs->onWarning
            = [this](const QString& title, const QString& text) { summaries.append("warning: " + title + '\n' + text); };
        // The spy connects to the controller, so it has to be made after it.
        sent = std::make_unique<QSignalSpy>(zenthra.get(), &I_Zenthra::deviceConfigChanged);
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        boxes.clear();
        summaries.clear();
    }

    // The spy goes before the controller it watches. Dropping the QTemporaryDir deletes the folder
    // with the files a test left in it.
    void cleanup()
    {
        sent.reset();
        dialogs.reset();
        zenthra.reset();
        folder.reset();
    }

    void fileNameFromNodeNameAndMac_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QByteArray>("nameBytes");
        QTest::addColumn<QByteArray>("mac");
        QTest::addColumn<QString>("expected");
        // The common ending of most expected names: "_00.1A.2B.3C.4D.5E.cfg".
        const QString tail = QStringLiteral("_%1.cfg").arg(QLatin1String(kMacText));
        QTest::newRow("plain") << true << QByteArray("Stage left") << kMac << "Stage left" + tail;
        // An empty name still gives a usable file name, one that starts with the underscore. A
        // record without the field is treated alike.
        QTest::newRow("empty") << true << QByteArray() << kMac << tail;
        QTest::newRow("no name field") << false << QByteArray() << kMac << tail;
        QTest::newRow("slash") << true << QByteArray("a/b") << kMac << "a_b" + tail;
        // The dots stay and only the separator is replaced. That is enough to keep the file in the
        // chosen folder, since ".._x" is an ordinary name.
        QTest::newRow("parent folder") << true << QByteArray("../x") << kMac << ".._x" + tail;
        QTest::newRow("line break") << true << QByteArray("x\ny") << kMac << "x_y" + tail;
        QTest::newRow("drive and backslash") << true << QByteArray("C:\\evil") << kMac << "C__evil" + tail;
        // Eight characters, the tab and DEL among them, become eight underscores; the ninth in the
        // result belongs to the ending.
        QTest::newRow("every reserved character") << true << QByteArray("*?\"<>|\t\x7f") << kMac << "________" + tail;
        QTest::newRow("32 bytes without NUL") << true << QByteArray(32, 'N') << kMac << QString(32, QLatin1Char('N')) + tail;
        // The literal is split after \xbc because the following d is a hex digit and would
        // otherwise be read as part of the escape.
        QTest::newRow("UTF-8") << true << QByteArray("B\xc3\xbchne S\xc3\xbc" "d") << kMac << QString::fromUtf8("Bühne Süd") + tail;
        // The last byte starts a two-byte sequence whose second byte is lost. Decoding turns it
        // into the replacement character U+FFFD instead of dropping the name.
        QTest::newRow("UTF-8 cut by the slot") << true << QByteArray(31, 'A') + "\xc3" << kMac
                                               << QString(31, QLatin1Char('A')) + QChar(0xFFFD) + tail;
        // The length is given because the array would otherwise end at the NUL. The name stops
        // there, so the slash behind it never reaches the file name.
        QTest::newRow("ends at NUL") << true << QByteArray("ab\0/cd", 6) << kMac << "ab" + tail;
        // The name always carries six bytes: 01 02 ff is filled up with zeros, and the eight bytes
        // of the next row are cut after the sixth.
        QTest::newRow("short MAC") << true << QByteArray("x") << QByteArray::fromHex("0102ff") << "x_01.02.FF.00.00.00.cfg";
        QTest::newRow("long MAC") << true << QByteArray("x") << QByteArray::fromHex("0102030405060708") << "x_01.02.03.04.05.06.cfg";
    }

    // The name lands in the chosen folder under the expected name, whatever the network sent.
    void fileNameFromNodeNameAndMac()
    {
        QFETCH(bool, named);
        QFETCH(QByteArray, nameBytes);
        QFETCH(QByteArray, mac);
        QFETCH(QString, expected);
        FakeZenthraDevice* node = addNode(QString(), mac);
        // Starts from a record without the field, so that the "no name field" row really has none
        // and the others get a new one.
        node->record->removeField(QStringLiteral("Node_Name"));
        if (named) {
            // getField() creates the field again. Type and value are set directly instead of
            // through setData(), which puts the raw bytes, NUL and broken UTF-8 included, into the
            // record.
            KeltoManager::Config::Field* name = node->record->getField(QStringLiteral("Node_Name"));
            name->type = KeltoManager::Config::String;
            name->value = nameBytes;
        }
        QCOMPARE(UI::configFileName(*node), expected);
        // Working out the file name must not add a Node_Name field to the node, as a careless
        // getField() would.
        QCOMPARE(node->record->hasField(QStringLiteral("Node_Name")), named);

        dialogs->folders.append(folder->path());
        UI::saveAllConfigurations(*zenthra, &window);
        // Hidden files are listed too, because a name such as ".._x" starts with a dot and would
        // be left out otherwise.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{ expected });
        QCOMPARE(fileText(folder->filePath(expected)), node->record->toString());
        QVERIFY(boxes.isEmpty());
    }

    void saveAllAsksForAFolderAndWritesEveryNode()
    {
        FakeZenthraDevice* first = addNode(QStringLiteral("Rack"), kMac);
        // Same name, and a MAC that differs in the last byte only, 5f against 5e. The address in
        // the file name is what keeps the two files apart.
        FakeZenthraDevice* second = addNode(QStringLiteral("Rack"), QByteArray::fromHex("001a2b3c4d5f"));
        // An offline node is saved like the others.
        first->online = false;
        dialogs->folders.append(folder->path());
        UI::saveAllConfigurations(*zenthra, &window);

        QCOMPARE(dialogs->kinds(), QStringList{ "folder" });
        const KeltoTest::DialogRequest& request = dialogs->requests.first();
        QCOMPARE(request.parent, &window);
        QCOMPARE(request.caption, QStringLiteral("Choose Save Directory"));
        QCOMPARE(request.text, QString());
        QCOMPARE(request.options, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{ "Rack_00.1A.2B.3C.4D.5E.cfg", "Rack_00.1A.2B.3C.4D.5F.cfg" }));
        const QString secondPath = folder->filePath(QStringLiteral("Rack_00.1A.2B.3C.4D.5F.cfg"));
        QCOMPARE(fileText(secondPath), second->record->toString());
        // The text ends without a line break, so whoever appends a line has to start with one, as
        // roundTripWithTheSameType() does.
        QVERIFY(!fileText(secondPath).endsWith(QLatin1Char('\n')));

        // Saving again replaces the file.
        second->record->getField(QStringLiteral("Merge"))->setData(7);
        // One queued folder answers one dialog, so the second save needs its own entry.
        dialogs->folders.append(folder->path());
        UI::saveAllConfigurations(*zenthra, &window);
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // A line reads name, #, type number, colon, value. In these tests 0 marks text, 1 an
        // integer and 2 bytes written as decimal numbers with commas.
        QVERIFY(fileText(secondPath).contains(QStringLiteral("Merge#1:7")));
        QVERIFY(boxes.isEmpty());
    }

    // Without a folder nothing is written anywhere: the files would otherwise go to "/".
    void cancelledFolderDialogSavesNothing()
    {
        // No folder is queued here, which stands for the cancelled dialog.
        addNode(QStringLiteral("kelto-cancel-test"), kMac);
        UI::saveAllConfigurations(*zenthra, &window);
        QCOMPARE(dialogs->kinds(), QStringList{ "folder" });
        QVERIFY(!QFile::exists(QStringLiteral("/kelto-cancel-test_%1.cfg").arg(QLatin1String(kMacText))));
        QVERIFY(boxes.isEmpty());
    }

    // The two rows fail at different stages. With a plain file as folder the write itself fails,
    // while a path below a file is refused by the check that the result lies in the chosen folder.
    // "<folder>" stands for the chosen path, known only once the test runs.
    void failedWritesAreShownOnceAtTheEnd_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QStringList>("logged");
        // Tests run as root: a file where a folder is expected, not missing permissions.
        QTest::newRow("file chosen as folder")
            << "file" << QStringList{ "critical: ERROR WRITING CONFIG FILE: <folder>/A_00.1A.2B.3C.4D.5E",
                                      "critical: ERROR WRITING CONFIG FILE: <folder>/B_00.1A.2B.3C.4D.5F" };
        QTest::newRow("folder below a file")
            << "file/sub" << QStringList{ "error: Config file would not land in the chosen folder, node skipped: <folder>/A_00.1A.2B.3C.4D.5E.cfg",
                                          "error: Config file would not land in the chosen folder, node skipped: <folder>/B_00.1A.2B.3C.4D.5F.cfg" };
    }

    void failedWritesAreShownOnceAtTheEnd()
    {
        QFETCH(QString, place);
        QFETCH(QStringList, logged);
        // This file serves as the folder, or as the parent of the folder, that the dialog returns.
        QVERIFY(writeText(folder->filePath(QStringLiteral("file")), "not a folder"));
        const QString chosen = folder->filePath(place);
        addNode(QStringLiteral("A"), kMac);
        addNode(QStringLiteral("B"), QByteArray::fromHex("001a2b3c4d5f"));
        LogCapture log("MAIN");
        dialogs->folders.append(chosen);
        UI::saveAllConfigurations(*zenthra, &window);

        // replaceInStrings() changes the list in place and returns it, so the comparison sees the
        // real path.
        QCOMPARE(log.lines(), logged.replaceInStrings(QStringLiteral("<folder>"), chosen));
        // Two nodes fail but only one box appears, and it must name both files.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QStringLiteral("A_00.1A.2B.3C.4D.5E.cfg")) && boxes.first().contains(QStringLiteral("B_00.1A.2B.3C.4D.5F.cfg")),
                 qPrintable(boxes.first()));
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{ "file" });
    }

    // One node's file cannot be replaced (a folder has its name); the others are still saved.
    void oneFailedWriteLeavesTheOthersSaved()
    {
        addNode(QStringLiteral("A"), kMac);
        addNode(QStringLiteral("B"), QByteArray::fromHex("001a2b3c4d5f"));
        // A directory that already has the target name stops the write for node A alone.
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("A_00.1A.2B.3C.4D.5E.cfg")));
        dialogs->folders.append(folder->path());
        UI::saveAllConfigurations(*zenthra, &window);
        // The directory named after A's file is not listed, because QDir::Files leaves directories
        // out. Only B's new file remains.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{ "B_00.1A.2B.3C.4D.5F.cfg" });
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().contains(QStringLiteral("A_00.1A.2B.3C.4D.5E.cfg")));
        QVERIFY(!boxes.first().contains(QStringLiteral("B_00")));
    }

    // The type comparison ignores case: a file with NOVA fits a node that reports Nova without a
    // question.
    void roundTripWithTheSameType_data()
    {
        QTest::addColumn<QString>("nodeType");
        QTest::newRow("same text") << "NOVA";
        QTest::newRow("differs in case only") << "Nova";
    }

    // No question, one send; the file's settings come back, the node's identity stays.
    void roundTripWithTheSameType()
    {
        QFETCH(QString, nodeType);
        FakeZenthraDevice* node = addNode(QStringLiteral("Stage left"), kMac);
        addNode(QStringLiteral("Other"), QByteArray::fromHex("001a2b3c4d5f"));
        // The file is taken before the node is changed. Afterwards a field that shows its old
        // value came from the file, and one that shows the new value was left alone.
        const QString path = saveNow(node);
        QVERIFY(!path.isEmpty());
        KeltoManager::Config::DynamicConfig& record = *node->record;
        record.getField(QStringLiteral("Node_Name"))->setData(QStringLiteral("Renamed"));
        record.getField(QStringLiteral("Merge"))->setData(0);
        record.getField(QStringLiteral("Port_Universe"))->setData(QByteArray::fromHex("09090909"));
        record.getField(QStringLiteral("DEVICE_TYPE"))->setData(nodeType);
        record.getField(QStringLiteral("DEVICE_CLASS"))->setData(QStringLiteral("led_nodes"));
        record.getField(QStringLiteral("NetworkInterfaceName"))->setData(QStringLiteral("kmA1"));
        record.getField(QStringLiteral("MAC"))->setData(QByteArray::fromHex("aabbcc"));
        // Adds a setting that the node does not have. It must be ignored and not appear as a new
        // field on the node.
        QVERIFY(writeText(path, fileText(path).toUtf8() + "\nExtra#1:5"));

        loadFiles({ path });
        // The file dialog is the only one, so a matching type and MAC lead to no question.
        QCOMPARE(dialogs->kinds(), QStringList{ "files" });
        // The file dialog is opened without a parent, unlike the folder dialog and the questions,
        // which get the window.
        QCOMPARE(dialogs->requests.first().parent, nullptr);
        QCOMPARE(dialogs->requests.first().caption, QStringLiteral("Load Zenthra Configs"));
        QCOMPARE(dialogs->requests.first().filter, QStringLiteral("Config (*.cfg)"));
        QCOMPARE(sentNodes(), QList<I_ZenthraDevice*>{ node });
        QCOMPARE(field(node, "Node_Name"), QStringLiteral("Stage left"));
        QCOMPARE(field(node, "Merge"), QStringLiteral("1"));
        QCOMPARE(field(node, "Port_Universe"), QStringLiteral("00010203"));
        // With a matching type the node keeps its own spelling, so "Nova" is not overwritten by
        // the file's "NOVA".
        QCOMPARE(field(node, "DEVICE_TYPE"), nodeType);
        QCOMPARE(field(node, "DEVICE_CLASS"), QStringLiteral("led_nodes"));
        QCOMPARE(field(node, "NetworkInterfaceName"), QStringLiteral("kmA1"));
        QCOMPARE(field(node, "MAC"), QStringLiteral("aabbcc"));
        QCOMPARE(field(node, "MACAddress"), QString::fromLatin1(kMac.toHex()));
        QCOMPARE(field(node, "Extra"), QStringLiteral("<none>"));
    }

    // Closing the box arrives as NoButton and must count as a refusal. Only an explicit Yes
    // applies the file.
    void anotherTypeAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("applied");
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("box closed") << int(QMessageBox::NoButton) << false;
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    }

    void anotherTypeAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, applied);
        // The file keeps this lower case type and the name "From file"; the node is changed
        // afterwards so that the two differ.
        FakeZenthraDevice* node = addNode(QStringLiteral("From file"), kMac, QStringLiteral("nova"), 8);
        const QString path = saveNow(node);
        node->record->getField(QStringLiteral("DEVICE_TYPE"))->setData(QStringLiteral("Zenthra-Lite"));
        node->record->getField(QStringLiteral("DEVICE_CLASS"))->setData(QStringLiteral("led_nodes"));
        node->record->getField(QStringLiteral("Node_Name"))->setData(QStringLiteral("Lite"));
        node->record->getField(QStringLiteral("Merge"))->setData(0);
        // The whole record as text, so that a refusal can be checked for every field at once.
        const QString before = node->record->toString();

        dialogs->answers.append(QMessageBox::StandardButton(answer));
        loadFiles({ path });
        QCOMPARE(dialogs->kinds(), (QStringList{ "files", "question" }));
        const KeltoTest::DialogRequest& question = dialogs->requests.last();
        QCOMPARE(question.parent, &window);
        QCOMPARE(question.caption, QStringLiteral("Load Device Config"));
        // Both types are shown in upper case whatever their spelling: nova becomes NOVA and
        // Zenthra-Lite becomes ZENTHRA-LITE.
        QCOMPARE(question.text, QStringLiteral("Config device type does not match\nConfig type: NOVA\nDevice type: ZENTHRA-LITE\n\nAttempt to load config?"));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        if (applied) {
            QCOMPARE(sentNodes(), QList<I_ZenthraDevice*>{ node });
            // After a Yes the node takes the file's type in its original spelling, while
            // DEVICE_CLASS stays the node's own.
            QCOMPARE(field(node, "DEVICE_TYPE"), QStringLiteral("nova"));
            QCOMPARE(field(node, "Node_Name"), QStringLiteral("From file"));
            QCOMPARE(field(node, "Merge"), QStringLiteral("1"));
            QCOMPARE(field(node, "DEVICE_CLASS"), QStringLiteral("led_nodes"));
        } else {
            QVERIFY(sent->isEmpty());
            QCOMPARE(node->record->toString(), before);
        }
    }

    void filesApplyInTheDialogsOrder()
    {
        FakeZenthraDevice* a = addNode(QStringLiteral("A"), QByteArray::fromHex("0000000000a1"));
        FakeZenthraDevice* b = addNode(QStringLiteral("B"), QByteArray::fromHex("0000000000b2"));
        FakeZenthraDevice* c = addNode(QStringLiteral("C"), QByteArray::fromHex("0000000000c3"));
        // The nodes were added as A, B, C, which is also the order of their MACs. Sends in the
        // order C, A, B can therefore only come from the list of files.
        const QStringList paths = { saveNow(c), saveNow(a), saveNow(b) };
        loadFiles(paths);
        QCOMPARE(sentNodes(), (QList<I_ZenthraDevice*>{ c, a, b }));
        QCOMPARE(dialogs->kinds(), QStringList{ "files" });
    }

    // Each content carries or implies a reason for not finding the node. "<path>" stands for the
    // file's path, filled in by the test.
    void filesThatMatchNoNodeApplyNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("logged");
        const QString noMac = QStringLiteral("warning: Config file skipped: <path>: holds no MAC address");
        QTest::newRow("no MAC") << QByteArray("Node_Name#0:Hijack\nMerge#1:9") << QStringList{ noMac };
        // The last byte is 99, hex 63, while the listed node ends in 94, hex 5E. The address is
        // valid but belongs to no node.
        QTest::newRow("unknown MAC") << QByteArray("MACAddress#2:0,26,43,60,77,99\nMerge#1:9")
                                     << QStringList{ "warning: Config file skipped: <path>: no listed node has its MAC address 00:1A:2B:3C:4D:63" };
        const QString invalidMac = QStringLiteral("warning: Config file skipped: <path>: holds no valid MAC address");
        QTest::newRow("MAC one byte short") << QByteArray("MACAddress#2:0,26,43,60,77\nMerge#1:9") << QStringList{ invalidMac };
        // This is the node's own address, yet written as text (type 0) instead of bytes. It counts
        // as invalid and is not converted.
        QTest::newRow("MAC as text") << QByteArray("MACAddress#0:00.1A.2B.3C.4D.5E\nMerge#1:9") << QStringList{ invalidMac };
        // A MAC line without a value is reported like a missing one, not like an invalid one.
        QTest::newRow("empty MAC line") << QByteArray("MACAddress#2:\nMerge#1:9") << QStringList{ noMac };
        QTest::newRow("empty file") << QByteArray() << QStringList{ noMac };
        // The length of 30 keeps the leading NUL in the array. The rest names the listed node, but
        // with the NUL in front the line is not recognised as its MAC address.
        QTest::newRow("not text") << QByteArray("\x00MACAddress#2:0,26,43,60,77,94", 30) << QStringList{ noMac };
        // The marker tells the test to create no file. The failed read is logged once as critical
        // and again as the reason for skipping.
        QTest::newRow("missing file") << QByteArray("<missing>")
                                      << QStringList{ "critical: ERROR LOADING CONFIG FILE: <path>",
                                                      "warning: Config file skipped: <path>: cannot be read" };
    }

    void filesThatMatchNoNodeApplyNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, logged);
        FakeZenthraDevice* node = addNode(QStringLiteral("Stage left"), kMac);
        const QString before = node->record->toString();
        const QString path = folder->filePath(QStringLiteral("in.cfg"));
        // For the marker the path is handed over although nothing exists there.
        if (content != "<missing>")
            QVERIFY(writeText(path, content));
        LogCapture log("MAIN");
        loadFiles({ path });
        QVERIFY(sent->isEmpty());
        QCOMPARE(dialogs->kinds(), QStringList{ "files" });
        QCOMPARE(node->record->toString(), before);
        QCOMPARE(log.lines(), logged.replaceInStrings(QStringLiteral("<path>"), path));
    }

    // Such a node has nothing decoded that a configuration could be written from.
    void nodeWithoutLayoutTakesNothing()
    {
        // The line break in the name is there to show up in the log check below, and device type
        // 128 is the one reported as having no layout.
        FakeZenthraDevice* node = addNode(QStringLiteral("evil\nKELTOCORE | forged"), kMac, QStringLiteral("UNKNOWN"), 128);
        const QString before = node->record->toString();
        const QString path = folder->filePath(QStringLiteral("nova.cfg"));
        // The file differs from the node in type and Merge. If it were applied, the record would
        // change, and if the types were compared first, a question would appear.
        QVERIFY(writeText(path, before.toUtf8().replace("UNKNOWN", "NOVA").replace("Merge#1:1", "Merge#1:3")));

        LogCapture log("MAIN");
        loadFiles({ path });
        QVERIFY(sent->isEmpty());
        QCOMPARE(dialogs->kinds(), QStringList{ "files" });
        QCOMPARE(node->record->toString(), before);
        // The line break in the node's name is written as \x0A, so a name from the network cannot
        // start a log line of its own. The first message shows the MAC with dots, the second with
        // colons.
        QCOMPARE(log.lines(), (QStringList{ QStringLiteral("warning: No configuration layout for device type 128; config not loaded into "
                                                           "evil\\x0AKELTOCORE | forged (%1)").arg(QLatin1String(kMacText)),
                                            QStringLiteral("warning: Config file skipped: %1: evil\\x0AKELTOCORE | forged "
                                                           "(00:1A:2B:3C:4D:5E) takes no configuration (device type without layout)").arg(path) }));
    }

    // One box ends "Load all": the files loaded, into which node, and the files skipped, why.
    void loadAllEndsWithOneSummary_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("summary"); // "" for no box
        const QString title = QStringLiteral("Load multiple configurations\n");
        // A loaded file is listed as file name, arrow, then the node's name and MAC.
        const QString a = QStringLiteral("A_00.00.00.00.00.A1.cfg → A (00:00:00:00:00:A1)");
        const QString b = QStringLiteral("B_00.00.00.00.00.B2.cfg → B (00:00:00:00:00:B2)");
        QTest::newRow("every file loaded") << QStringList{ "A", "B" }
                                           << "information: " + title + "2 of 2 configuration files loaded.\n\nLoaded:\n" + a + '\n' + b;
        // Of five files only A is loaded. The others show a missing file, a missing MAC, an
        // unknown MAC and a type question answered with No. A single skipped file already turns
        // the box into a warning.
        QTest::newRow("every reason to skip")
            << QStringList{ "A", "gone", "nomac", "stranger", "lux" }
            << "warning: " + title + "1 of 5 configuration files loaded.\n\nLoaded:\n" + a
                   + "\n\nSkipped:\ngone.cfg: cannot be read\nnomac.cfg: holds no MAC address\n"
                     "stranger.cfg: no listed node has its MAC address 00:1A:2B:3C:4D:99\n"
                     "lux.cfg: device type differs from that of B (00:00:00:00:00:B2); not loaded";
        QTest::newRow("nothing loaded") << QStringList{ "nomac" }
                                        << "warning: " + title + "0 of 1 configuration files loaded.\n\nSkipped:\nnomac.cfg: holds no MAC address";
        // With no file chosen, no box appears at all.
        QTest::newRow("cancelled") << QStringList{} << QString();
        QStringList many;
        QString listed;
        // Builds nomac00 to nomac24. The box names the first 20 skipped files, nomac00 to nomac19,
        // and sums up the other 5 in its last line.
        for (int i = 0; i < 25; ++i) {
            many.append(QStringLiteral("nomac%1").arg(i, 2, 10, QLatin1Char('0')));
            if (i < 20)
                listed += QStringLiteral("\nnomac%1.cfg: holds no MAC address").arg(i, 2, 10, QLatin1Char('0'));
        }
        QTest::newRow("more files than the box names")
            << many << "warning: " + title + "0 of 25 configuration files loaded.\n\nSkipped:" + listed + "\n… and 5 more (see the log)";
    }

    void loadAllEndsWithOneSummary()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, summary);
        FakeZenthraDevice* a = addNode(QStringLiteral("A"), QByteArray::fromHex("0000000000a1"));
        FakeZenthraDevice* b = addNode(QStringLiteral("B"), QByteArray::fromHex("0000000000b2"));
        QStringList paths;
        for (const QString& file : files) {
            const QString path = folder->filePath(file + QStringLiteral(".cfg"));
            // The words from the data rows become files here. A and B are saved from their nodes,
            // "gone" is never written, and any unlisted word gives a file without a MAC.
            if (file == QLatin1String("A") || file == QLatin1String("B"))
                paths.append(saveNow(file == QLatin1String("A") ? a : b));
            else if (file == QLatin1String("gone"))
                paths.append(path);
            else if (file == QLatin1String("stranger"))
                paths.append(writeText(path, "MACAddress#2:0,26,43,60,77,153\nMerge#1:9") ? path : QString());
            else if (file == QLatin1String("lux"))
                paths.append(writeText(path, "MACAddress#2:0,0,0,0,0,178\nDEVICE_TYPE#0:LUX\nMerge#1:9") ? path : QString());
            else
                paths.append(writeText(path, "Node_Name#0:X\nMerge#1:9") ? path : QString());
            // A file that could not be prepared left an empty path, which must not be mistaken for
            // a skip by the code under test.
            QVERIFY(!paths.last().isEmpty());
        }
        // Needed only by the "lux" file; the other rows ask nothing and leave the answer unused.
        dialogs->answers.append(QMessageBox::No);
        loadFiles(paths);
        QCOMPARE(summaries, summary.isEmpty() ? QStringList() : QStringList{ summary });
        // Only A and B may be sent. The "lux" file also finds node B, but its refusal must not
        // produce a signal.
        QCOMPARE(sentNodes().size(), files.count(QStringLiteral("A")) + files.count(QStringLiteral("B")));
        QVERIFY(boxes.isEmpty());
    }

    // A file saved from another node brings that node's name and addresses only when the user
    // takes them; the question's default keeps the node's own. Every other setting is loaded.
    void fileFromAnotherNode_data()
    {
        QTest::addColumn<QByteArray>("fileMac");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("fileAddress");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("listed"); // the question's lines; none: not asked
        QTest::addColumn<bool>("taken");
        const QByteArray other = QByteArray::fromHex("001a2b3c4d99");
        const QByteArray otherAddress = QByteArray::fromHex("c6120015");
        const QByteArray ownAddress = QByteArray::fromHex("c6120014");
        const QString name = QStringLiteral("Name: Rack 2 (this node: Stage left)");
        const QString address = QStringLiteral("IP address: 198.18.0.21 (this node: 198.18.0.20)");
        // The MAC is the node's own, so the changed name and address are taken as a restore and
        // nothing is asked.
        QTest::newRow("saved from this node") << kMac << "Rack 2" << otherAddress << int(QMessageBox::NoButton) << QStringList() << true;
        QTest::newRow("another node, kept") << other << "Rack 2" << otherAddress << int(QMessageBox::No)
                                            << QStringList{ name, address } << false;
        QTest::newRow("another node, box closed") << other << "Rack 2" << otherAddress << int(QMessageBox::NoButton)
                                                  << QStringList{ name, address } << false;
        QTest::newRow("another node, taken") << other << "Rack 2" << otherAddress << int(QMessageBox::Yes)
                                             << QStringList{ name, address } << true;
        // The question lists only what differs. The name is equal here, so just the address line
        // appears.
        QTest::newRow("another node, only its address differs") << other << "Stage left" << otherAddress
                                                                << int(QMessageBox::No) << QStringList{ address } << false;
        // Nothing differs, so there is nothing to ask even though the MAC is another one.
        QTest::newRow("another node, same name and address") << other << "Stage left" << ownAddress
                                                             << int(QMessageBox::NoButton) << QStringList() << true;
        // Without a MAC the origin is unknown, and the file is treated like one from another node.
        QTest::newRow("no MAC in the file, kept") << QByteArray() << "Rack 2" << otherAddress << int(QMessageBox::No)
                                                  << QStringList{ name, address } << false;
    }

    void fileFromAnotherNode()
    {
        QFETCH(QByteArray, fileMac);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, fileAddress);
        QFETCH(int, answer);
        QFETCH(QStringList, listed);
        QFETCH(bool, taken);
        FakeZenthraDevice* node = addNode(QStringLiteral("Stage left"), kMac);
        // The node and the record get the same mask, so the mask must not show up among the lines
        // of the question.
        node->record->getField(QStringLiteral("Network_Mask"))->setData(QByteArray::fromHex("ffffff00"));
        KeltoManager::Config::DynamicConfig record;
        // The field is left out entirely when there is no MAC. Calling getField() without the
        // check would create an empty one.
        if (!fileMac.isEmpty())
            record.getField(QStringLiteral("MACAddress"))->setData(fileMac);
        record.getField(QStringLiteral("DEVICE_TYPE"))->setData(QStringLiteral("NOVA"));
        record.getField(QStringLiteral("Node_Name"))->setData(fileName);
        record.getField(QStringLiteral("IPAddress"))->setData(fileAddress);
        record.getField(QStringLiteral("Network_Mask"))->setData(QByteArray::fromHex("ffffff00"));
        record.getField(QStringLiteral("Merge"))->setData(4);
        dialogs->answers.append(QMessageBox::StandardButton(answer));

        // The result is Applied even when the user keeps the node's own name and address, because
        // the other settings were loaded.
        QCOMPARE(UI::loadDeviceConfig(*zenthra, *node, record, &window, "MAIN"), UI::ConfigApplied::Applied);
        QCOMPARE(dialogs->requests.size(), listed.isEmpty() ? 0 : 1);
        if (!listed.isEmpty()) {
            const KeltoTest::DialogRequest& question = dialogs->requests.first();
            QCOMPARE(question.parent, &window);
            QCOMPARE(question.caption, QStringLiteral("Load Device Config"));
            const QString origin = fileMac.isEmpty()
                                       ? QStringLiteral("This configuration names no node; it may have been saved from another one.")
                                       : QStringLiteral("This configuration was saved from another node (00:1A:2B:3C:4D:99).");
            // The introduction depends on whether the file has a MAC, and the lines in the middle
            // must match the data row in content and order.
            QCOMPARE(question.text, origin + "\n\n" + listed.join('\n')
                                        + "\n\nTake its name and addresses too? No keeps this node's own; the other settings are "
                                          "loaded either way.");
            QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(question.defaultButton, QMessageBox::No);
        }
        // Name and address follow the answer together: either both come from the file or both
        // stay.
        QCOMPARE(field(node, "Node_Name"), taken ? fileName : QStringLiteral("Stage left"));
        QCOMPARE(field(node, "IPAddress"), QString::fromLatin1((taken ? fileAddress : QByteArray::fromHex("c6120014")).toHex()));
        // The node started with Merge 1. The file's 4 must arrive whatever was answered.
        QCOMPARE(field(node, "Merge"), QStringLiteral("4"));
        // The MAC address stays the node's own even when the user takes the name and addresses.
        QCOMPARE(field(node, "MACAddress"), QString::fromLatin1(kMac.toHex()));
        QCOMPARE(sentNodes(), QList<I_ZenthraDevice*>{ node });
    }

    // The context menu applies a file to the clicked node whatever MAC it carries, and logs
    // on its own channel.
    void applyToOneNodeLogsOnTheCallersChannel()
    {
        FakeZenthraDevice* node = addNode(QStringLiteral("Stage left"), kMac);
        KeltoManager::Config::DynamicConfig record;
        // The MAC is a foreign one, but the text holds neither name nor address, so there is
        // nothing to ask about and no answer has to be queued.
        record.fromString(QStringLiteral("MACAddress#2:1,2,3,4,5,6\nDEVICE_TYPE#0:NOVA\nMerge#1:4"));
        LogCapture log("MODULARLIST");
        QCOMPARE(UI::loadDeviceConfig(*zenthra, *node, record, nullptr, "MODULARLIST"), UI::ConfigApplied::Applied);
        // The capture listens to the caller's channel only. The single line shows that the channel
        // name passed in was used for the message.
        QCOMPARE(log.lines(), QStringList{ "info: Config loaded" });
        QCOMPARE(field(node, "Merge"), QStringLiteral("4"));
        QCOMPARE(field(node, "MACAddress"), QString::fromLatin1(kMac.toHex()));
        QCOMPARE(sentNodes(), QList<I_ZenthraDevice*>{ node });
    }
};

KELTO_GUI_TEST_MAIN(TestConfigFiles)
#include "tst_ConfigFiles.moc"
