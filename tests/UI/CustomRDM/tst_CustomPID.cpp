/*
 * Drives the custom PID dialog through its form and checks what it sends, refuses and shows. A
 * button press goes through the real engine to a fake controller that records the request; nothing
 * answers until a test delivers that request to the simulated responder, and the answer then
 * returns through the engine's signals to the dialog, which opens a response window. Timeouts are
 * likewise stepped by hand, so no test depends on real time. Rig and engine are built anew for
 * each test row, while the fake dialogs stay and collect message boxes in a shared list.
 */
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "UI/CustomRDM/CustomPID.h"
#include "UI/CustomRDM/CustomRDMResponse.h"
#include "UI/HexEdit/HexEdit.h"
#include "common/CustomPidForm.h"
#include "common/FakeDialogs.h"
#include "common/FakeRdmLine.h"
#include "common/GuiTestMain.h"
#include "common/LogCapture.h"
#include "common/ShownNote.h"
#include "sim/RdmSimResponder.h"

#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::RDM::RDMProcessor;
using KeltoManager::UI::CustomPID;
using KeltoManager::UI::CustomRDMResponse;
using KeltoManager::UI::HexEdit;
using KeltoTest::RdmSimResponder;
using KeltoTest::describeResponseWindows;
using KeltoTest::fillCustomPid;
using KeltoTest::pressCustomPid;
using KeltoTest::responseWindows;
using Request = KeltoTest::FakeArtNet::Request;
namespace E120 = KeltoTest::E120;

namespace {

// Turns a PID as typed into its number: both "0x00F0" and "240" give 240. Text that does not parse
// becomes 0, so it is only of use for PIDs known to be valid.
quint16 pidOf(const QString& text) { return quint16(CustomPID::ParseNumber(text, 0xFFFF).value_or(0)); }

} // namespace

// The custom PID dialog on the real RDM engine over a fake Art-Net controller; simulated
// responders answer what the engine routes, when the test lets them.
class TestCustomPID : public QObject {
    Q_OBJECT

    std::unique_ptr<KeltoTest::FakeRdmRig> line;
    // Refers to the controller inside line, so it is created after line and has to be gone before
    // it.
    std::unique_ptr<RDMProcessor> engine;
    KeltoTest::FakeDialogs dialogs;
    // Message boxes as "title / text". Many tests end by checking that it is empty.
    QStringList boxes;

    // Adds a simulated responder with its record. A null label leaves the record's config alone,
    // as if the label had never been read; an empty but non-null one would still be written.
    ArtRdmDevice* addResponder(quint32 number, const QByteArray& label)
    {
        ArtRdmDevice* record = line->add(number);
        if (!label.isNull())
            record->config()->getField(QStringLiteral("Device Label"))->setData(label);
        return record;
    }

    // The requests of the user's class routed so far (the dialogs' own), in order.
    QList<Request> userRequests() const
    {
        // The fake controller records requests of other classes too; counting those would upset
        // the tests that expect exactly one request per press.
        QList<Request> out;
        for (const Request& request : line->artnet.requests) {
            if (request.requestClass == KeltoManager::ArtNet::RdmRequestClass::User)
                out.append(request);
        }
        return out;
    }

    // Lets the simulated responder answer a recorded request. Until then the request stays
    // waiting, which gives tests the time to close dialogs or send again.
    void deliver(const Request& request) { line->deliver(request); }

    // A dialog for the responder, shown as the menu shows it; deleted on close.
    CustomPID* open(ArtRdmDevice* record)
    {
        auto* dialog = new CustomPID(record, *engine);
        dialog->show();
        return dialog;
    }

    // Runs pending deferred deletes at once, so that a closed window is really gone when its
    // QPointer or the window list is checked.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The note's object name is the field's name plus "Message": for PIDEdit it is PIDEditMessage.
    // The result is empty when no note is shown.
    static QString noteBeside(const CustomPID& dialog, const QString& field)
    {
        return KeltoTest::shownNote(dialog, field + QStringLiteral("Message"), field);
    }

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        KeltoManager::RDM::BuildParameterTables();
        dialogs.onCritical = [this](const QString& title, const QString& text) { boxes.append(title + " / " + text); };
    }

    void init()
    {
        line = std::make_unique<KeltoTest::FakeRdmRig>();
        engine = std::make_unique<RDMProcessor>(line->artnet);
        // The list outlives the single test, so boxes from the previous row must not be counted in
        // this one.
        boxes.clear();
    }

    void cleanup()
    {
        // The order matters: the dialogs refer to the engine and the engine to the controller in
        // the rig, so each goes before what it uses.
        KeltoTest::closeCustomPidWindows();
        engine.reset();
        line.reset();
    }

    void form()
    {
        ArtRdmDevice* record = addResponder(1, "Truss 1");
        // Held by QPointer because the dialog deletes itself on close, which the end of this test
        // checks.
        QPointer<CustomPID> dialog = open(record);
        QCOMPARE(dialog->objectName(), QStringLiteral("CustomPID"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Custom PID - Truss 1"));
        QVERIFY(!dialog->parent());
        QCOMPARE(dialog->size(), QSize(640, 320));
        auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles.append(tabs->widget(i)->objectName() + "=" + tabs->tabText(i));
        // The order fixes the tab numbers used throughout these tests: 0 for 1 byte, 1 for 2
        // bytes, 2 for 4 bytes and 3 for raw data.
        QCOMPARE(titles, (QStringList{ "tab_2=  1 Byte  ", "tab_3=  2 Bytes  ", "tab_4=  4 Bytes  ", "tab=  Raw  " }));
        QCOMPARE(tabs->currentIndex(), 3);
        QStringList lengths;
        for (const char* name : { "PIDEdit", "byteEdit", "byteEditDouble", "byteEditQuad" })
            lengths.append(QString::number(dialog->findChild<QLineEdit*>(QLatin1String(name))->maxLength()));
        // Each limit fits the longest hex form of its size: "0xffff" has 6 characters, "0xff" 4
        // and "0xffffffff" 10. The largest 4-byte decimal, 4294967295, needs 10 as well.
        QCOMPARE(lengths, (QStringList{ "6", "4", "6", "10" }));
        auto* amount = dialog->findChild<QSpinBox*>(QStringLiteral("byteAmount"));
        QCOMPARE(QStringLiteral("%1..%2 at %3").arg(amount->minimum()).arg(amount->maximum()).arg(amount->value()),
                 QStringLiteral("0..99 at 0"));
        dialog->close();
        settle();
        QVERIFY(dialog.isNull());
    }

    // A responder whose label was never read: the title is empty there, and opening the
    // dialog creates no empty label the rest of the program would take for a read one.
    void titleWithoutALabel()
    {
        ArtRdmDevice* record = addResponder(1, QByteArray());
        CustomPID* dialog = open(record);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Custom PID - "));
        // hasField only looks the label up, so the check itself cannot create the field it expects
        // to be missing.
        QVERIFY(!record->config()->hasField(QStringLiteral("Device Label")));
    }

    void requestFromTheForm_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("value"); // hex digits on the raw tab
        QTest::addColumn<bool>("isSet");
        QTest::addColumn<QString>("sent");
        QTest::newRow("2 bytes for a hex PID") << 1 << "0x00F0" << "0x1234" << false << "GET 00f0 1234";
        // 240 is 0xF0, so this row must send the same request as the hex row above it.
        QTest::newRow("decimal PID") << 1 << "240" << "0x1234" << false << "GET 00f0 1234";
        QTest::newRow("hex digits in either case") << 1 << "0xf0" << "0xaBcD" << false << "GET 00f0 abcd";
        QTest::newRow("largest 1-byte value") << 0 << "0x1000" << "255" << false << "GET 1000 ff";
        QTest::newRow("largest 1-byte value in hex") << 0 << "0x1000" << "0xFF" << true << "SET 1000 ff";
        QTest::newRow("4 bytes high byte first") << 2 << "0x0082" << "0xDEADBEEF" << true << "SET 0082 deadbeef";
        QTest::newRow("largest decimal") << 2 << "96" << "4294967295" << false << "GET 0060 ffffffff";
        // Leading zeros do not mean octal: 00096 is still 96, which is 0x60. The value uses all
        // six characters its field allows.
        QTest::newRow("largest 2-byte value, leading zeros") << 1 << "00096" << "065535" << false << "GET 0060 ffff";
        QTest::newRow("largest PID") << 0 << "65535" << "0" << false << "GET ffff 00";
        // A typed zero is a valid PID and is sent. It has to be told apart from text that fails to
        // parse, which refusedInput expects to send nothing.
        QTest::newRow("PID 0 typed") << 0 << "0x0" << "0x0" << false << "GET 0000 00";
        // An empty raw field means a request without data, unlike the numeric tabs, where an empty
        // value is refused.
        QTest::newRow("raw without bytes") << 3 << "0x0060" << "" << false << "GET 0060";
        QTest::newRow("raw bytes typed") << 3 << "0x00f0" << "a1B2c3" << true << "SET 00f0 a1b2c3";
    }

    void requestFromTheForm()
    {
        QFETCH(int, tab);
        QFETCH(QString, pid);
        QFETCH(QString, value);
        QFETCH(bool, isSet);
        QFETCH(QString, sent);
        ArtRdmDevice* record = addResponder(1, "Truss 1");
        // Requests already recorded before the dialog opens are skipped, so only what this press
        // sent is compared.
        const int before = userRequests().size();
        CustomPID* dialog = open(record);
        fillCustomPid(*dialog, tab, pid, value);
        pressCustomPid(*dialog, isSet);

        const QList<Request> requests = userRequests().mid(before);
        QCOMPARE(requests.size(), 1);
        const Request& request = requests.first();
        QCOMPARE(request.uid, record->uid());
        // Written as four lower-case hex digits with leading zeros: PID 240 on a GET becomes "GET
        // 00f0".
        QString made = QStringLiteral("%1 %2").arg(request.isGet ? "GET" : "SET").arg(request.pid, 4, 16, QLatin1Char('0'));
        // Without data no space is added, so a bare request reads "GET 0060" and cannot be
        // mistaken for one with data.
        if (!request.data.isEmpty())
            made += QLatin1Char(' ') + QString::fromLatin1(request.data.toHex());
        QCOMPARE(made, sent);
        QVERIFY(boxes.isEmpty());
    }

    // Text that is not a number of the field's size is refused beside its field and nothing
    // is sent: neither a PID 0 nor the number's low bytes.
    void refusedInput_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pidNote");
        QTest::addColumn<QString>("valueNote");
        // The exact wording is compared, so a change to a note in the dialog has to be made here
        // too.
        const QString pidRule = QStringLiteral("Not a PID. Type 0 to 65535, or 0x0000 to 0xffff.");
        const QString byteRule = QStringLiteral("Not a 1-byte value. Type 0 to 255, or 0x00 to 0xff.");
        const QString wordRule = QStringLiteral("Not a 2-byte value. Type 0 to 65535, or 0x0000 to 0xffff.");
        const QString quadRule = QStringLiteral("Not a 4-byte value. Type 0 to 4294967295, or 0x00000000 to 0xffffffff.");
        QTest::newRow("letters for a PID") << 3 << "xyz" << "" << pidRule << "";
        // Only the prefix must be lower case; the hex digits after it may be either, as the rows
        // of requestFromTheForm show.
        QTest::newRow("upper-case 0X") << 3 << "0X82" << "" << pidRule << "";
        QTest::newRow("0x alone") << 3 << "0x" << "" << pidRule << "";
        // Cut to 16 bits, 65536 would become PID 0.
        QTest::newRow("PID past 16 bits") << 3 << "65536" << "" << pidRule << "";
        QTest::newRow("no PID") << 3 << "" << "" << pidRule << "";
        QTest::newRow("signed PID") << 3 << "+130" << "" << pidRule << "";
        QTest::newRow("letters for a byte") << 0 << "0x0082" << "abc" << "" << byteRule;
        // Cut to one byte, -1 would go out as 0xff.
        QTest::newRow("negative byte") << 0 << "0x0082" << "-1" << "" << byteRule;
        // 300 is 0x12C, so its low byte alone would be sent as 0x2C.
        QTest::newRow("byte past 255") << 0 << "0x0082" << "300" << "" << byteRule;
        QTest::newRow("no byte") << 0 << "0x0082" << "" << "" << byteRule;
        QTest::newRow("2 bytes past 65535") << 1 << "0x0082" << "65536" << "" << wordRule;
        QTest::newRow("2 bytes with a space") << 1 << "0x0082" << "1 2" << "" << wordRule;
        // One more than 32 bits can hold; its low four bytes are all zero.
        QTest::newRow("4 bytes past 32 bits") << 2 << "0x0082" << "4294967296" << "" << quadRule;
        QTest::newRow("4 bytes, 0X") << 2 << "0x0082" << "0XDEADBEEF" << "" << quadRule;
        // Both fields are wrong, and both notes must appear at once, not just the first.
        QTest::newRow("both refused") << 0 << "0X82" << "300" << pidRule << byteRule;
    }

    void refusedInput()
    {
        QFETCH(int, tab);
        QFETCH(QString, pid);
        QFETCH(QString, value);
        QFETCH(QString, pidNote);
        QFETCH(QString, valueNote);
        ArtRdmDevice* record = addResponder(1, "Truss 1");
        const int before = userRequests().size();
        CustomPID* dialog = open(record);
        fillCustomPid(*dialog, tab, pid, value);
        // GET and SET are both tried, as either button could have its own way past the check.
        pressCustomPid(*dialog, false);
        pressCustomPid(*dialog, true);

        QCOMPARE(userRequests().size(), before);
        QVERIFY(boxes.isEmpty());
        static const char* const valueEdits[] = { "byteEdit", "byteEditDouble", "byteEditQuad" };
        // The raw tab has no number field of its own. Its rows look at byteEdit instead, where no
        // note is expected.
        const QString valueEdit = tab < 3 ? QLatin1String(valueEdits[tab]) : QStringLiteral("byteEdit");
        QCOMPARE(noteBeside(*dialog, QStringLiteral("PIDEdit")), pidNote);
        QCOMPARE(noteBeside(*dialog, valueEdit), valueNote);

        // Changing a refused field takes its note away; the request then goes.
        auto* pidEdit = dialog->findChild<QLineEdit*>(QStringLiteral("PIDEdit"));
        // setText emits textChanged but not textEdited, so the note must also go when the program
        // changes the field, not only when the user types.
        pidEdit->setText(QStringLiteral("0x0082"));
        QCOMPARE(noteBeside(*dialog, QStringLiteral("PIDEdit")), QString());
        if (tab < 3) {
            dialog->findChild<QLineEdit*>(valueEdit)->setText(QStringLiteral("1"));
            QCOMPARE(noteBeside(*dialog, valueEdit), QString());
        }
        pressCustomPid(*dialog, false);
        // Exactly one more request: neither of the refused presses was kept and sent later, and
        // none still waits to block this one.
        QCOMPARE(userRequests().size(), before + 1);
        QCOMPARE(userRequests().last().pid, quint16(0x0082));
    }

    // The byte count resizes the raw data: typed bytes stay, new ones are zero.
    void rawByteCount()
    {
        CustomPID* dialog = open(addResponder(1, "Truss 1"));
        auto* amount = dialog->findChild<QSpinBox*>(QStringLiteral("byteAmount"));
        auto* hex = dialog->findChild<HexEdit*>(QStringLiteral("hexEdit"));
        // Growing from nothing gives three zero bytes.
        amount->setValue(3);
        QCOMPARE(hex->data(), QByteArray(3, '\0'));
        // Four hex digits overwrite the first two bytes, so the data is now ab cd 00.
        QTest::keyClicks(hex, QStringLiteral("abcd"));
        amount->setValue(1);
        QCOMPARE(hex->data().toHex(), QByteArray("ab"));
        // The cut-off cd does not come back: growing from the single byte ab again adds zeros
        // only, three of them.
        amount->setValue(4);
        QCOMPARE(hex->data().toHex(), QByteArray("ab000000"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("PIDEdit")), QStringLiteral("0x0082"));
        // The dialog was never switched away from the raw tab it opens on, so the SET must carry
        // exactly these four bytes.
        pressCustomPid(*dialog, true);
        QCOMPARE(userRequests().last().data.toHex(), QByteArray("ab000000"));
    }

    void answerShownInAWindow_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("isSet");
        // Kept as an int so that -1 can stand beside the 16-bit reasons without being one of them.
        QTest::addColumn<int>("nackReason"); // -1: the responder takes it
        QTest::addColumn<QString>("shown");
        QTest::newRow("GET, ACK") << "0x0082" << 3 << "" << false << -1
                                  << "Truss 1 | 0x82 | GET RESPONSE | ACK | " + QString::fromLatin1(QByteArray("Sim responder").toHex());
        QTest::newRow("SET, ACK") << "0x00F0" << 1 << "0x0101" << true << -1 << "Truss 1 | 0xf0 | SET RESPONSE | ACK | ";
        QTest::newRow("GET, NACK with its reason") << "0x0082" << 3 << "" << false << int(E120::NrDataOutOfRange)
                                                   << "Truss 1 | 0x82 | GET RESPONSE | NACK | 0006";
        QTest::newRow("SET, NACK with its reason") << "0x00F0" << 1 << "0x0101" << true << int(E120::NrFormatError)
                                                   << "Truss 1 | 0xf0 | SET RESPONSE | NACK | 0001";
    }

    void answerShownInAWindow()
    {
        QFETCH(QString, pid);
        QFETCH(int, tab);
        QFETCH(QString, value);
        QFETCH(bool, isSet);
        QFETCH(int, nackReason);
        QFETCH(QString, shown);
        ArtRdmDevice* record = addResponder(1, "Truss 1");
        RdmSimResponder& sim = line->sim(record);
        // The simulator is told to refuse before the request is delivered, since it answers during
        // deliver.
        if (nackReason >= 0)
            sim.nackNext(pidOf(pid), quint16(nackReason));
        QPointer<CustomPID> dialog = open(record);
        fillCustomPid(*dialog, tab, pid, value);
        // Starts capturing before the press, so that no message written on the way is missed.
        KeltoTest::LogCapture log("RDM");
        pressCustomPid(*dialog, isSet);
        deliver(userRequests().last());

        QCOMPARE(describeResponseWindows(), QStringList{ shown });
        // Taken while it is the only response window, as the comparison above has just shown.
        CustomRDMResponse* window = responseWindows().first();
        QCOMPARE(window->windowTitle(), QStringLiteral("Response"));
        QVERIFY(!window->parent());
        QVERIFY(!window->isModal());
        // The log gives the PID in decimal: 0x0082 appears as 130 and 0x00F0 as 240, while the
        // window shows hex.
        const QString expectedLog = isSet ? "CUSTOM SET RESPONSE %1" : "CUSTOM GET RESPONSE %1";
        QCOMPARE(log.messages(spdlog::level::debug).filter(QStringLiteral("CUSTOM")),
                 QStringList{ expectedLog.arg(pidOf(pid)) });
        // Only an accepted SET reaches the simulator's state; the sent 0x0101 is address 257.
        if (isSet && nackReason < 0)
            QCOMPARE(sim.startAddress(), quint16(0x0101));
        // The window stays when its dialog goes, and closes with OK.
        dialog->close();
        settle();
        QVERIFY(dialog.isNull());
        QCOMPARE(responseWindows().size(), 1);
        // Return presses the window's default button. The window must then delete itself, or it
        // would still be in the list after settle.
        QTest::keyClick(window, Qt::Key_Return);
        settle();
        QVERIFY(responseWindows().isEmpty());
        QVERIFY(boxes.isEmpty());
    }

    // Each dialog opens windows only for the answers to its own requests.
    void dialogsWaitForTheirOwnRequests()
    {
        ArtRdmDevice* first = addResponder(1, "Truss 1");
        ArtRdmDevice* second = addResponder(2, "Truss 2");
        // Two of the three dialogs share a responder, so an answer cannot be matched by device
        // alone; the send id has to tell them apart. The third sends nothing and must stay quiet
        // throughout.
        CustomPID* one = open(first);
        CustomPID* other = open(second);
        CustomPID* idle = open(second);
        fillCustomPid(*one, 3, QStringLiteral("0x0082"), QString());
        fillCustomPid(*other, 3, QStringLiteral("0x0082"), QString());
        Q_UNUSED(idle)
        pressCustomPid(*one, false);
        pressCustomPid(*other, false);
        const QList<Request> requests = userRequests();
        // Another part of the program's custom answer with a send id of no dialog.
        Q_EMIT engine->CustomMessageGetResponse(requests.last().sendID + 100, 0x0082, true, QByteArray("x"));
        QVERIFY(responseWindows().isEmpty());
        // Same send id, other PID: not the request either.
        Q_EMIT engine->CustomMessageGetResponse(requests.last().sendID, 0x0081, true, QByteArray("x"));
        QVERIFY(responseWindows().isEmpty());

        // Delivered in the order sent. Each answer must open one window, titled after the
        // responder of the dialog that asked.
        for (const Request& request : requests)
            deliver(request);
        const QString label = QString::fromLatin1(QByteArray("Sim responder").toHex());
        QCOMPARE(describeResponseWindows(), (QStringList{ "Truss 1 | 0x82 | GET RESPONSE | ACK | " + label,
                                                    "Truss 2 | 0x82 | GET RESPONSE | ACK | " + label }));
        // An answer comes once: the same signal again opens nothing.
        Q_EMIT engine->CustomMessageGetResponse(requests.last().sendID, 0x0082, true, QByteArray("x"));
        QCOMPARE(responseWindows().size(), 2);
    }

    void timeoutShownOnce()
    {
        ArtRdmDevice* record = addResponder(1, "Truss 1");
        CustomPID* dialog = open(record);
        // It hears the same timeout signal from the engine but must not show a second box for it.
        open(record); // a second dialog that sent nothing
        fillCustomPid(*dialog, 0, QStringLiteral("0x1000"), QStringLiteral("1"));
        KeltoTest::LogCapture log("RDM");
        pressCustomPid(*dialog, true);
        const Request request = userRequests().last();
        // Tells the engine that the packet has left, which the fake controller does not do by
        // itself here; the ticks below are counted after that.
        Q_EMIT line->artnet.SentPacket(request.sendID);
        // An answer is waited for 2 s, in ticks of 100 ms.
        for (int tick = 1; tick < 20; ++tick)
            engine->ProcessTimeout();
        QVERIFY(boxes.isEmpty());
        engine->ProcessTimeout();

        QCOMPARE(boxes, QStringList{ "Message Timeout - Truss 1 / Custom RDM message timeout. PID: 0x1000\nPlease try again." });
        // The log writes the PID in decimal, so 0x1000 reads 4096 here and 0x1000 in the box.
        QCOMPARE(log.messages(spdlog::level::debug).filter(QStringLiteral("CUSTOM")), QStringList{ "CUSTOM Message Timeout 4096" });
        QVERIFY(responseWindows().isEmpty());
        // A late answer finds nothing waiting.
        Q_EMIT engine->CustomMessageSetResponse(request.sendID, 0x1000, true, QByteArray());
        QVERIFY(responseWindows().isEmpty());
    }

    void refusedRequest_data()
    {
        QTest::addColumn<bool>("routed");
        QTest::newRow("the same request still waits") << true;
        QTest::newRow("no route to the responder") << false;
    }

    // Refused requests are told at once; they wait for nothing, so no answer or timeout with
    // the refusal's -1 reaches them.
    void refusedRequest()
    {
        QFETCH(bool, routed);
        ArtRdmDevice* record = addResponder(1, "Truss 1");
        CustomPID* dialog = open(record);
        fillCustomPid(*dialog, 3, QStringLiteral("0x0082"), QString());
        KeltoTest::LogCapture log("RDM");
        // In the first row an earlier press leaves the same request waiting. In the second the
        // controller has no route, so the one press that follows fails by itself.
        if (routed)
            pressCustomPid(*dialog, false);
        else
            line->artnet.routes = false;
        pressCustomPid(*dialog, false);

        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Request Not Sent - Truss 1 / Custom RDM request not sent. PID: 0x82\n")),
                 qPrintable(boxes.first()));
        // One refusal gives one warning: the first press of the routed row was accepted and must
        // not have logged any.
        QCOMPARE(log.messages(spdlog::level::warn).filter(QStringLiteral("Custom GET of PID 0x0082")).size(), 1);
        // A refused request has -1 in place of a send id. If the dialog stored it as something to
        // wait for, these two signals would match and open a box and a window.
        Q_EMIT engine->CustomMessageTimeout(-1, 0x0082);
        Q_EMIT engine->CustomMessageGetResponse(-1, 0x0082, true, QByteArray());
        QCOMPARE(boxes.size(), 1);
        QVERIFY(responseWindows().isEmpty());
        // The refused repeat must not disturb the request it collided with, whose answer still
        // opens its window.
        if (routed) {
            deliver(userRequests().last());
            QCOMPARE(responseWindows().size(), 1);
        }
    }

    void answerAfterTheDialogClosed()
    {
        ArtRdmDevice* record = addResponder(1, "Truss 1");
        CustomPID* dialog = open(record);
        fillCustomPid(*dialog, 3, QStringLiteral("0x0082"), QString());
        pressCustomPid(*dialog, false);
        dialog->close();
        // The dialog has to be deleted, not just hidden, before the answer arrives. The engine
        // still holds the request, and delivering it must neither reach the dead dialog nor open a
        // window.
        settle();
        deliver(userRequests().last());
        QVERIFY(responseWindows().isEmpty());
    }
};

KELTO_GUI_TEST_MAIN(TestCustomPID)
#include "tst_CustomPID.moc"
