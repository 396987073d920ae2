/*
 * Checks the RDM list against simulated responders on a fake Art-Net line, where a test decides
 * which request is answered, when and with what. A test adds responders to a ListRig, calls run()
 * to pass requests and answers along, presses a row to fill the panels, and then edits cells
 * through their real editors. Requests collect in rig.artnet.requests, and rig.next marks the
 * first one not yet handled. Pending traffic therefore has to be run or skipped before waiting()
 * can be compared with an exact list. Results are read from the rows, the panels, the responder's
 * record and the simulated responder itself.
 */
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/RDMProcessor.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/ModularList/WideSpinBox.h"
#include "UI/Painting/TintedPixmaps.h"
#include "UI/RDM/RDMList.h"
#include "common/CustomPidForm.h"
#include "common/FakeRdmLine.h"
#include "common/GuiTestMain.h"
#include "common/RdmListFixture.h"
#include "common/ScriptedList.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <lua.hpp>

#include <memory>

using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::RDM::RDMProcessor;
using KeltoManager::UI::RDMList;
using KeltoManager::UI::UIModularList;
using KeltoTest::RdmSimResponder;
using KeltoTest::ScriptedList;
namespace E120 = KeltoTest::E120;

namespace {

namespace Col = KeltoTest::RdmColumn;

// Takes the place of a comma inside a choice. The choices of a cell are kept as one
// comma-separated string, so "RGB, 8 bit" with its own comma would fall apart into two choices.
const QChar kCommaStandIn(0x201A);

QByteArray bytes16(quint16 value) { return KeltoTest::FakeRdmLine::bytes16(value); }

// DEVICE_INFO of the simulation's default model with the given start address and footprint.
QByteArray deviceInfo(quint16 start, quint16 footprint)
{
    // The order and widths of the fields are fixed by the RDM standard, 19 bytes in all: protocol
    // version, model, category, software version, footprint, current personality and their number
    // (1 of 3), start address, sub-device count and sensor count.
    return bytes16(0x0100) + bytes16(0x0101) + bytes16(0x0102) + QByteArray::fromHex("01020304") + bytes16(footprint)
           + QByteArray::fromHex("0103") + bytes16(start) + bytes16(0) + QByteArray(1, '\0');
}

// The RDM list on two real lists, with its engine on a fake Art-Net controller and simulated
// responders behind it.
struct ListRig : KeltoTest::FakeRdmRig, KeltoTest::RdmListFixture {
    // The fake controller comes from FakeRdmRig, which has to stay the first base: bases are built
    // in the order they are listed, and RdmListFixture takes the controller in its constructor.
    explicit ListRig(bool readableNames = true) : RdmListFixture(artnet, readableNames) {}

    // Usable only while list is set; after list.reset() there is nothing to dereference.
    RDMProcessor& engine() { return *list->engine(); }

    // The poll's DEVICE_INFO is answered with this data instead of the responder's.
    void answerPoll(const ArtRdmDevice* record, const QByteArray& data)
    {
        // A new poll puts a DEVICE_INFO request in the queue. That request is picked out, the rest
        // of the queue is skipped, and the request is marked as sent before its reply is handed
        // in. The final run() carries out whatever the answer sets off, so the queue is empty
        // again on return.
        engine().PollDevices();
        const Request poll = last(record, E120::DeviceInfo);
        skip();
        sent(poll);
        reply(poll, data);
        run();
    }
    void offline(ArtRdmDevice* record)
    {
        // The flag changes before the signal goes out, so a slot that looks at record->online
        // already finds the new state.
        record->online = false;
        Q_EMIT artnet.ArtRDMDeviceOffline(record, nullptr);
    }
    void online(ArtRdmDevice* record)
    {
        record->online = true;
        Q_EMIT artnet.ArtRDMDeviceOnline(record, nullptr);
    }
    // Sets a number parameter on the simulated responder behind the engine's back.
    void setOnResponder(ArtRdmDevice* record, quint16 pid, const QByteArray& data)
    {
        // The record on the list's side keeps its old value until the parameter is read again.
        // Tests therefore call this before pressing the row, or queue a read afterwards.
        const auto response = exchange(record, E120::SetCommand, pid, data, 0);
        QVERIFY(response && response->responseType == E120::Ack);
    }
};

QString describeEditor(QWidget* editor)
{
    // Turns an open editor into one comparable line, such as "spin 1..512 at 2", so that a
    // mismatch shows the kind, limits and value together.
    if (!editor)
        return QStringLiteral("none");
    if (auto* spin = qobject_cast<KeltoManager::UI::WideSpinBox*>(editor))
        return QStringLiteral("spin %1..%2 at %3")
            .arg(qlonglong(spin->minimum()))
            .arg(qlonglong(spin->maximum()))
            .arg(spin->text());
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return QStringLiteral("combo [%1] at %2").arg(items.join('|')).arg(combo->currentIndex());
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return QStringLiteral("line at %1").arg(line->text());
    // Names an editor of an unexpected kind in the failure message instead of hiding it.
    return QString::fromLatin1(editor->metaObject()->className());
}

} // namespace

// Each test builds a ListRig of its own, so responders, records and queued requests do not carry
// over from one test to the next and the tests may run in any order.
class TestRDMList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Makes the :/img pictures loadable by path, which the comparisons of lamps and of the
        // offline icon depend on.
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
    }

    void rowsFillFromTheAnswers()
    {
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        QTreeWidgetItem* item = rig.rowOf(spot);
        QVERIFY(item);
        QCOMPARE(item->parent(), rig.list->deviceListHeader());
        QStringList before;
        for (int column : { Col::Label, Col::Mode, Col::Address })
            before.append(rig.shown(spot, column));
        // The row exists as soon as the responder is added, but its cells stay empty and closed,
        // without the "(editable)" mark, until answers have been delivered.
        QCOMPARE(before, (QStringList{ "", "", "" }));
        rig.run();
        QStringList after;
        for (int column : { Col::Label, Col::Mode, Col::Address })
            after.append(rig.shown(spot, column));
        for (int column : { Col::Uid, Col::Manufacturer, Col::Model, Col::Footprint })
            after.append(item->text(column));
        QCOMPARE(after, (QStringList{ "Sim responder (editable)", "Standard (editable)", "1 (editable)",
                                      "7A:70:00:00:00:01", "Sim Lighting", "Sim Spot 300", "16 [1-16]" }));
        // The choices stand in the order of the personality numbers, which personalityChoice()
        // relies on when it expects a number for a chosen text.
        QCOMPARE(ListRig::cell(item, Col::Mode).value("combo_items").toString(), QStringLiteral("Standard,Extended,Basic"));
        auto* button = qobject_cast<QPushButton*>(rig.devices->tree()->itemWidget(item, Col::Identify));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("ID"));
        QVERIFY(ListRig::cell(item, 0).contains("rdm_device"));
        // The header belongs to no responder, so looking it up has to give nullptr and not the
        // device of some row.
        QCOMPARE(rig.list->FindDeviceByItem(rig.list->deviceListHeader()), nullptr);
    }

    void uidText_data()
    {
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QString>("text");
        // Each byte takes two digits: 0x0C0D0E0F gives 0C:0D:0E:0F and not C:D:E:F. The 7A:70 in
        // front is the manufacturer half of the UID.
        QTest::newRow("leading zeros") << quint32(0x0C0D0E0F) << "7A:70:0C:0D:0E:0F";
        QTest::newRow("upper case") << quint32(0xABCDEF01) << "7A:70:AB:CD:EF:01";
    }
    void uidText()
    {
        QFETCH(quint32, number);
        QFETCH(QString, text);
        ListRig rig;
        ArtRdmDevice* spot = rig.add(number);
        rig.run();
        QCOMPARE(rig.rowOf(spot)->text(Col::Uid), text);
        rig.press(spot);
        // The panel header has to spell the UID just as the row does.
        QCOMPARE(rig.list->panelHeader()->text(0), text);
    }

    void footprint_data()
    {
        QTest::addColumn<quint16>("start");
        QTest::addColumn<quint16>("footprint");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<QString>("editor");
        // The last slot is start + footprint - 1. Here 1 + 512 - 1 = 512, which still fits.
        QTest::newRow("the whole universe") << quint16(1) << quint16(512) << "1 (editable)" << "512 [1-512]" << false
                                            << "spin 1..512 at 1";
        // 2 + 512 - 1 = 513 lies one past the end, so the range gives way to ">512" in the alert
        // style. The address stays editable, since changing it is how a user gets the responder
        // back into range.
        QTest::newRow("one slot past the end") << quint16(2) << quint16(512) << "2 (editable)" << "512 [>512]" << true
                                               << "spin 1..512 at 2";
        QTest::newRow("the last slot") << quint16(512) << quint16(1) << "512 (editable)" << "1 [512-512]" << false
                                       << "spin 1..512 at 512";
        // With no slots the formula gives 100 + 0 - 1 = 99. The odd-looking range 100-99 is
        // expected as it stands and raises no alert.
        QTest::newRow("no slots") << quint16(100) << quint16(0) << "100 (editable)" << "0 [100-99]" << false
                                  << "spin 1..512 at 100";
        // 0xFFFF is the RDM value for a responder without a start address. Both cells show a dash,
        // and a click on the address opens no editor.
        QTest::newRow("no footprint") << quint16(0xFFFF) << quint16(0) << "-" << "-" << false << "none";
    }
    void footprint()
    {
        QFETCH(quint16, start);
        QFETCH(quint16, footprint);
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QFETCH(bool, alert);
        QFETCH(QString, editor);
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.press(spot);
        rig.run();
        // An overflow shown before must not stay.
        rig.answerPoll(spot, deviceInfo(500, 100));
        // The answer before this one ended at 500 + 100 - 1 = 599 and turned the cell red and
        // bold, so a fitting range now has to reset both colour and font.
        rig.answerPoll(spot, deviceInfo(start, footprint));
        QTreeWidgetItem* item = rig.rowOf(spot);
        QCOMPARE(rig.shown(spot, Col::Address), address);
        QCOMPARE(item->text(Col::Footprint), shown);
        QCOMPARE(item->foreground(Col::Footprint).color(), alert ? QColor(255, 0, 0) : QColor(220, 220, 220));
        QCOMPARE(item->font(Col::Footprint).bold(), alert);
        ScriptedList::click(*rig.devices, item, Col::Address);
        QWidget* open = ScriptedList::openEditor(*rig.devices);
        QCOMPARE(describeEditor(open), editor);
        if (open)
            ListRig::closeEditor(open, QStringLiteral("escape"));
        // Opening an editor and leaving it with Escape must not cause any traffic.
        QCOMPARE(rig.waiting(), QStringList());
    }

    // Selecting a responder asks for its panels; an offline responder cannot be selected, and
    // the selected one going offline empties the panels.
    void selection()
    {
        ListRig rig;
        QSignalSpy selected(rig.list.get(), &RDMList::RowSelected);
        ArtRdmDevice* first = rig.add(1);
        ArtRdmDevice* second = rig.add(2);
        rig.run();
        rig.press(first);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected[0][0].value<ArtRdmDevice*>(), first);
        // The signal carries one model for each panel: Device Info, Lamp and Config.
        QCOMPARE(selected[0][1].value<QVector<KeltoManager::UI::RDMDeviceConfigModel>>().size(), 3);
        rig.run();
        QCOMPARE(rig.rowOf(first)->foreground(Col::Uid).color(), QColor(255, 0, 255));
        QCOMPARE(rig.panelRow("Lamp Hours")->text(1), QStringLiteral("567"));

        // Pressing the selected row again asks for nothing.
        rig.press(first);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(rig.waiting(), QStringList());

        // An offline responder keeps its row, but pressing it changes nothing: no signal, no
        // request, and the first responder stays selected with its values in the panels.
        rig.offline(second);
        rig.press(second);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(rig.list->selectedDevice(), first);
        QCOMPARE(rig.list->panelHeader()->text(0), QStringLiteral("7A:70:00:00:00:01"));
        QCOMPARE(rig.panelRow("Lamp Hours")->text(1), QStringLiteral("567"));
        QCOMPARE(rig.waiting(), QStringList());

        // Losing the selected responder clears the selection, its row colour and the panel values,
        // and closes the cells. The UID in the panel header stays.
        rig.offline(first);
        QCOMPARE(rig.list->selectedDevice(), nullptr);
        QCOMPARE(rig.rowOf(first)->foreground(Col::Uid).color(), QColor(220, 220, 220));
        QCOMPARE(rig.panelRow("Lamp Hours")->text(1), QString());
        QVERIFY(!ListRig::enabled(rig.panelRow("Lamp Hours"), 1));
        QCOMPARE(rig.list->panelHeader()->text(0), QStringLiteral("7A:70:00:00:00:01"));
    }

    // Offline rows take no edits; back online, a row offers what its answers allow.
    void offlineRowsAreNotEditable_data()
    {
        QTest::addColumn<bool>("labelAnswered");
        QTest::addColumn<quint16>("start");
        QTest::addColumn<QStringList>("afterReturn");
        QTest::newRow("every answer") << true << quint16(1) << QStringList{ "Label", "Mode", "Address" };
        // Each missing answer closes just the cell that depends on it, so the Mode cell stays open
        // in each of these rows.
        QTest::newRow("no label answer") << false << quint16(1) << QStringList{ "Mode", "Address" };
        QTest::newRow("no footprint") << true << quint16(0xFFFF) << QStringList{ "Label", "Mode" };
    }
    void offlineRowsAreNotEditable()
    {
        QFETCH(bool, labelAnswered);
        QFETCH(quint16, start);
        QFETCH(QStringList, afterReturn);
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        // The size is read afresh on each pass because a delivered answer can queue further
        // requests. The request is copied out for the same reason: the container may grow while it
        // is being delivered.
        while (rig.next < rig.artnet.requests.size()) {
            const KeltoTest::FakeArtNet::Request request = rig.artnet.requests[rig.next++];
            if (labelAnswered || request.pid != E120::DeviceLabel)
                rig.deliver(request);
        }
        // Replaces the start address from the first round, so that 0xFFFF can close the address
        // cell without a special responder model.
        rig.answerPoll(spot, deviceInfo(start, 16));
        auto editable = [&] {
            QStringList names;
            const QStringList all{ "Label", "Mode", "Address" };
            const int columns[] = { Col::Label, Col::Mode, Col::Address };
            for (int i = 0; i < 3; ++i) {
                if (ListRig::enabled(rig.rowOf(spot), columns[i]))
                    names.append(all[i]);
            }
            return names;
        };
        // The same set is expected before going offline and after coming back, so returning must
        // neither open a cell that was closed nor lose one that was open.
        QCOMPARE(editable(), afterReturn);
        rig.offline(spot);
        QCOMPARE(editable(), QStringList());
        QCOMPARE(rig.rowOf(spot)->icon(Col::Uid).pixmap(16).toImage(),
                 QIcon(QStringLiteral(":/img/theme/IND_RED_RIGHT.png")).pixmap(16).toImage());
        // Answers arriving meanwhile do not open the cells.
        rig.answerPoll(spot, deviceInfo(start, 16));
        QCOMPARE(editable(), QStringList());
        rig.online(spot);
        // No request has run since the return. The cells open again from the answers the list
        // already has.
        QCOMPARE(editable(), afterReturn);
    }

    // An edit opened while the row was online is not written once its responder is offline.
    void editOfAnOfflineRowSendsNothing()
    {
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.press(spot);
        rig.run();
        // The editor has to be open before the responder goes offline, as an offline row would not
        // offer one. What is tested is the check made when the edit is committed.
        ScriptedList::click(*rig.devices, rig.rowOf(spot), Col::Label);
        QWidget* editor = ScriptedList::openEditor(*rig.devices);
        QVERIFY(editor);
        ListRig::typeInto(editor, QStringLiteral("Truss 2"));
        rig.offline(spot);
        ListRig::closeEditor(editor, QStringLiteral("enter"));
        QCOMPARE(rig.waiting(), QStringList());
    }

    // The edit goes to the responder of the edited row, even when the selection has moved
    // on while its editor was open.
    void editsGoToTheEditedRow()
    {
        ListRig rig;
        ArtRdmDevice* selected = rig.add(1);
        ArtRdmDevice* edited = rig.add(2);
        rig.run();
        ScriptedList::click(*rig.devices, rig.rowOf(edited), Col::Label);
        QWidget* editor = ScriptedList::openEditor(*rig.devices);
        QVERIFY(editor);
        // Calls the handler directly. A real mouse press would take the focus away from the open
        // editor and could close it before the selection has moved.
        rig.list->ListItemPressed(rig.rowOf(selected), Col::Uid);
        QCOMPARE(rig.list->selectedDevice(), selected);
        // Drops the panel requests made by the new selection, so that waiting() below holds just
        // what the edit causes.
        rig.skip();
        ListRig::typeInto(editor, QStringLiteral("Truss 2"));
        ListRig::closeEditor(editor, QStringLiteral("enter"));
        // 54727573732032 is "Truss 2" in ASCII. After the write, DEVICE_INFO (0060) is read again.
        QCOMPARE(rig.waiting(), (QStringList{ "SET 0082 54727573732032", "GET 0060" }));
        QCOMPARE(rig.last(edited, E120::DeviceLabel, false).uid, edited->uid());
        // A search without a match gives a request with pid 0, so this says that no label write
        // went to the selected responder.
        QCOMPARE(rig.last(selected, E120::DeviceLabel, false).pid, quint16(0));
        rig.run();
        QCOMPARE(rig.sim(edited).label(), QByteArray("Truss 2"));
        QCOMPARE(rig.sim(selected).label(), QByteArray("Sim responder"));
        QCOMPARE(rig.shown(edited, Col::Label), QStringLiteral("Truss 2 (editable)"));
    }

    void editorsSendOnlyChanges_data()
    {
        // An empty typed means that nothing is typed before the editor is closed, and an empty
        // sent list means that closing it must cause no request.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QStringList>("sent");
        const QStringList none;
        QTest::newRow("label, Escape after typing") << "Label" << "Truss 2" << "escape" << none;
        QTest::newRow("label, focus out without a change") << "Label" << "" << "focus" << none;
        // Typing marks the editor as touched, yet the text equals the shown one. The comparison of
        // values has to decide, not the fact that something was typed.
        QTest::newRow("label, the same text typed") << "Label" << "Sim responder" << "enter" << none;
        QTest::newRow("label, changed") << "Label" << "Spot" << "enter" << QStringList{ "SET 0082 53706f74", "GET 0060" };
        QTest::newRow("address, focus out without a change") << "Address" << "" << "focus" << none;
        QTest::newRow("address, the same value") << "Address" << "1" << "enter" << none;
        QTest::newRow("address, Escape after typing") << "Address" << "100" << "escape" << none;
        // 100 is 0x0064, sent as two bytes. The address is part of DEVICE_INFO, so the read of
        // 0060 brings it back and 00f0 is not read on its own.
        QTest::newRow("address, changed") << "Address" << "100" << "enter" << QStringList{ "SET 00f0 0064", "GET 0060" };
        QTest::newRow("mode, Escape") << "Mode" << "" << "escape" << none;
        QTest::newRow("mode, Enter on the shown choice") << "Mode" << "" << "enter" << none;
        QTest::newRow("mode, focus out") << "Mode" << "" << "focus" << none;
        QTest::newRow("hours, focus out without a change") << "Device Hours" << "" << "focus" << none;
        QTest::newRow("hours, Escape after typing") << "Device Hours" << "5" << "escape" << none;
        QTest::newRow("hours, the same value") << "Device Hours" << "1234" << "enter" << none;
        // A panel parameter is read back through its own pid first and DEVICE_INFO follows. The
        // counter goes out in four bytes, so 5 becomes 00000005.
        QTest::newRow("hours, changed")
            << "Device Hours" << "5" << "enter" << QStringList{ "SET 0400 00000005", "GET 0400", "GET 0060" };
        QTest::newRow("lamp state, Enter on the shown choice") << "Lamp State" << "" << "enter" << none;
    }
    void editorsSendOnlyChanges()
    {
        QFETCH(QString, where);
        QFETCH(QString, typed);
        QFETCH(QString, close);
        QFETCH(QStringList, sent);
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.press(spot);
        rig.run();
        const int columns[] = { Col::Label, Col::Address, Col::Mode };
        const QStringList names{ "Label", "Address", "Mode" };
        // Label, Address and Mode are cells of the device list; any other name is a row of the
        // panels, whose value stands in column 1.
        UIModularList& list = names.contains(where) ? *rig.devices : *rig.panel;
        QTreeWidgetItem* item = names.contains(where) ? rig.rowOf(spot) : rig.panelRow(where);
        const int column = names.contains(where) ? columns[names.indexOf(where)] : 1;
        ScriptedList::click(list, item, column);
        QWidget* editor = ScriptedList::openEditor(list);
        QVERIFY(editor);
        if (!typed.isEmpty())
            ListRig::typeInto(editor, typed);
        ListRig::closeEditor(editor, close);
        // Enter, Escape and losing the focus must each really close the editor; otherwise an empty
        // waiting() would only mean that the edit is still open.
        QVERIFY(!ScriptedList::openEditor(list));
        QCOMPARE(rig.waiting(), sent);
    }

    void personalityChoice_data()
    {
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("sent");
        // Personality numbers count from 1, so the second entry, Extended, is sent as 02 although
        // its position in the combo box is 1.
        QTest::newRow("three") << QStringList{ "Standard", "Extended", "Basic" } << "Standard,Extended,Basic"
                               << "Extended" << "SET 00e0 02";
        const QString standIn(kCommaStandIn);
        // Dim is third only if the two descriptions before it stay whole. Split at their commas
        // they would make five choices, and Dim would be the fifth.
        QTest::newRow("commas in descriptions")
            << QStringList{ "RGB, 8 bit", "RGB, 16 bit", "Dim" } << QStringLiteral("RGB%1 8 bit,RGB%1 16 bit,Dim").arg(standIn)
            << "Dim" << "SET 00e0 03";
    }
    // The choice list waits for every description; the chosen item is sent as its
    // personality number.
    void personalityChoice()
    {
        QFETCH(QStringList, descriptions);
        QFETCH(QString, items);
        QFETCH(QString, choice);
        QFETCH(QString, sent);
        RdmSimResponder::Model model;
        // The model starts with personalities of its own; they are cleared so that the numbers
        // match the positions in descriptions.
        model.personalities.clear();
        for (const QString& description : descriptions)
            model.personalities.append({ 16, description.toUtf8() });
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1, model);
        QTreeWidgetItem* item = rig.rowOf(spot);
        // Everything but the last description.
        const QByteArray last(1, char(descriptions.size()));
        while (rig.next < rig.artnet.requests.size()) {
            const KeltoTest::FakeArtNet::Request request = rig.artnet.requests[rig.next++];
            if (request.pid != E120::DmxPersonalityDescription || request.data != last)
                rig.deliver(request);
            else
                rig.sent(request);
        }
        // Two of three descriptions must not open the cell, because a partial list would offer an
        // incomplete choice.
        QVERIFY(!ListRig::enabled(item, Col::Mode));
        QCOMPARE(item->text(Col::Mode), QString());
        // Now the held-back request gets its answer, which completes the list.
        rig.deliver(rig.last(spot, E120::DmxPersonalityDescription));
        rig.run();
        QVERIFY(ListRig::enabled(item, Col::Mode));
        QCOMPARE(ListRig::cell(item, Col::Mode).value("combo_items").toString(), items);
        // The responder starts in its first personality, so the text is the first item. Cutting at
        // the comma is sound because commas within a description have been replaced.
        QCOMPARE(item->text(Col::Mode), items.section(',', 0, 0));

        rig.press(spot);
        rig.run();
        QComboBox* combo = ListRig::openCombo(*rig.devices, item, Col::Mode);
        QVERIFY(combo);
        QCOMPARE(combo->count(), descriptions.size());
        QCOMPARE(combo->currentIndex(), 0);
        ListRig::choose(combo, choice);
        QCOMPARE(rig.waiting(), (QStringList{ sent, "GET 0060" }));
        rig.run();
        QCOMPARE(item->text(Col::Mode), choice);
    }

    // Every row of the three panels, as the default simulated responder (model id 0x1234)
    // fills them: label, text, editor.
    void panelRows()
    {
        RdmSimResponder::Model model;
        // Model ID is shown as its two bytes in decimal: 0x12 is 18 and 0x34 is 52, hence 18.52.
        model.modelId = 0x1234;
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1, model);
        rig.run();
        // Both values are set before the row is pressed, so the first read of the panels already
        // brings them.
        rig.setOnResponder(spot, E120::DeviceHours, QByteArray::fromHex("fffffff0"));
        rig.setOnResponder(spot, E120::DisplayInvert, QByteArray::fromHex("02"));
        rig.press(spot);
        rig.run();
        QStringList rows;
        QTreeWidget* tree = rig.panel->tree();
        // Starts at 1 because the three panels follow another top-level item, which is not part of
        // the comparison.
        for (int p = 1; p < tree->topLevelItemCount(); ++p) {
            QTreeWidgetItem* header = tree->topLevelItem(p);
            rows.append(QStringLiteral("[%1]").arg(header->text(0)));
            for (int i = 0; i < header->childCount(); ++i) {
                QTreeWidgetItem* row = header->child(i);
                const QVariantMap data = ListRig::cell(row, 1);
                // A row without an editor leaves this part empty. A combo box adds its choices and
                // the current position, a spin box its limits, so the expected lines below cover
                // what can be entered as well as what is shown.
                QString editor = data.value("edit_field").toString();
                if (editor == QLatin1String("combobox"))
                    editor += QStringLiteral(" %1 @%2").arg(data.value("combo_items").toString()).arg(data.value("combo_index").toInt());
                else if (editor == QLatin1String("int_spin"))
                    editor += QStringLiteral(" %1..%2").arg(data.value("edit_field_min").toString(), data.value("edit_field_max").toString());
                rows.append(QStringLiteral("%1|%2|%3").arg(row->text(0), row->text(1), editor));
            }
        }
        // The number after @ is a position and not the value sent. The lamp choices are in
        // alphabetical order, so On stands at 3 there; Invert Display keeps the order of its
        // values, so 02 gives Auto @2. Limits follow the width of the parameter: 0..255 for the
        // one byte of Display Level, 0..4294967295 for the four bytes of a counter.
        const QStringList expected{
            "[Device Info]",
            "RDM Version|1.0|",
            "Model|Sim Spot 300|",
            "Model ID|18.52|",
            "Category|Fixture Moving Yoke|",
            "Software|1.2.3-sim|",
            "Software ID|1.2.3.4|",
            "Device Hours|4294967280|int_spin 0..4294967295",
            "Power Cycles|42|int_spin 0..4294967295",
            "[Lamp]",
            "Lamp State|On|combobox Error,Not Present,Off,On,Standby,Strike @3",
            "Lamp On Mode|DMX|combobox After Cal,DMX,Off,On @1",
            "Lamp Hours|567|int_spin 0..4294967295",
            "Lamp Strikes|89|int_spin 0..4294967295",
            "[Config]",
            "Invert Display|Auto|combobox Off,On,Auto @2",
            "Display Level|200|int_spin 0..255",
            "Invert Pan|Off|combobox Off,On @0",
            "Invert Tilt|Off|combobox Off,On @0",
            "Swap Pan/Tilt|Off|combobox Off,On @0",
        };
        QCOMPARE(rows, expected);
        // Showing a responder creates no fields in its record.
        QVERIFY(!spot->config()->hasField(QStringLiteral("EnumList")));
    }

    void panelChoices_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("sent");
        // Strike is the sixth choice but has the value 02, so sending the position would give 05.
        QTest::newRow("lamp state Strike") << "Lamp State" << "Strike" << QStringList{ "SET 0403 02", "GET 0403", "GET 0060" };
        QTest::newRow("lamp on mode After Cal")
            << "Lamp On Mode" << "After Cal" << QStringList{ "SET 0404 03", "GET 0404", "GET 0060" };
        // The first choice has position 0 and value 0. It is a real choice and must not be taken
        // for "nothing chosen".
        QTest::newRow("invert display, first choice")
            << "Invert Display" << "Off" << QStringList{ "SET 0500 00", "GET 0500", "GET 0060" };
        QTest::newRow("the shown choice") << "Lamp State" << "On" << QStringList();
    }
    void panelChoices()
    {
        QFETCH(QString, row);
        QFETCH(QString, choice);
        QFETCH(QStringList, sent);
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        // Puts Invert Display on Auto, so that choosing Off in the test is a change and has to be
        // sent.
        rig.setOnResponder(spot, E120::DisplayInvert, QByteArray::fromHex("02"));
        rig.press(spot);
        rig.run();
        QComboBox* combo = ListRig::openCombo(*rig.panel, rig.panelRow(row), 1);
        QVERIFY(combo);
        ListRig::choose(combo, choice);
        QCOMPARE(rig.waiting(), sent);
        rig.run();
        QCOMPARE(rig.panelRow(row)->text(1), choice);
    }

    // A value no constant or choice has shows as its number; the editor then opens on no
    // choice, and closing it sends nothing.
    void unknownValues_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shown");
        // 0x10 is 16 and matches none of the lamp states, so the cell falls back to the decimal
        // number.
        QTest::newRow("table value") << "Lamp State" << quint16(E120::LampState) << QByteArray("\x10") << "16";
        // Invert Display has the choices 0 to 2, so 5 points past the end of the list.
        QTest::newRow("choice beyond the list") << "Invert Display" << quint16(E120::DisplayInvert) << QByteArray("\x05")
                                                << "5";
    }
    void unknownValues()
    {
        QFETCH(QString, row);
        QFETCH(quint16, pid);
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.press(spot);
        while (rig.next < rig.artnet.requests.size()) {
            const KeltoTest::FakeArtNet::Request request = rig.artnet.requests[rig.next++];
            if (request.pid == pid) {
                rig.sent(request);
                // Stands in for the simulated responder, which would answer with its own value;
                // the other requests are delivered as usual.
                rig.reply(request, answer);
            } else {
                rig.deliver(request);
            }
        }
        QTreeWidgetItem* item = rig.panelRow(row);
        QCOMPARE(item->text(1), shown);
        // With -1 the editor opens with nothing chosen. Falling back to 0 would show the first
        // choice and could write it to the responder when the editor closes.
        QCOMPARE(ListRig::cell(item, 1).value("combo_index").toInt(), -1);
        for (const QString& how : { QStringLiteral("enter"), QStringLiteral("focus"), QStringLiteral("escape") }) {
            QComboBox* combo = ListRig::openCombo(*rig.panel, item, 1);
            QVERIFY(combo);
            QCOMPARE(combo->currentIndex(), -1);
            ListRig::closeEditor(combo, how);
            QCOMPARE(rig.waiting(), QStringList());
        }
    }

    // Without display names from the script, a constant shows its own name, and choosing it
    // still sends its value. Names are asked for once.
    void constantNamesWithoutTheScript()
    {
        // Passing false leaves out the readable names, so "ON" and "FIXTURE_MOVING_YOKE" appear
        // here where the other tests see "On" and "Fixture Moving Yoke".
        ListRig rig(false);
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.press(spot);
        rig.run();
        QTreeWidgetItem* item = rig.panelRow("Lamp State");
        QCOMPARE(item->text(1), QStringLiteral("ON"));
        QCOMPARE(rig.panelRow("Category")->text(1), QStringLiteral("FIXTURE_MOVING_YOKE"));
        QComboBox* combo = ListRig::openCombo(*rig.panel, item, 1);
        QVERIFY(combo);
        ListRig::choose(combo, QStringLiteral("STRIKE"));
        // The same write as for "Strike" in panelChoices(): the value belongs to the constant and
        // does not depend on the name shown.
        QCOMPARE(rig.waiting(), (QStringList{ "SET 0403 02", "GET 0403", "GET 0060" }));
    }

    void namesAreAskedForOnce()
    {
        ListRig rig;
        // Wraps the script's own englishify in a counting version. The original is kept in a local
        // that the new function calls, so names come out as before while asked counts the calls.
        QVERIFY(rig.regex->loadString(QStringLiteral(
            "asked = 0 local real = englishify function englishify(t) asked = asked + 1 return real(t) end")));
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.press(spot);
        rig.run();
        const auto count = [&] {
            lua_State* state = rig.regex->state();
            lua_getglobal(state, "asked");
            const int value = int(lua_tointeger(state, -1));
            // Takes the value off again so that the Lua stack is as high after the call as before
            // it.
            lua_pop(state, 1);
            return value;
        };
        const int first = count();
        // Makes sure the counting wrapper is in use; with a count of 0 the comparison at the end
        // would hold without testing anything.
        QVERIFY(first > 0);
        // A refresh shows the names again, and the unchanged count proves that they come from what
        // was remembered and not from another call into the script.
        ListRig::pressButton(*rig.panel, rig.list->panelHeader(), 1);
        rig.run();
        QCOMPARE(rig.panelRow("Lamp State")->text(1), QStringLiteral("On"));
        QCOMPARE(count(), first);
    }

    void notSupported_data()
    {
        QTest::addColumn<quint16>("unlisted");
        QTest::addColumn<QString>("row");
        // The name in the responder's record, which can differ from the label of the row: the row
        // "Software" reads the field "Software Version Label".
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("asked");
        QTest::newRow("lamp hours not listed")
            << quint16(E120::LampHours) << "Lamp Hours" << "Lamp Hours" << "Not Supported" << false;
        // SOFTWARE_VERSION_LABEL is required of every responder and left out of the list.
        QTest::newRow("software label not listed, as required")
            << quint16(E120::SoftwareVersionLabel) << "Software" << "Software Version Label" << "1.2.3-sim" << true;
    }
    void notSupported()
    {
        QFETCH(quint16, unlisted);
        QFETCH(QString, row);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(bool, asked);
        RdmSimResponder::Model model;
        model.unlisted = { unlisted };
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1, model);
        rig.run();
        // The parameter may already have been asked for while the row filled, so only requests
        // made after the press count.
        const int before = rig.sim(spot).requestsFor(unlisted);
        rig.press(spot);
        rig.run();
        QTreeWidgetItem* item = rig.panelRow(row);
        QCOMPARE(item->text(1), shown);
        QCOMPARE(rig.sim(spot).requestsFor(unlisted) > before, asked);
        // Red, italic and closed mark a row without support together; a supported row shows none
        // of the three.
        QCOMPARE(item->foreground(1).color(), asked ? QColor(255, 255, 255) : QColor(255, 0, 0));
        QCOMPARE(item->font(1).italic(), !asked);
        QCOMPARE(ListRig::enabled(item, 1), asked);
        // Showing the row reads the record without creating the field in it.
        QCOMPARE(spot->config()->hasField(field), asked);
        // The rows of DEVICE_INFO are filled whatever the list says.
        QCOMPARE(rig.panelRow("RDM Version")->text(1), QStringLiteral("1.0"));
    }

    // A 4-byte counter above 2^31 is shown, edited and written whole.
    void fourByteCounter()
    {
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        // fffffff0 is 4294967280, above the 2147483647 a signed 32-bit number can hold; read as
        // signed it would be -16.
        rig.setOnResponder(spot, E120::LampHours, QByteArray::fromHex("fffffff0"));
        rig.press(spot);
        rig.run();
        QTreeWidgetItem* item = rig.panelRow("Lamp Hours");
        QCOMPARE(item->text(1), QStringLiteral("4294967280"));
        ScriptedList::click(*rig.panel, item, 1);
        QWidget* editor = ScriptedList::openEditor(*rig.panel);
        QCOMPARE(describeEditor(editor), QStringLiteral("spin 0..4294967295 at 4294967280"));
        // Leaving the editor untouched must not send a value that was cut down or rounded by the
        // spin box, so the text and the empty queue are both checked.
        ListRig::closeEditor(editor, QStringLiteral("focus"));
        QCOMPARE(item->text(1), QStringLiteral("4294967280"));
        QCOMPARE(rig.waiting(), QStringList());

        ScriptedList::click(*rig.panel, item, 1);
        editor = ScriptedList::openEditor(*rig.panel);
        // The largest value four bytes can hold and the upper limit of the editor at once.
        ListRig::typeInto(editor, QStringLiteral("4294967295"));
        ListRig::closeEditor(editor, QStringLiteral("enter"));
        QCOMPARE(rig.waiting(), (QStringList{ "SET 0401 ffffffff", "GET 0401", "GET 0060" }));
        rig.run();
        QCOMPARE(rig.sim(spot).number(E120::LampHours), 4294967295u);
        QCOMPARE(item->text(1), QStringLiteral("4294967295"));
    }

    // A responder that refuses the write: every cell returns to what the responder reports.
    void refusedWritesShowTheDevicesValue_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("label") << "Label" << "Truss 2" << "Sim responder";
        QTest::newRow("address") << "Address" << "100" << "1";
        QTest::newRow("lamp hours") << "Lamp Hours" << "5" << "567";
    }
    void refusedWritesShowTheDevicesValue()
    {
        QFETCH(QString, where);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.press(spot);
        rig.run();
        // Refusal starts after the first fill, so the value expected at the end is one the
        // responder really reported.
        rig.sim(spot).refuseSets(E120::NrDataOutOfRange);
        const bool inList = where != QLatin1String("Lamp Hours");
        UIModularList& list = inList ? *rig.devices : *rig.panel;
        QTreeWidgetItem* item = inList ? rig.rowOf(spot) : rig.panelRow(where);
        const int column = !inList ? 1 : where == QLatin1String("Label") ? Col::Label : Col::Address;
        ScriptedList::click(list, item, column);
        QWidget* editor = ScriptedList::openEditor(list);
        QVERIFY(editor);
        ListRig::typeInto(editor, typed);
        ListRig::closeEditor(editor, QStringLiteral("enter"));
        // No request has been delivered yet, so the cell still shows what was typed.
        QCOMPARE(item->text(column), typed);
        // Delivers the refused write and the reads queued behind it; these bring back the
        // responder's own value.
        rig.run();
        QCOMPARE(item->text(column), shown);
    }

    void refusedPersonalityShowsTheDevicesOwn()
    {
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.sim(spot).refuseSets(E120::NrDataOutOfRange);
        QComboBox* combo = ListRig::openCombo(*rig.devices, rig.rowOf(spot), Col::Mode);
        QVERIFY(combo);
        // The combo box takes another path than the typed cells above, so the return to the
        // responder's value is checked for it separately.
        ListRig::choose(combo, QStringLiteral("Basic"));
        rig.run();
        QCOMPARE(rig.rowOf(spot)->text(Col::Mode), QStringLiteral("Standard"));
        QCOMPARE(rig.sim(spot).personality(), quint8(1));
    }

    void refreshOfOnePanel()
    {
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        rig.press(spot);
        rig.run();
        auto texts = [&](const QStringList& labels) {
            QStringList out;
            for (const QString& label : labels)
                out.append(rig.panelRow(label)->text(1));
            return out;
        };
        const QStringList others{ "Software", "Device Hours", "Display Level", "Invert Pan" };
        const QStringList lamp{ "Lamp State", "Lamp On Mode", "Lamp Hours", "Lamp Strikes" };
        const QStringList othersBefore = texts(others);
        QTreeWidgetItem* lampHeader = rig.panelRow("Lamp State")->parent();
        ListRig::pressButton(*rig.panel, lampHeader, 1);
        // The cells of the refreshed panel are emptied at the press, before an answer arrives, so
        // old values cannot pass for fresh ones.
        QCOMPARE(texts(lamp), (QStringList{ "", "", "", "" }));
        QCOMPARE(texts(others), othersBefore);
        // The four lamp parameters in the order of their rows and nothing else: a refresh of one
        // panel reads neither the other panels nor DEVICE_INFO.
        QCOMPARE(rig.waiting(), (QStringList{ "GET 0403", "GET 0404", "GET 0401", "GET 0402" }));
        rig.run();
        QCOMPARE(texts(lamp), (QStringList{ "On", "DMX", "567", "89" }));
        QCOMPARE(texts(others), othersBefore);
    }

    // Answers of another responder than the selected one leave the panels alone.
    void panelsShowOnlyTheSelected()
    {
        ListRig rig;
        ArtRdmDevice* selected = rig.add(1);
        ArtRdmDevice* other = rig.add(2);
        rig.run();
        rig.press(selected);
        rig.run();
        rig.setOnResponder(other, E120::LampHours, QByteArray::fromHex("00000007"));
        // Has the engine read two panels of a responder that is not selected; the second of them,
        // Lamp, holds the changed hours.
        rig.engine().QueueDeviceConfigs(other, { rig.list->configModel(0), rig.list->configModel(1) });
        rig.run();
        // Proves that the 7 has arrived in the other record. Without this, an unchanged panel
        // could just mean that no answer came.
        QCOMPARE(KeltoManager::RDM::DecodedNumber(*other->config(), QStringLiteral("Lamp Hours")), 7u);
        QCOMPARE(rig.panelRow("Lamp Hours")->text(1), QStringLiteral("567"));
    }

    void identifyBlinksItsRow()
    {
        ListRig rig;
        QSignalSpy identify(rig.list.get(), &RDMList::RDMIdentifyDevice);
        ArtRdmDevice* lit = rig.add(1);
        ArtRdmDevice* dark = rig.add(2);
        rig.run();
        // Found by its object name, so renaming the timer in the list breaks this test.
        auto* timer = rig.list->findChild<QTimer*>(QStringLiteral("identifyBlinkTimer"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 150);
        auto& pictures = rig.devices->pictureCache();
        const qint64 off = pictures.original(QStringLiteral(":/img/LAMPOFF.png")).cacheKey();
        const qint64 on = pictures.tinted(QStringLiteral(":/img/LAMPON.png"), QColor(255, 0, 0)).cacheKey();
        // If both pictures had the same key, the lamp states below could not be told apart.
        QVERIFY(off != on);
        auto picture = [&](const ArtRdmDevice* record) {
            auto* label = qobject_cast<QLabel*>(rig.devices->tree()->itemWidget(rig.rowOf(record), Col::Lamp));
            const qint64 key = label ? label->pixmap(Qt::ReturnByValue).cacheKey() : 0;
            return key == on ? QStringLiteral("on") : key == off ? QStringLiteral("off") : QStringLiteral("?");
        };
        QCOMPARE(picture(lit), QStringLiteral("off"));

        ListRig::pressButton(*rig.devices, rig.rowOf(lit), Col::Identify);
        QCOMPARE(identify.count(), 1);
        QCOMPARE(identify[0][1].toBool(), true);
        // The button queues the write, but the responder starts identifying only when run()
        // delivers it.
        QCOMPARE(rig.waiting(), QStringList{ "SET 1000 01" });
        rig.run();
        QVERIFY(rig.sim(lit).identifying());
        // The test drives the blinking.
        timer->stop();
        QStringList phases;
        for (int i = 0; i < 4; ++i) {
            rig.list->blinkIdentify();
            phases.append(picture(lit) + QLatin1Char('/') + picture(dark));
        }
        // If the first step gave the dark phase, the lit one before it is put in front. Both
        // starting points then lead to the same sequence, and the first four entries have to
        // alternate strictly. The second responder must stay dark throughout.
        if (phases[0] == QLatin1String("off/off"))
            phases.prepend(QStringLiteral("on/off"));
        QCOMPARE(phases.mid(0, 4), (QStringList{ "on/off", "off/off", "on/off", "off/off" }));

        ListRig::pressButton(*rig.devices, rig.rowOf(lit), Col::Identify);
        QCOMPARE(identify.count(), 2);
        QCOMPARE(identify[1][1].toBool(), false);
        // Checked before run(), so the responder is still identifying: the lamp goes dark at the
        // press and does not wait for the answer.
        for (int i = 0; i < 3; ++i) {
            rig.list->blinkIdentify();
            QCOMPARE(picture(lit), QStringLiteral("off"));
        }
        rig.run();
        QVERIFY(!rig.sim(lit).identifying());
        // Answers from the responder must not be reported as further presses.
        QCOMPARE(identify.count(), 2);
    }

    void clearOfflineDevices()
    {
        ListRig rig;
        ArtRdmDevice* kept = rig.add(1);
        ArtRdmDevice* gone = rig.add(2);
        rig.run();
        rig.press(kept);
        rig.offline(gone);
        // Hides the rows of offline responders and does not delete them, so the row pointer and
        // the record remain usable when the responder returns.
        rig.list->ClearOfflineDevices();
        QVERIFY(!rig.rowOf(kept)->isHidden());
        QVERIFY(rig.rowOf(gone)->isHidden());
        QCOMPARE(rig.list->selectedDevice(), kept);
        rig.online(gone);
        QVERIFY(!rig.rowOf(gone)->isHidden());
        // The row is editable at once because the answers from before are still known; no new
        // request has been delivered.
        QVERIFY(ListRig::enabled(rig.rowOf(gone), Col::Label));
    }

    // Offline is reported on every ageing tick, online at every sighting: only a change of
    // state touches the row.
    void repeatedStateReportsChangeNothing()
    {
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        rig.run();
        QSignalSpy changes(rig.devices->tree()->model(), &QAbstractItemModel::dataChanged);
        rig.offline(spot);
        // Shows that the spy does notice a change of the row, so the zero counts that follow mean
        // something.
        QVERIFY(changes.count() > 0);
        changes.clear();
        // Only the signal is repeated, with the state unchanged, as the ageing ticks do.
        for (int i = 0; i < 5; ++i)
            Q_EMIT rig.artnet.ArtRDMDeviceOffline(spot, nullptr);
        QCOMPARE(changes.count(), 0);
        rig.online(spot);
        QVERIFY(changes.count() > 0);
        changes.clear();
        for (int i = 0; i < 5; ++i)
            Q_EMIT rig.artnet.ArtRDMDeviceOnline(spot, nullptr);
        QCOMPARE(changes.count(), 0);
    }

    // A responder's row offers the custom PID dialog once its DEVICE_INFO is known; the
    // dialog sends through the list's engine.
    void customPidFromTheRowMenu()
    {
        ListRig rig;
        ArtRdmDevice* spot = rig.add(1);
        QTreeWidgetItem* row = rig.rowOf(spot);
        QTreeWidget* tree = rig.devices->tree();
        const auto menuOf = [tree](QTreeWidgetItem* item) {
            // Asks for the menu through the signal a right click would cause, at the middle of the
            // row. The texts of each menu found directly under the tree are gathered, so an empty
            // list means that none was opened.
            Q_EMIT tree->customContextMenuRequested(tree->visualItemRect(item).center());
            const QList<QMenu*> menus = tree->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
            QStringList items;
            for (QMenu* menu : menus) {
                for (const QAction* action : menu->actions())
                    items.append(action->text());
            }
            return std::make_pair(menus.isEmpty() ? nullptr : menus.last(), items);
        };
        QCOMPARE(menuOf(row).second, QStringList());
        rig.run();
        const auto [menu, items] = menuOf(row);
        QCOMPARE(items, QStringList{ "Custom PID" });
        menu->actions().first()->trigger();
        // Triggering the action from code does not close the menu. Left open it would stay under
        // the tree and add its entries to the next result of menuOf().
        menu->close();
        const QList<KeltoManager::UI::CustomPID*> dialogs = KeltoTest::visibleWindows<KeltoManager::UI::CustomPID>();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first()->windowTitle(), QStringLiteral("Custom PID - Sim responder"));
        KeltoTest::fillCustomPid(*dialogs.first(), 3, QStringLiteral("0x0081"), QString());
        KeltoTest::pressCustomPid(*dialogs.first(), false);
        // Delivers the dialog's request from the same queue the list uses, which is how the test
        // sees that it went through the list's engine.
        rig.run();
        // Pid 0x0081 asks for the manufacturer label, and the window shows the raw answer in
        // hexadecimal, so the expected text is "Sim Lighting" turned into hex.
        QCOMPARE(KeltoTest::describeResponseWindows(),
                 QStringList{ "Sim responder | 0x81 | GET RESPONSE | ACK | " + QString::fromLatin1(QByteArray("Sim Lighting").toHex()) });
        KeltoTest::closeCustomPidWindows();

        QCOMPARE(menuOf(rig.list->deviceListHeader()).second, QStringList());
        // The list outlives its RDM list here: its rows then offer nothing.
        rig.list.reset();
        QCOMPARE(menuOf(row).second, QStringList());
    }
};

KELTO_GUI_TEST_MAIN(TestRDMList)
#include "tst_RDMList.moc"
