/*
 * A timer drives one effect, and each tick copies its 512-style level buffer to the grid on
 * screen, the USB buffer and the Art-Net and sACN streams. The setup fields choose the protocol,
 * universe and address, and pass through uniChanged and ipChanged into the streams. Start and Stop
 * only switch the outputs on and off; the effect keeps running in between. Every output is
 * optional and is checked for null before use. The destructor stops the timer before it gives the
 * streams back.
 */
#include "UI/DMXGenerator/DMXGeneratorWindow.h"

#include "ArtNet/I_ArtNet.h"
#include "ArtNet/Stream/I_ArtNetStream.h"
#include "DMX/DmxOutputBuffer.h"
#include "DMX/GeneratorStreams.h"
#include "DMX/I_UsbOutputControl.h"
#include "UI/DMXGrid/DMXChannel.h"
#include "UI/DMXGrid/DmxGrid.h"
#include "UI/DMXGrid/GraphicsTextItem.h"
#include "UI/Validators/DottedQuad.h"
#include "UI/Validators/FieldMessage.h"
#include "sACN/E131Packet.h"
#include "sACN/I_sACN.h"
#include "sACN/I_sACNStream.h"
#include "ui_DMXGeneratorWindow.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace KeltoManager::UI {

namespace {

// The sACN group of universe 1, matching the universe the stream is created with.
const QHostAddress kFirstSacnGroup(QStringLiteral("239.255.0.1"));

// The address of a complete dotted quad; null for anything on the way to one.
QHostAddress completeAddress(const QString& text)
{
    return dottedQuadPattern().match(text).hasMatch() ? QHostAddress(text) : QHostAddress();
}

// The ranges differ at the bottom: Art-Net accepts universe 0, sACN does not.
bool universeAllowed(int protocol, int universe)
{
    switch (protocol) {
    case DMXGeneratorWindow::ArtNetProtocol:
        return universe >= 0 && universe <= DMXGeneratorWindow::kArtNetLastUniverse;
    case DMXGeneratorWindow::SacnProtocol:
        return universe >= sACN::E131::kFirstUniverse && universe <= sACN::E131::kLastUniverse;
    default:
        return true; // USB interfaces send no universe number
    }
}

// USB would fall through to the Art-Net text, but checkSetup accepts any universe for USB and so
// does not ask for one.
QString universeRange(int protocol)
{
    if (protocol == DMXGeneratorWindow::SacnProtocol)
        return DMXGeneratorWindow::tr("sACN universes are %1 to %2.")
            .arg(sACN::E131::kFirstUniverse)
            .arg(sACN::E131::kLastUniverse);
    return DMXGeneratorWindow::tr("Art-Net universes are 0 to %1.").arg(DMXGeneratorWindow::kArtNetLastUniverse);
}

} // namespace

DMXGeneratorWindow::DMXGeneratorWindow(const Outputs& outputs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::DMXGeneratorWindow>()),
      outputs(outputs),
      currentLevels(GeneratorEffect::kChannels, '\0')
{
    ui->setupUi(this);
    // The streams are made for the universe the box shows.
    universe = ui->uniField->value();
    // One box serves all protocols, so its maximum is not a protocol's limit; universeAllowed
    // judges the number.
    ui->uniField->setMaximum(kUniverseBoxMaximum);
    ui->ipField->setValidator(new QRegularExpressionValidator(dottedQuadPattern(), ui->ipField));
    universeMessage = new FieldMessage(ui->uniField, ui->setupFrame);
    universeMessage->setObjectName(QStringLiteral("uniMessage"));
    ui->setupLayout->addWidget(universeMessage, 2, 0, 1, 3);

    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    scene.setBackgroundBrush(QColor(33, 33, 33));
    ui->graphicsView->setScene(&scene);
    status = new GraphicsTextItem(QStringLiteral("GENERATOR\nSTOPPED"));
    scene.addItem(status);

    // The timeout is connected only further down. No tick is lost, because timeouts are delivered
    // from the event loop, after the constructor has returned.
    ticker.start(kTickMs);

    if (outputs.artNet)
        artNetStream = outputs.artNet->createStream(QHostAddress(QHostAddress::Broadcast), kArtNetPort, 1, kTickMs, currentLevels);
    if (outputs.sacn)
        sacnStream = outputs.sacn->createStream(kFirstSacnGroup, 1, kTickMs, currentLevels);
    // Publishes the stream pointers to whoever shares this structure; the destructor must clear
    // them again.
    if (outputs.published) {
        outputs.published->artNet = artNetStream;
        outputs.published->sacn = sacnStream;
    }

    connect(ui->protField, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DMXGeneratorWindow::protChanged);
    // The boxes report a value only when editing ends (keyboard tracking is off in the form);
    // what is being typed only decides whether Start can be pressed.
    connect(ui->uniField, QOverload<int>::of(&QSpinBox::valueChanged), this, &DMXGeneratorWindow::uniChanged);
    // The spin box's inner editor reports each keystroke, which the box's own valueChanged does
    // not.
    connect(ui->uniField->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            &DMXGeneratorWindow::updateStartButton);
    connect(ui->ipField, &QLineEdit::editingFinished, this, [this] { ipChanged(ui->ipField->text()); });
    connect(ui->ipField, &QLineEdit::textChanged, this, &DMXGeneratorWindow::updateStartButton);
    connect(ui->startBtn, &QPushButton::pressed, this, &DMXGeneratorWindow::startGen);
    connect(ui->stopBtn, &QPushButton::pressed, this, &DMXGeneratorWindow::stopGen);
    connect(&ticker, &QTimer::timeout, this, &DMXGeneratorWindow::updateFunction);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &DMXGeneratorWindow::effectChanged);
    connect(ui->startChSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &DMXGeneratorWindow::startChannelChanged);
    connect(ui->endChSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &DMXGeneratorWindow::endChannelChanged);
    connect(ui->manualValueSlider, &QSlider::valueChanged, this, &DMXGeneratorWindow::manualValueChanged);
    connect(ui->sineSpeedSlider, &QSlider::valueChanged, this, &DMXGeneratorWindow::sineSpeedChanged);
    connect(ui->sineWidthSlider, &QSlider::valueChanged, this, &DMXGeneratorWindow::sineWidthChanged);
    connect(ui->chaseSpeedSlider, &QSlider::valueChanged, this, &DMXGeneratorWindow::chaseSpeedChanged);
    connect(ui->chaseWidthSlider, &QSlider::valueChanged, this, &DMXGeneratorWindow::chaseWidthChanged);
    connect(ui->chaseFillCheckbox, &QCheckBox::stateChanged, this, &DMXGeneratorWindow::chaseFillChanged);
    updateStartButton();
}

// The order matters: first the ticks end, so none can write to a removed stream, then the
// published pointers are cleared, and only then are the streams removed.
DMXGeneratorWindow::~DMXGeneratorWindow()
{
    ticker.stop();
    disconnect(&ticker, nullptr, this, nullptr);
    if (outputs.published) {
        outputs.published->monitorArtNetLinked = false;
        outputs.published->monitorSacnLinked = false;
        outputs.published->artNet = nullptr;
        outputs.published->sacn = nullptr;
    }
    if (outputs.artNet)
        outputs.artNet->removeStream(artNetStream);
    if (outputs.sacn)
        outputs.sacn->removeStream(sacnStream);
    if (outputs.usb)
        outputs.usb->stopAllDmxOutput();
}

void DMXGeneratorWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The grid is built on the first show only; later shows find the cells and keep them.
    if (cells.isEmpty())
        buildScene();
}

void DMXGeneratorWindow::buildScene()
{
    cells = DmxGrid::build(scene, *ui->graphicsView);
    status->setFont(QFont(QStringLiteral("Source Code Pro"), 48, 57, false));
    status->setColour(QColor(255, 0, 0));
    // Centred across the scene: a scene 1000 wide and a text 400 wide give x = 300. The grid and
    // the font have to be set before this, as they decide the two widths.
    status->setPosition(float((scene.width() - status->boundingRect().width()) / 2), 0);
    status->setTextVisible(false);
    // Higher Z values are drawn later, which puts the text over items with lower ones.
    status->setZValue(1000);
}

// Runs on every tick, started or not, so the grid previews the effect while the outputs are
// stopped, and a stream already holds current levels when it starts.
void DMXGeneratorWindow::updateFunction()
{
    ++tickCount;
    effect.advance();
    currentLevels = effect.levels();
    // The grid exists from the first show on; the outputs run before it too.
    for (int i = 0; i < cells.size(); ++i)
        cells[i]->setValue(quint8(currentLevels[i]));
    if (outputs.usbBuffer)
        outputs.usbBuffer->write(currentLevels);
    if (artNetStream)
        artNetStream->setData(currentLevels);
    if (sacnStream)
        sacnStream->setData(currentLevels);
    // The text can change only every kBlinkTicks ticks, so a full on-and-off cycle takes twice
    // that. After Start it disappears at the next such tick, not at once.
    if (tickCount % kBlinkTicks == 0) {
        status->setTextVisible(statusBlink && !running);
        statusBlink = !statusBlink;
    }
}

void DMXGeneratorWindow::protChanged(int v)
{
    // What was typed for the protocol being left still counts for it.
    commitEdits();
    protocol = v;
    switch (v) {
    case ArtNetProtocol:
        ui->ipField->setEnabled(true);
        ui->ipField->setText(artNetAddress.toString());
        ui->uniField->setEnabled(true);
        break;
    case SacnProtocol:
        ui->ipField->setEnabled(false);
        ui->uniField->setEnabled(true);
        // Art-Net's universe 0 is the one low value sACN lacks, so it is raised to the first. The
        // signal is blocked because uniChanged is called below anyway. A universe that is too high
        // is left alone and marked there.
        if (universe == 0) {
            const QSignalBlocker quiet(ui->uniField);
            universe = sACN::E131::kFirstUniverse;
            ui->uniField->setValue(universe);
        }
        break;
    default:
        ui->ipField->clear();
        ui->ipField->setEnabled(false);
        ui->uniField->setEnabled(false);
        break;
    }
    // Needed even when the number is unchanged, because the address, the receive universe and the
    // range message all depend on the protocol.
    uniChanged(universe);
}

void DMXGeneratorWindow::uniChanged(int v)
{
    universe = v;
    // A universe the protocol cannot send stays as typed, marked; the outputs keep the last
    // one they could.
    const bool usable = universeAllowed(protocol, v);
    // Puts back the address the user entered for Art-Net, whether or not the universe is usable.
    if (protocol == ArtNetProtocol && artNetStream)
        artNetStream->setAddress(artNetAddress);
    if (protocol == SacnProtocol) {
        if (usable) {
            // The group follows from the universe's high and low byte: 258 is 0x0102 and gives
            // 239.255.1.2.
            const QHostAddress group = sACN::E131::universeGroup(ushort(v));
            ui->ipField->setText(group.toString());
            if (sacnStream)
                sacnStream->setAddress(group);
            if (outputs.sacn)
                outputs.sacn->setReceiveUniverse(this, ushort(v));
        } else {
            ui->ipField->clear();
        }
    } else if (outputs.sacn) {
        // This also runs for later universe changes under Art-Net, not just on leaving sACN.
        outputs.sacn->releaseReceiveUniverse(this);
    }
    // The cast keeps 16 bits; for Art-Net and sACN the range has been tested before it. Both
    // streams take the number, whichever protocol is chosen.
    if (usable && artNetStream)
        artNetStream->setUniverse(ushort(v));
    if (usable && sacnStream)
        sacnStream->setUniverse(ushort(v));
    updateStartButton();
}

void DMXGeneratorWindow::ipChanged(const QString& v)
{
    // While sACN is chosen the field shows the universe's group, which is no Art-Net address.
    if (protocol == ArtNetProtocol) {
        // Incomplete text gives a null address, which replaces the previous one. It can arrive
        // here through commitEdits, which passes on the text as it stands.
        artNetAddress = completeAddress(v);
        if (artNetStream)
            artNetStream->setAddress(artNetAddress);
    }
    updateStartButton();
}

// Makes pending text count before the protocol changes or the output starts. interpretText turns
// what is typed into the box's value and so may run uniChanged or the channel slots; the address
// is read directly, since its editing may not have finished.
void DMXGeneratorWindow::commitEdits()
{
    for (QSpinBox* box : { ui->uniField, ui->startChSpin, ui->endChSpin })
        box->interpretText();
    if (protocol == ArtNetProtocol)
        ipChanged(ui->ipField->text());
}

// Judges the text and not value(), which lags behind while the user types; it is parsed in the
// box's own locale. Empty text is no number and is refused. As a side effect the universe message
// is set or cleared, whereas a bad Art-Net address only makes the result false.
bool DMXGeneratorWindow::checkSetup()
{
    bool isNumber = false;
    const int shown = ui->uniField->locale().toInt(ui->uniField->text(), &isNumber);
    const bool universeUsable = protocol == UsbProtocol || (isNumber && universeAllowed(protocol, shown));
    universeMessage->setProblem(universeUsable ? QString() : universeRange(protocol));
    return !universeMessage->hasProblem()
           && (protocol != ArtNetProtocol || !completeAddress(ui->ipField->text()).isNull());
}

void DMXGeneratorWindow::updateStartButton()
{
    const bool usable = checkSetup();
    ui->startBtn->setEnabled(!running && usable);
}

void DMXGeneratorWindow::startGen()
{
    if (running)
        return;
    // Committing can change the fields, so the setup is checked again after it even though the
    // button was enabled.
    commitEdits();
    if (!checkSetup())
        return;
    running = true;
    ui->startBtn->setEnabled(false);
    ui->setupFrame->setEnabled(false);
    ui->stopBtn->setEnabled(true);
    // Only the chosen protocol's output is started. If that output is null, the window still
    // counts as running until Stop is pressed.
    switch (protocol) {
    case ArtNetProtocol:
        if (artNetStream)
            artNetStream->start();
        break;
    case SacnProtocol:
        if (sacnStream)
            sacnStream->start();
        break;
    default:
        if (outputs.usb)
            outputs.usb->startDmxOutput();
        break;
    }
}

void DMXGeneratorWindow::stopGen()
{
    // Cleared before updateStartButton, which reads it and would otherwise leave Start disabled.
    running = false;
    ui->setupFrame->setEnabled(true);
    ui->stopBtn->setEnabled(false);
    updateStartButton();
    // Every output stops, whichever was started.
    if (sacnStream)
        sacnStream->stop();
    if (artNetStream)
        artNetStream->stop();
    if (outputs.usb)
        outputs.usb->stopAllDmxOutput();
}

// The tab's index is used directly as the effect number, so the order of the tabs must match the
// numbering in GeneratorEffect.
void DMXGeneratorWindow::effectChanged(int idx) { effect.effect = idx; }

// Keeps start <= end by moving the other end along. With 1 to 5 set, a start of 10 puts 10 in the
// end box; that runs endChannelChanged(10), which finds 10 < 10 false, so the two slots do not
// call each other endlessly.
void DMXGeneratorWindow::startChannelChanged(int val)
{
    effect.startChannel = quint16(val);
    if (effect.startChannel > effect.endChannel) {
        ui->endChSpin->setValue(effect.startChannel);
        effect.endChannel = effect.startChannel;
    }
}

// The mirror case: with 10 to 20 set, an end of 3 pulls the start down to 3. The direct call
// updates the effect even if the box already showed that number and sent no signal; a repeated
// call changes nothing.
void DMXGeneratorWindow::endChannelChanged(int val)
{
    effect.endChannel = quint16(val);
    if (effect.endChannel < effect.startChannel) {
        ui->startChSpin->setValue(effect.endChannel);
        startChannelChanged(effect.endChannel);
    }
}

// The cast keeps the low 8 bits, so the slider has to stay within 0 to 255.
void DMXGeneratorWindow::manualValueChanged(int val) { effect.manualLevel = quint8(val); }

void DMXGeneratorWindow::sineSpeedChanged(int val) { effect.sineSpeed = val; }

void DMXGeneratorWindow::sineWidthChanged(int val) { effect.sineWidth = val; }

void DMXGeneratorWindow::chaseSpeedChanged(int val) { effect.chaseSpeed = val; }

void DMXGeneratorWindow::chaseWidthChanged(int val) { effect.chaseWidth = val; }

// The check box sends its state as an int, which is converted to bool: 0 is off, and both partly
// checked and checked count as on.
void DMXGeneratorWindow::chaseFillChanged(bool state) { effect.chaseFill = state; }

} // namespace KeltoManager::UI
