#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class UIDMXView;
}

namespace KeltoManager::ArtNet {
class I_ArtNet;
}

namespace KeltoManager::sACN {
class I_sACN;
}

namespace KeltoManager::UI {

class DMXChannel;
class DmxMergeFeeder;

// The "DMX View" window: the 512 values of one universe, merged over every Art-Net and sACN
// source that sends it (the program's own generator included), and how many sources are live.
class UIDMXView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 25;
    static constexpr int kRefreshMs = 16;

    // The feeder is shared by every monitor; null takes the program's own.
    UIDMXView(ArtNet::I_ArtNet* artNet, sACN::I_sACN* sacn, DmxMergeFeeder& feeder, QWidget* parent = nullptr);
    ~UIDMXView() override;

    const QList<DMXChannel*>& channels() const { return cells; }
    int artNetSources() const { return artNetSourceCount; }
    int sacnSources() const { return sacnSourceCount; }
    QTimer& tickTimer() { return ticker; }
    QTimer& refreshTimer() { return refresher; }

public Q_SLOTS:
    void universeChanged(int i);
    void updateDMXChannels();
    void channelIndexEnabled(int enabled);
    void displayValueChanged(int index);
    // Links the generator's output, services the merge table and counts the live sources.
    void serviceTick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int watchIndex() const;

    std::unique_ptr<Ui::UIDMXView> ui;
    ArtNet::I_ArtNet* artNet;
    sACN::I_sACN* sacn;
    DmxMergeFeeder& feeder;
    QGraphicsScene scene;
    QList<DMXChannel*> cells;
    int artNetSourceCount = 0;
    int sacnSourceCount = 0;
    QTimer ticker;
    QTimer refresher;
};

} // namespace KeltoManager::UI
