#include "DMX/DmxOutputBuffer.h"
#include "DMX/GeneratorStreams.h"
#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "UI/DMXGrid/DMXChannel.h"
#include "UI/DMXGrid/GraphicsTextItem.h"
#include "common/FakeArtNetStreams.h"
#include "common/FakeUsbOutput.h"
#include "common/FakesACN.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using KeltoManager::DMX::DmxOutputBuffer;
using KeltoManager::DMX::GeneratorStreams;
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
    std::unique_ptr<DMXGeneratorWindow> window;

    Rig() { window = std::make_unique<DMXGeneratorWindow>(DMXGeneratorWindow::Outputs{ &artNet, &sacn, &usb, &buffer, &published }); }

    template <class Widget>
    Widget* get(const char* name) const
    {
        auto* widget = window->findChild<Widget*>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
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
    void ticks(int count) const
    {
        for (int i = 0; i < count; ++i)
            window->updateFunction();
    }
};

QByteArray bufferBytes(const DmxOutputBuffer& buffer)
{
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
        QCOMPARE(rig.published.artNet.data(), static_cast<QObject*>(art));
        QCOMPARE(rig.published.sacn.data(), static_cast<QObject*>(sacn));
        QVERIFY(rig.startButton()->isEnabled());
        QVERIFY(!rig.stopButton()->isEnabled());
        QCOMPARE(rig.window->statusText()->text(), QStringLiteral("GENERATOR\nSTOPPED"));
        QCOMPARE(rig.window->tickTimer().interval(), 33);
        QVERIFY(rig.window->tickTimer().isActive());
    }

    // The grid is made at the first show; ticks before it still feed every output.
    void tickBeforeTheFirstShow()
    {
        Rig rig;
        rig.get<QSlider>("manualValueSlider")->setValue(77);
        rig.ticks(2);
        const QByteArray expected(512, char(77));
        QVERIFY(rig.window->channels().isEmpty());
        QCOMPARE(rig.window->levels(), expected);
        QCOMPARE(bufferBytes(rig.buffer), expected);
        QCOMPARE(rig.artNetStream()->data(), expected);
        QCOMPARE(rig.sacnStream()->data(), expected);

        rig.window->show();
        QCOMPARE(rig.window->channels().size(), 512);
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
        QCOMPARE(rig.artNetStream()->address().isNull(), !startEnabled);
        rig.window->startGen(); // a press that reached the window anyway
        QCOMPARE(rig.window->isRunning(), startEnabled);
        QCOMPARE(rig.artNetStream()->running, startEnabled);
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

    void universeBoundsPerProtocol_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("universe");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Art-Net 0") << 0 << 0 << 0 << "255.255.255.255";
        QTest::newRow("Art-Net 32767") << 0 << 32767 << 32767 << "255.255.255.255";
        QTest::newRow("Art-Net 32768 is past the Port-Address") << 0 << 32768 << 32767 << "255.255.255.255";
        QTest::newRow("sACN 0 becomes 1") << 1 << 0 << 1 << "239.255.0.1";
        QTest::newRow("sACN 258") << 1 << 258 << 258 << "239.255.1.2";
        QTest::newRow("sACN 63999") << 1 << 63999 << 63999 << "239.255.249.255";
        QTest::newRow("sACN 64214 would be the discovery group") << 1 << 64214 << 63999 << "239.255.249.255";
    }

    void universeBoundsPerProtocol()
    {
        QFETCH(int, protocol);
        QFETCH(int, asked);
        QFETCH(int, universe);
        QFETCH(QString, shown);
        Rig rig;
        rig.chooseProtocol(protocol);
        rig.universeBox()->setValue(asked);
        QCOMPARE(rig.universeBox()->value(), universe);
        QCOMPARE(rig.ipField()->text(), shown);
        QCOMPARE(int(rig.artNetStream()->universe()), universe);
        QCOMPARE(int(rig.sacnStream()->universe()), universe);
        if (protocol == DMXGeneratorWindow::SacnProtocol) {
            QCOMPARE(rig.sacnStream()->address(), QHostAddress(shown));
            QCOMPARE(int(rig.sacn.receiveRequests.last()), universe);
        }
    }

    // A universe too high for Art-Net, chosen on sACN, is brought into range on the way back.
    void switchingProtocolKeepsTheUniverseInRange()
    {
        Rig rig;
        rig.chooseProtocol(DMXGeneratorWindow::SacnProtocol);
        rig.universeBox()->setValue(40000);
        rig.chooseProtocol(DMXGeneratorWindow::ArtNetProtocol);
        QCOMPARE(rig.universeBox()->value(), 32767);
        QCOMPARE(int(rig.artNetStream()->universe()), 32767);
        rig.universeBox()->setValue(0);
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
        rig.chooseProtocol(DMXGeneratorWindow::UsbProtocol);
        rig.chooseProtocol(DMXGeneratorWindow::ArtNetProtocol);
        QVERIFY(rig.ipField()->isEnabled());
        QCOMPARE(rig.ipField()->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(rig.artNetStream()->address(), QHostAddress(QStringLiteral("10.0.0.5")));
        QCOMPARE(rig.window->artNetDestination(), QHostAddress(QStringLiteral("10.0.0.5")));
    }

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
        QVERIFY(!rig.get<QWidget>("setupFrame")->isEnabled());
        QVERIFY(rig.get<QWidget>("rangeFrame")->isEnabled());

        QTest::mouseClick(rig.stopButton(), Qt::LeftButton);
        QVERIFY(!rig.window->isRunning());
        QVERIFY(!rig.artNetStream()->running && !rig.sacnStream()->running && !rig.usb.running);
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
        end->setValue(200);
        start->setValue(300);
        QCOMPARE(end->value(), 300);
        QCOMPARE(int(rig.window->effectState().endChannel), 300);
        end->setValue(100);
        QCOMPARE(start->value(), 100);
        QCOMPARE(int(rig.window->effectState().startChannel), 100);
        QCOMPARE(int(rig.window->effectState().endChannel), 100);
    }

    // What the tabs, sliders and box set is what the next tick computes.
    void controlsDriveTheEffect()
    {
        Rig rig;
        rig.get<QTabWidget>("tabWidget")->setCurrentIndex(GeneratorEffect::Chase);
        rig.get<QSlider>("chaseSpeedSlider")->setValue(800);
        rig.get<QSlider>("chaseWidthSlider")->setValue(250);
        rig.get<QCheckBox>("chaseFillCheckbox")->setChecked(true);
        rig.get<QSlider>("sineSpeedSlider")->setValue(10);
        rig.get<QSlider>("sineWidthSlider")->setValue(300);
        rig.get<QSpinBox>("startChSpin")->setValue(5);
        rig.get<QSpinBox>("endChSpin")->setValue(400);
        rig.ticks(3);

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
        QVERIFY(rig.window->levels().count(char(255)) > 0);

        rig.get<QTabWidget>("tabWidget")->setCurrentIndex(GeneratorEffect::Sine);
        rig.ticks(1);
        expected.effect = GeneratorEffect::Sine;
        expected.advance();
        QCOMPARE(rig.window->levels(), expected.levels());
    }

    void statusBlinksOnlyWhileStopped()
    {
        Rig rig;
        rig.window->show();
        const auto visibleAfter = [&rig](int ticks) {
            rig.ticks(ticks);
            return rig.window->statusText()->textVisible();
        };
        QVERIFY(!visibleAfter(22));
        QVERIFY(visibleAfter(1)); // tick 23
        QVERIFY(visibleAfter(22));
        QVERIFY(!visibleAfter(1)); // tick 46
        QVERIFY(visibleAfter(23)); // tick 69
        rig.window->startGen();
        QVERIFY(visibleAfter(22));
        QVERIFY(!visibleAfter(1)); // tick 92
        for (int i = 0; i < 4; ++i)
            QVERIFY(!visibleAfter(23));
        rig.window->stopGen();
        QVERIFY(visibleAfter(23)); // tick 207
    }

    // Closing stops and removes everything the generator drove and withdraws its streams.
    void closingStopsEveryOutput()
    {
        Rig rig;
        rig.chooseProtocol(DMXGeneratorWindow::SacnProtocol);
        rig.window->startGen();
        rig.published.monitorArtNetLinked = true;
        rig.published.monitorSacnLinked = true;
        rig.window.reset();
        QVERIFY(rig.artNet.streams.isEmpty());
        QVERIFY(rig.sacn.streams.isEmpty());
        QVERIFY(rig.published.artNet.isNull());
        QVERIFY(rig.published.sacn.isNull());
        QVERIFY(!rig.published.monitorArtNetLinked);
        QVERIFY(!rig.published.monitorSacnLinked);
        QCOMPARE(rig.usb.stops, 1);
    }

    void openedForTheMainWindow()
    {
        Rig rig;
        QVERIFY(!rig.window->testAttribute(Qt::WA_DeleteOnClose));
        const Qt::WindowFlags flags = rig.window->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    }
};

QTEST_MAIN(TestDMXGeneratorWindow)
#include "tst_DMXGeneratorWindow.moc"
