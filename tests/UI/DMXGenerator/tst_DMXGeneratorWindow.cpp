/*
 * Tests the generator window without sockets or hardware. Each test builds its own set of fake
 * outputs with a window on top, works the window through its widgets or by direct calls, and reads
 * the outcome from the fake streams, the output buffer and the window's own state. Helpers ahead
 * of the test class cover widget lookup, typing, the two ways to end an edit, and ticks. A slot
 * ending in _data fills the table for the slot of the same name, which then runs once per row.
 */
#include "DMX/DmxOutputBuffer.h"
#include "DMX/GeneratorStreams.h"
#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "UI/DMXGrid/DMXChannel.h"
#include "UI/DMXGrid/GraphicsTextItem.h"
#include "common/FakeArtNetStreams.h"
#include "common/FakeUsbOutput.h"
#include "common/FakesACN.h"
#include "common/ShownNote.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionGraphicsItem>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

using KeltoManager::DMX::DmxOutputBuffer;
using KeltoManager::DMX::GeneratorStreams;
using KeltoManager::UI::DMXChannel;
using KeltoManager::UI::DMXGeneratorWindow;
using KeltoManager::UI::GeneratorEffect;

namespace {

// The generator on fake outputs. The window goes first, as it stops what it drove.
struct Rig {
    KeltoTest::FakeStreamingArtNet artNet;
    KeltoTest::FakesACN sacn;
    KeltoTest::FakeUsbOutput usb;
    DmxOutputBuffer buffer;
    GeneratorStreams published;
    // Members are destroyed in reverse order of declaration, so this one has to stay last for the
    // window to find its outputs alive when it stops them.
    std::unique_ptr<DMXGeneratorWindow> window;

    Rig() { window = std::make_unique<DMXGeneratorWindow>(DMXGeneratorWindow::Outputs{ &artNet, &sacn, &usb, &buffer, &published }); }

    template <class Widget>
    Widget* get(const char* name) const
    {
        // Looked up by object name, so renaming a widget in the window breaks the tests here.
        // Aborting with the name tells more than a crash on a null pointer later in some test.
        auto* widget = window->findChild<Widget*>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    // The first stream the window asked for, or null if there is none: value(0) does not assert on
    // an empty list.
    KeltoTest::FakeArtNetStream* artNetStream() const { return artNet.streams.value(0); }
    KeltoTest::FakesACNStream* sacnStream() const { return sacn.streams.value(0); }
    QPushButton* startButton() const { return get<QPushButton>("startBtn"); }
    QPushButton* stopButton() const { return get<QPushButton>("stopBtn"); }
    QLineEdit* ipField() const { return get<QLineEdit>("ipField"); }
    QSpinBox* universeBox() const { return get<QSpinBox>("uniField"); }
    void chooseProtocol(int index) const { get<QComboBox>("protField")->setCurrentIndex(index); }
    void type(const QString& text) const
    {
        ipField()->clear();
        QTest::keyClicks(ipField(), text);
    }
    // Shown and active, so that fields take focus and Enter reaches the dialog.
    void showActive() const
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the generator window did not become active");
    }
    // Types over a field's text key by key, as a user does; `afterEachKey` runs after every one.
    void typeInto(QWidget* field, const QString& text, const std::function<void()>& afterEachKey) const
    {
        // The field has to be a spin box or a line edit, the two kinds handled below. Selecting
        // the whole text makes the first key replace the old value instead of adding to it.
        field->setFocus();
        if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
            box->selectAll();
        else
            qobject_cast<QLineEdit*>(field)->selectAll();
        for (const QChar key : text) {
            QTest::keyClicks(field, QString(key));
            afterEachKey();
        }
    }
    // Editing ends with Enter, or by the focus going elsewhere.
    void endEditing(QWidget* field, const QString& ending) const
    {
        if (ending == QLatin1String("enter"))
            QTest::keyClick(field, Qt::Key_Return);
        else
            get<QTabWidget>("tabWidget")->setFocus();
        // After Enter the focus must still be in the field, and after "focus" it must have left.
        // Comparing the two booleans covers both cases, and a misspelt ending is caught as well:
        // the focus moves away, false equals false, and the run aborts.
        if (field->hasFocus() == (ending == QLatin1String("focus")))
            qFatal("editing did not end by %s", qPrintable(ending));
    }
    QString universeNote() const
    {
        return KeltoTest::shownNote(*window, QStringLiteral("uniMessage"), QStringLiteral("uniField"));
    }
    void ticks(int count) const
    {
        // Calls the window's tick directly, so a test gets an exact number of ticks at once. The
        // window's own timer adds none as long as the test does not run the event loop in between.
        for (int i = 0; i < count; ++i)
            window->updateFunction();
    }
};

// The expected list for a note taken after each key: typing 258 gives three entries, which must be
// three copies of the state before typing. Comparing whole lists lets a failure name the key at
// which something moved.
QStringList repeated(int count, const QString& text) { return QVector<QString>(count, text).toList(); }

QHostAddress sACNGroup(int universe)
{
    return QHostAddress(QStringLiteral("239.255.%1.%2").arg(universe >> 8).arg(universe & 0xFF));
}

QByteArray bufferBytes(const DmxOutputBuffer& buffer)
{
    // The frame is held in a local while its bytes are copied, so the result does not point into
    // it after the return.
    const DmxOutputBuffer::Frame frame = buffer.read();
    return QByteArray(reinterpret_cast<const char*>(frame.data()), int(frame.size()));
}

} // namespace

class TestDMXGeneratorWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createdStoppedWithTwoStreams()
    {
        Rig rig;
        KeltoTest::FakeArtNetStream* art = rig.artNetStream();
        KeltoTest::FakesACNStream* sacn = rig.sacnStream();
        QVERIFY(art && sacn);
        QCOMPARE(art->address(), QHostAddress(QStringLiteral("255.255.255.255")));
        QCOMPARE(art->port(), ushort(6454));
        QCOMPARE(art->universe(), ushort(1));
        QCOMPARE(art->interval(), ushort(33));
        QCOMPARE(art->data(), QByteArray(512, '\0'));
        QCOMPARE(sacn->address(), QHostAddress(QStringLiteral("239.255.0.1")));
        QCOMPARE(sacn->universe(), ushort(1));
        QVERIFY(!art->running && !sacn->running);
        // The cast gives both sides of the comparison one pointer type. Identity is what counts
        // here: the published stream must be the very object the window drives.
        QCOMPARE(rig.published.artNet.data(), static_cast<QObject*>(art));
        QCOMPARE(rig.published.sacn.data(), static_cast<QObject*>(sacn));
        QVERIFY(rig.startButton()->isEnabled());
        QVERIFY(!rig.stopButton()->isEnabled());
        QCOMPARE(rig.window->statusText()->text(), QStringLiteral("GENERATOR\nSTOPPED"));
        // The same 33 ms as the stream's interval above, about 30 ticks a second.
        QCOMPARE(rig.window->tickTimer().interval(), 33);
        QVERIFY(rig.window->tickTimer().isActive());
    }

    // The grid is made at the first show; ticks before it still feed every output.
    void tickBeforeTheFirstShow()
    {
        Rig rig;
        rig.get<QSlider>("manualValueSlider")->setValue(77);
        // The window has not been shown, so these ticks have no cells to paint and must still fill
        // the levels, the buffer and both streams.
        rig.ticks(2);
        const QByteArray expected(512, char(77));
        QVERIFY(rig.window->channels().isEmpty());
        QCOMPARE(rig.window->levels(), expected);
        QCOMPARE(bufferBytes(rig.buffer), expected);
        QCOMPARE(rig.artNetStream()->data(), expected);
        QCOMPARE(rig.sacnStream()->data(), expected);

        rig.window->show();
        QCOMPARE(rig.window->channels().size(), 512);
        // The new cells start at 0 although the levels are already 77: showing the window does not
        // copy levels into the grid, the next tick does.
        QCOMPARE(rig.window->channels()[100]->value(), quint8(0));
        QCOMPARE(rig.window->statusText()->zValue(), 1000.0);
        QVERIFY(!rig.window->statusText()->textVisible());
        rig.ticks(1);
        for (const auto* cell : rig.window->channels())
            QCOMPARE(cell->value(), quint8(77));
    }

    void startNeedsACompleteArtNetAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("startEnabled");
        QTest::newRow("complete") << "10.0.0.5" << "10.0.0.5" << true;
        QTest::newRow("broadcast") << "255.255.255.255" << "255.255.255.255" << true;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("three parts") << "10.0.0" << "10.0.0" << false;
        QTest::newRow("trailing dot") << "10.0.0." << "10.0.0." << false;
        QTest::newRow("one number") << "1" << "1" << false;
        QTest::newRow("octet above 255 is refused while typing") << "300.1.1.1" << "30.1.1.1" << true;
        QTest::newRow("letters are refused") << "10.0.a0.5" << "10.0.0.5" << true;
    }

    void startNeedsACompleteArtNetAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, startEnabled);
        Rig rig;
        rig.type(typed);
        QCOMPARE(rig.ipField()->text(), shown);
        QCOMPARE(rig.startButton()->isEnabled(), startEnabled);
        rig.window->startGen(); // a press that reached the window anyway
        QCOMPARE(rig.window->isRunning(), startEnabled);
        // With an incomplete address the stream stays stopped and must hold a null address, not
        // the broadcast it was created with.
        QCOMPARE(rig.artNetStream()->running, startEnabled);
        // Start takes the address the field shows.
        QCOMPARE(rig.artNetStream()->address(), startEnabled ? QHostAddress(shown) : QHostAddress());
    }

    // sACN and USB need no destination; coming back to Art-Net the incomplete one counts again.
    void incompleteAddressMattersOnlyForArtNet()
    {
        Rig rig;
        rig.type(QStringLiteral("10.0"));
        QVERIFY(!rig.startButton()->isEnabled());
        rig.chooseProtocol(DMXGeneratorWindow::SacnProtocol);
        QVERIFY(rig.startButton()->isEnabled());
        rig.chooseProtocol(DMXGeneratorWindow::UsbProtocol);
        QVERIFY(rig.startButton()->isEnabled());
        rig.chooseProtocol(DMXGeneratorWindow::ArtNetProtocol);
        QVERIFY(!rig.startButton()->isEnabled());
    }

    // A typed universe takes effect when its editing ends. One the protocol cannot send stays
    // as typed, marked, with Start off; the outputs keep the last one they could send.
    void universeTakesEffectWhenEditingEnds_data()
    {
        // In each row streamUniverse is expected on both streams, whichever protocol is chosen.
        // Rows with a note expect 1, the universe the streams are created with, as a refused value
        // must not reach them.
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("streamUniverse");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("note");
        const QString artNetNote = QStringLiteral("Art-Net universes are 0 to 32767.");
        const QString sacnNote = QStringLiteral("sACN universes are 1 to 63999.");
        const QString broadcast = QStringLiteral("255.255.255.255");
        QTest::newRow("sACN 258, Enter") << 1 << "258" << "enter" << "258" << 258 << "239.255.1.2" << "";
        QTest::newRow("sACN 63999, focus leaves") << 1 << "63999" << "focus" << "63999" << 63999 << "239.255.249.255" << "";
        // One above the highest sACN universe. The destination field is expected empty, since a
        // refused universe has no group to show, while the Art-Net rows keep their broadcast
        // because it does not depend on the universe.
        QTest::newRow("sACN 64000 kept and marked") << 1 << "64000" << "enter" << "64000" << 1 << "" << sacnNote;
        QTest::newRow("sACN 64214, the discovery universe") << 1 << "64214" << "focus" << "64214" << 1 << "" << sacnNote;
        QTest::newRow("sACN 0 typed") << 1 << "0" << "enter" << "0" << 1 << "" << sacnNote;
        QTest::newRow("Art-Net 4660, Enter") << 0 << "4660" << "enter" << "4660" << 4660 << broadcast << "";
        QTest::newRow("Art-Net 0, focus leaves") << 0 << "0" << "focus" << "0" << 0 << broadcast << "";
        // The highest value the 15 bits of an Art-Net port address can hold, so the next row,
        // 32768, is the first to be refused.
        QTest::newRow("Art-Net 32767") << 0 << "32767" << "enter" << "32767" << 32767 << broadcast << "";
        QTest::newRow("Art-Net 32768 kept and marked") << 0 << "32768" << "enter" << "32768" << 1 << broadcast << artNetNote;
        QTest::newRow("Art-Net 64000 kept and marked") << 0 << "64000" << "focus" << "64000" << 1 << broadcast << artNetNote;
        QTest::newRow("Art-Net 100000 kept and marked") << 0 << "100000" << "enter" << "100000" << 1 << broadcast << artNetNote;
        // The box holds six digits: what it cannot take whole is never a universe.
        QTest::newRow("seven digits") << 0 << "1000000" << "enter" << "100000" << 1 << broadcast << artNetNote;
    }

    void universeTakesEffectWhenEditingEnds()
    {
        QFETCH(int, protocol);
        QFETCH(QString, typed);
        QFETCH(QString, ending);
        QFETCH(QString, shown);
        QFETCH(int, streamUniverse);
        QFETCH(QString, destination);
        QFETCH(QString, note);
        Rig rig;
        rig.showActive();
        rig.chooseProtocol(protocol);
        // Taken after the protocol is chosen, because choosing sACN already replaces the text in
        // the destination field.
        const QString destinationBefore = rig.ipField()->text();
        const int requestsBefore = rig.sacn.receiveRequests.size();
        QStringList whileTyping;
        // One line of state per key: both stream universes, the destination shown and the number
        // of receive requests. On the way to 258 the box reads 2 and 25, and neither may reach a
        // stream or cause a request.
        rig.typeInto(rig.universeBox(), typed, [&] {
            whileTyping.append(QStringLiteral("%1 %2 %3 %4")
                                   .arg(rig.artNetStream()->universe())
                                   .arg(rig.sacnStream()->universe())
                                   .arg(rig.ipField()->text())
                                   .arg(rig.sacn.receiveRequests.size()));
        });
        const QString unchanged = QStringLiteral("1 1 %1 %2").arg(destinationBefore).arg(requestsBefore);
        QCOMPARE(whileTyping, repeated(whileTyping.size(), unchanged));
        rig.endEditing(rig.universeBox(), ending);

        QCOMPARE(rig.universeBox()->text(), shown);
        QCOMPARE(rig.universeNote(), note);
        QCOMPARE(int(rig.artNetStream()->universe()), streamUniverse);
        QCOMPARE(int(rig.sacnStream()->universe()), streamUniverse);
        QCOMPARE(rig.ipField()->text(), destination);
        // For a refused universe this still expects the group of universe 1: the field is empty,
        // but the stream keeps the last address it could send to.
        if (protocol == DMXGeneratorWindow::SacnProtocol) {
            QCOMPARE(rig.sacnStream()->address(), sACNGroup(streamUniverse));
            QCOMPARE(int(rig.sacn.receiveRequests.last()), streamUniverse);
        }
        // Enter ends the editing and presses no button.
        QVERIFY(!rig.window->isRunning());
        QCOMPARE(rig.startButton()->isEnabled(), note.isEmpty());
        // Called past the button, which is disabled when there is a note, to see that the window
        // itself refuses to start.
        rig.window->startGen();
        QCOMPARE(rig.window->isRunning(), note.isEmpty());
    }

    // Leaving a protocol for one that cannot send the universe marks it; nothing is cut.
    void switchingProtocolJudgesTheUniverseAgain()
    {
        Rig rig;
        rig.chooseProtocol(DMXGeneratorWindow::SacnProtocol);
        // Set from code, a value counts at once, with no editing to end. 40000 lies within sACN's
        // range and above Art-Net's 32767, so the same number is judged differently after the
        // switch.
        rig.universeBox()->setValue(40000);
        rig.chooseProtocol(DMXGeneratorWindow::ArtNetProtocol);
        QCOMPARE(rig.universeBox()->value(), 40000);
        QCOMPARE(rig.universeNote(), QStringLiteral("Art-Net universes are 0 to 32767."));
        QVERIFY(!rig.startButton()->isEnabled());
        // USB output uses no universe, so the note goes and Start is allowed while the box may
        // still hold 40000.
        rig.chooseProtocol(DMXGeneratorWindow::UsbProtocol);
        QCOMPARE(rig.universeNote(), QString());
        QVERIFY(rig.startButton()->isEnabled());
        rig.chooseProtocol(DMXGeneratorWindow::ArtNetProtocol);
        rig.universeBox()->setValue(0);
        QCOMPARE(rig.universeNote(), QString());
        QCOMPARE(int(rig.artNetStream()->universe()), 0);
        // sACN has no universe 0: choosing it takes universe 1.
        rig.chooseProtocol(DMXGeneratorWindow::SacnProtocol);
        QCOMPARE(rig.universeBox()->value(), 1);
        QCOMPARE(int(rig.sacnStream()->universe()), 1);
        QCOMPARE(rig.ipField()->text(), QStringLiteral("239.255.0.1"));
        rig.chooseProtocol(DMXGeneratorWindow::UsbProtocol);
        QVERIFY(!rig.universeBox()->isEnabled());
        QVERIFY(!rig.ipField()->isEnabled());
        QCOMPARE(rig.ipField()->text(), QString());
    }

    void artNetDestinationSurvivesOtherProtocols()
    {
        Rig rig;
        rig.type(QStringLiteral("10.0.0.5"));
        rig.chooseProtocol(DMXGeneratorWindow::SacnProtocol);
        QVERIFY(!rig.ipField()->isEnabled());
        QCOMPARE(rig.ipField()->text(), QStringLiteral("239.255.0.1"));
        // The group shown for sACN never becomes the Art-Net stream's destination.
        QCOMPARE(rig.artNetStream()->address(), QHostAddress(QStringLiteral("10.0.0.5")));
        // Goes on through USB, which empties the field, so the typed address can only come back
        // from where the window keeps it.
        rig.chooseProtocol(DMXGeneratorWindow::UsbProtocol);
        rig.chooseProtocol(DMXGeneratorWindow::ArtNetProtocol);
        QVERIFY(rig.ipField()->isEnabled());
        QCOMPARE(rig.ipField()->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(rig.artNetStream()->address(), QHostAddress(QStringLiteral("10.0.0.5")));
        QCOMPARE(rig.window->artNetDestination(), QHostAddress(QStringLiteral("10.0.0.5")));
    }

    // The numbers are positions in the protocol box, and the test compares them directly to decide
    // which one output must be running.
    void startAndStopPerProtocol_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::newRow("Art-Net") << 0;
        QTest::newRow("sACN") << 1;
        QTest::newRow("USB") << 2;
    }

    void startAndStopPerProtocol()
    {
        QFETCH(int, protocol);
        Rig rig;
        rig.chooseProtocol(protocol);
        QTest::mouseClick(rig.startButton(), Qt::LeftButton);
        QVERIFY(rig.window->isRunning());
        QCOMPARE(rig.artNetStream()->running, protocol == 0);
        QCOMPARE(rig.sacnStream()->running, protocol == 1);
        QCOMPARE(rig.usb.running, protocol == 2);
        QVERIFY(!rig.startButton()->isEnabled());
        QVERIFY(rig.stopButton()->isEnabled());
        // The output setup is locked while running, but the channel range stays open to changes.
        QVERIFY(!rig.get<QWidget>("setupFrame")->isEnabled());
        QVERIFY(rig.get<QWidget>("rangeFrame")->isEnabled());

        QTest::mouseClick(rig.stopButton(), Qt::LeftButton);
        QVERIFY(!rig.window->isRunning());
        QVERIFY(!rig.artNetStream()->running && !rig.sacnStream()->running && !rig.usb.running);
        // One stop is expected in all three rows: stopping also stops the USB output when another
        // protocol was running.
        QCOMPARE(rig.usb.stops, 1);
        QVERIFY(rig.startButton()->isEnabled());
        QVERIFY(!rig.stopButton()->isEnabled());
        QVERIFY(rig.get<QWidget>("setupFrame")->isEnabled());
    }

    void channelRangeNeverEmpty()
    {
        Rig rig;
        auto* start = rig.get<QSpinBox>("startChSpin");
        auto* end = rig.get<QSpinBox>("endChSpin");
        // The end moved last wins and takes the other along. Start 300 over End 200 lifts End to
        // 300, then End 100 under Start 300 pulls Start down to 100, so the narrowest range is a
        // single channel.
        end->setValue(200);
        start->setValue(300);
        QCOMPARE(end->value(), 300);
        QCOMPARE(int(rig.window->effectState().endChannel), 300);
        end->setValue(100);
        QCOMPARE(start->value(), 100);
        QCOMPARE(int(rig.window->effectState().startChannel), 100);
        QCOMPARE(int(rig.window->effectState().endChannel), 100);
    }

    // A typed channel moves the other end of the range only when its editing ends: typing 20
    // into End with Start at 10 must not pass through End 2.
    void rangeRuleWhenEditingEnds_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("startBefore");
        QTest::addColumn<int>("endBefore");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("startAfter");
        QTest::addColumn<int>("endAfter");
        QTest::newRow("End 20 above Start 10, Enter") << "endChSpin" << 10 << 512 << "20" << "enter" << 10 << 20;
        QTest::newRow("End 20 above Start 10, focus leaves") << "endChSpin" << 10 << 512 << "20" << "focus" << 10 << 20;
        QTest::newRow("End 100 below Start 150") << "endChSpin" << 150 << 512 << "100" << "enter" << 100 << 100;
        QTest::newRow("End 5 below Start 10, focus leaves") << "endChSpin" << 10 << 512 << "5" << "focus" << 5 << 5;
        QTest::newRow("Start 300 above End 200") << "startChSpin" << 1 << 200 << "300" << "enter" << 300 << 300;
        // The case without a push: Start stays below End, so End keeps its 400.
        QTest::newRow("Start 50 below End 400, focus leaves") << "startChSpin" << 1 << 400 << "50" << "focus" << 50 << 400;
    }

    void rangeRuleWhenEditingEnds()
    {
        QFETCH(QString, field);
        QFETCH(int, startBefore);
        QFETCH(int, endBefore);
        QFETCH(QString, typed);
        QFETCH(QString, ending);
        QFETCH(int, startAfter);
        QFETCH(int, endAfter);
        Rig rig;
        rig.showActive();
        auto* start = rig.get<QSpinBox>("startChSpin");
        auto* end = rig.get<QSpinBox>("endChSpin");
        // End is set first. Should that pull Start along, the next line sets Start anyway, and as
        // no row starts above its end, setting Start cannot move End again.
        end->setValue(endBefore);
        start->setValue(startBefore);
        // Holds the boxes and the effect's channels in one string, such as "10..512 10..512", so a
        // check fails if either of them moves too early or alone.
        const auto range = [&] {
            return QStringLiteral("%1..%2 %3..%4")
                .arg(start->value())
                .arg(end->value())
                .arg(rig.window->effectState().startChannel)
                .arg(rig.window->effectState().endChannel);
        };
        const QString before = range();
        QStringList whileTyping;
        rig.typeInto(rig.get<QSpinBox>(qPrintable(field)), typed, [&] { whileTyping.append(range()); });
        QCOMPARE(whileTyping, repeated(whileTyping.size(), before));
        rig.endEditing(rig.get<QSpinBox>(qPrintable(field)), ending);

        const QString after = QStringLiteral("%1..%2").arg(startAfter).arg(endAfter);
        // The same range twice, because the boxes and the effect must agree once the editing has
        // ended.
        QCOMPARE(range(), after + QLatin1Char(' ') + after);
        QVERIFY(!rig.window->isRunning()); // Enter presses no button
    }

    // A field still being edited when Start is pressed counts with what it shows.
    void startTakesWhatTheFieldsShow()
    {
        Rig rig;
        rig.showActive();
        rig.chooseProtocol(DMXGeneratorWindow::SacnProtocol);
        // The focus moves to End in the next line, which ends the editing of the universe. End
        // itself is still being edited when startGen() is called, so its 30 counts only if Start
        // takes over the open field.
        rig.typeInto(rig.universeBox(), QStringLiteral("7"), [] {});
        rig.typeInto(rig.get<QSpinBox>("endChSpin"), QStringLiteral("30"), [] {});
        rig.window->startGen();
        QVERIFY(rig.window->isRunning());
        QCOMPARE(rig.sacnStream()->address(), QHostAddress(QStringLiteral("239.255.0.7")));
        QCOMPARE(int(rig.window->effectState().endChannel), 30);
    }

    // What the tabs, sliders and box set is what the next tick computes.
    void controlsDriveTheEffect()
    {
        Rig rig;
        // The tab index is used as the effect's number, so the order of the tabs has to match the
        // GeneratorEffect values.
        rig.get<QTabWidget>("tabWidget")->setCurrentIndex(GeneratorEffect::Chase);
        rig.get<QSlider>("chaseSpeedSlider")->setValue(800);
        rig.get<QSlider>("chaseWidthSlider")->setValue(250);
        rig.get<QCheckBox>("chaseFillCheckbox")->setChecked(true);
        // The sine settings are made while the chase is chosen; they must be kept for the switch
        // at the end of the test.
        rig.get<QSlider>("sineSpeedSlider")->setValue(10);
        rig.get<QSlider>("sineWidthSlider")->setValue(300);
        rig.get<QSpinBox>("startChSpin")->setValue(5);
        rig.get<QSpinBox>("endChSpin")->setValue(400);
        rig.ticks(3);

        // A second effect with the same settings serves as the reference. It must advance exactly
        // as often as the window ticks, three times here, or the moving pattern would differ.
        GeneratorEffect expected;
        expected.effect = GeneratorEffect::Chase;
        expected.chaseSpeed = 800;
        expected.chaseWidth = 250;
        expected.chaseFill = true;
        expected.sineSpeed = 10;
        expected.sineWidth = 300;
        expected.startChannel = 5;
        expected.endChannel = 400;
        for (int i = 0; i < 3; ++i)
            expected.advance();
        QCOMPARE(rig.window->levels(), expected.levels());
        // Guards against a match of two dark frames: the chase must have lit at least one channel
        // fully.
        QVERIFY(rig.window->levels().count(char(255)) > 0);

        rig.get<QTabWidget>("tabWidget")->setCurrentIndex(GeneratorEffect::Sine);
        rig.ticks(1);
        // The reference is switched and not built anew, so the fourth step goes on from the three
        // before it. A window that restarted its effect on a change of tab would differ here.
        expected.effect = GeneratorEffect::Sine;
        expected.advance();
        QCOMPARE(rig.window->levels(), expected.levels());
    }

    void statusBlinksOnlyWhileStopped()
    {
        Rig rig;
        rig.window->show();
        // The ticks add up over the whole test, and the tick numbers noted below count from the
        // making of the window.
        const auto visibleAfter = [&rig](int ticks) {
            rig.ticks(ticks);
            return rig.window->statusText()->textVisible();
        };
        // The text changes every 23 ticks, starting hidden: hidden through tick 22, shown from 23
        // to 45, hidden from 46, shown again at 69. Checking on both sides of a change pins the
        // period to the tick.
        QVERIFY(!visibleAfter(22));
        QVERIFY(visibleAfter(1)); // tick 23
        QVERIFY(visibleAfter(22));
        QVERIFY(!visibleAfter(1)); // tick 46
        QVERIFY(visibleAfter(23)); // tick 69
        // Starting does not hide the text at once. It was shown at tick 69, stays through 91 and
        // goes with the regular change at 92.
        rig.window->startGen();
        QVERIFY(visibleAfter(22));
        QVERIFY(!visibleAfter(1)); // tick 92
        // Looks at ticks 115, 138, 161 and 184. A text still blinking would be shown at 115 and
        // 161.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!visibleAfter(23));
        rig.window->stopGen();
        // The first change after the stop, 23 ticks after 184, brings the text back.
        QVERIFY(visibleAfter(23)); // tick 207
    }

    // Closing stops and removes everything the generator drove and withdraws its streams.
    void closingStopsEveryOutput()
    {
        Rig rig;
        rig.chooseProtocol(DMXGeneratorWindow::SacnProtocol);
        rig.window->startGen();
        // Set by hand, as no monitor takes part in this test; otherwise the checks below would
        // pass on flags that were never true.
        rig.published.monitorArtNetLinked = true;
        rig.published.monitorSacnLinked = true;
        // Destroys the window while it is running. The fakes and the published streams belong to
        // the rig and outlive it, so they can still be examined.
        rig.window.reset();
        QVERIFY(rig.artNet.streams.isEmpty());
        QVERIFY(rig.sacn.streams.isEmpty());
        QVERIFY(rig.published.artNet.isNull());
        QVERIFY(rig.published.sacn.isNull());
        QVERIFY(!rig.published.monitorArtNetLinked);
        QVERIFY(!rig.published.monitorSacnLinked);
        // The USB output is told to stop although sACN was the one running, and just once.
        QCOMPARE(rig.usb.stops, 1);
    }

    // At the size it opens with, the grid is drawn large enough for the channel numbers.
    void defaultSizeShowsChannelNumbers()
    {
        Rig rig;
        rig.window->show();
        // The scale of the view depends on the size its layout gives it, so it is read only after
        // the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        const auto* view = rig.get<QGraphicsView>("graphicsView");
        const qreal detail = QStyleOptionGraphicsItem::levelOfDetailFromTransform(view->viewportTransform());
        // The level of detail must lie above the limit, as being equal is not enough here. The
        // message gives the sizes, since the outcome depends on how large the window came out.
        QVERIFY2(detail > DMXChannel::kChannelNumberMinLevelOfDetail,
                 qPrintable(QStringLiteral("window %1x%2, view %3x%4, level of detail %5")
                                .arg(rig.window->width())
                                .arg(rig.window->height())
                                .arg(view->viewport()->width())
                                .arg(view->viewport()->height())
                                .arg(detail)));
    }

    void openedForTheMainWindow()
    {
        Rig rig;
        // Without this attribute close() just hides the window and its owner decides when it is
        // destroyed. With it Qt would delete a window that a unique_ptr, as in the rig, deletes as
        // well.
        QVERIFY(!rig.window->testAttribute(Qt::WA_DeleteOnClose));
        const Qt::WindowFlags flags = rig.window->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDMXGeneratorWindow)
#include "tst_DMXGeneratorWindow.moc"
