#pragma once

#include "UI/DMXGenerator/GeneratorEffect.h"

#include <QDialog>
#include <QGraphicsScene>
#include <QHostAddress>
#include <QList>
#include <QTimer>

#include <memory>

namespace Ui {
class DMXGeneratorWindow;
}

namespace KeltoManager::ArtNet {
class I_ArtNet;
class I_ArtNetStream;
} // namespace KeltoManager::ArtNet

namespace KeltoManager::sACN {
class I_sACN;
class I_sACNStream;
} // namespace KeltoManager::sACN

namespace KeltoManager::DMX {
class DmxOutputBuffer;
class I_UsbOutputControl;
struct GeneratorStreams;
} // namespace KeltoManager::DMX

namespace KeltoManager::UI {

class DMXChannel;
class FieldMessage;
class GraphicsTextItem;

// A test-signal generator for one DMX universe. Every 33 ms it computes the 512 values of the
// chosen effect, shows them in its grid and hands them to an Art-Net stream, an sACN stream
// and the USB interfaces' output buffer; Start and Stop switch the chosen protocol's output.
class DMXGeneratorWindow : public QDialog {
    Q_OBJECT
public:
    enum Protocol { ArtNetProtocol = 0, SacnProtocol = 1, UsbProtocol = 2 };
    static constexpr int kTickMs = 33;
    static constexpr int kBlinkTicks = 23;
    static constexpr quint16 kArtNetPort = 6454;
    static constexpr int kArtNetLastUniverse = 32767; // 15-bit Port-Address
    // The universe box takes six digits, so a number it cannot take whole is never a universe.
    static constexpr int kUniverseBoxMaximum = 999999;

    // Where the values go. `usb` may be null: then no USB interface is driven.
    struct Outputs {
        ArtNet::I_ArtNet* artNet = nullptr;
        sACN::I_sACN* sacn = nullptr;
        DMX::I_UsbOutputControl* usb = nullptr;
        DMX::DmxOutputBuffer* usbBuffer = nullptr;
        DMX::GeneratorStreams* published = nullptr;
    };

    explicit DMXGeneratorWindow(const Outputs& outputs, QWidget* parent = nullptr);
    ~DMXGeneratorWindow() override;

    const QByteArray& levels() const { return currentLevels; }
    const QList<DMXChannel*>& channels() const { return cells; }
    const GraphicsTextItem* statusText() const { return status; }
    const GeneratorEffect& effectState() const { return effect; }
    bool isRunning() const { return running; }
    QTimer& tickTimer() { return ticker; }
    // The address last typed while Art-Net was chosen; null while incomplete.
    QHostAddress artNetDestination() const { return artNetAddress; }

public Q_SLOTS:
    void uniChanged(int v);
    void protChanged(int v);
    void ipChanged(const QString& v);
    void startGen();
    void stopGen();
    void updateFunction();
    void effectChanged(int idx);
    void startChannelChanged(int val);
    void endChannelChanged(int val);
    void manualValueChanged(int val);
    void sineSpeedChanged(int val);
    void sineWidthChanged(int val);
    void chaseSpeedChanged(int val);
    void chaseWidthChanged(int val);
    void chaseFillChanged(bool state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildScene();
    // The fields take effect when their editing ends; Start takes what they show.
    void commitEdits();
    // Whether the chosen protocol can send what the fields show: a universe in its range and,
    // for Art-Net, a complete destination. Marks an unusable universe beside its box.
    bool checkSetup();
    // Start only while stopped and the set-up is usable.
    void updateStartButton();

    std::unique_ptr<Ui::DMXGeneratorWindow> ui;
    FieldMessage* universeMessage = nullptr;
    Outputs outputs;
    int protocol = ArtNetProtocol;
    int universe = 0;
    QHostAddress artNetAddress{ QHostAddress::Broadcast };
    bool running = false;
    QGraphicsScene scene;
    QList<DMXChannel*> cells;
    GraphicsTextItem* status = nullptr;
    QByteArray currentLevels;
    QTimer ticker;
    GeneratorEffect effect;
    int tickCount = 0;
    bool statusBlink = true;
    ArtNet::I_ArtNetStream* artNetStream = nullptr;
    sACN::I_sACNStream* sacnStream = nullptr;
};

} // namespace KeltoManager::UI
