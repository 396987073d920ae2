#pragma once

#include "UI/DMXView/DmxMerge.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>

namespace KeltoManager::ArtNet {
class I_ArtNet;
class I_ArtNetStream;
} // namespace KeltoManager::ArtNet

namespace KeltoManager::sACN {
class I_sACN;
class I_sACNStream;
} // namespace KeltoManager::sACN

namespace KeltoManager::DMX {
struct GeneratorStreams;
}

namespace KeltoManager::UI {

// Feeds received DMX into the merge table for every open DMX monitor at once: each frame
// enters the table once however many monitors are open. It also shows the program's own
// generator output, which the receivers never hand on, by linking to the generator's streams.
class DmxMergeFeeder : public QObject {
    Q_OBJECT
public:
    static constexpr quint8 kArtNetPriority = 100;
    static constexpr quint8 kLoopBackPriority = 100;

    explicit DmxMergeFeeder(DMX::GeneratorStreams& generator, DmxMerge::Table::Clock clock = DmxMerge::Table::monotonicClock(),
                            QObject* parent = nullptr);
    ~DmxMergeFeeder() override;

    DmxMerge::Table& table() { return mergeTable; }

    // A monitor starts (stops) showing what these controllers receive; a controller is
    // listened to once, while any monitor uses it.
    void attach(const QObject* monitor, ArtNet::I_ArtNet* artNet, sACN::I_sACN* sacn);
    // Also gives up the generator link when this monitor holds it, for the next to take.
    void detach(const QObject* monitor);
    // Links the generator's current streams unless a monitor already has; the monitor
    // holds the link until it detaches.
    void linkGeneratorOutput(const QObject* monitor);
    // Moves the watches to the block of 32 universes that holds this one, unless they are
    // there already. The monitor that moved them last decides what all of them can show.
    void watchBlockOf(quint16 universe);

public Q_SLOTS:
    void artDMXDataReceive(const QByteArray& dmxData, ushort universe, const QHostAddress& artNetIPAddr, uchar sequence);
    void sACNDmxDataReceive(const QByteArray& dmxData, ushort universe, const QByteArray& src_CID,
                            const QByteArray& sourceName, uchar seq, uchar prio, const QHostAddress& srcIP);

private:
    struct Listeners {
        ArtNet::I_ArtNet* artNet = nullptr;
        sACN::I_sACN* sacn = nullptr;
    };
    struct ControllerUse {
        int monitors = 0;
        QMetaObject::Connection connection;
    };
    void listen(ArtNet::I_ArtNet* artNet);
    void listen(sACN::I_sACN* sacn);
    void stopListening(QObject* controller);
    void artNetLoopBack(ArtNet::I_ArtNetStream* stream);
    void sacnLoopBack(const sACN::I_sACNStream& stream);
    void unlinkArtNet();
    void unlinkSacn();

    DMX::GeneratorStreams& generator;
    DmxMerge::Table mergeTable;
    quint16 block = 0;
    QHash<const QObject*, Listeners> monitors;
    QHash<QObject*, ControllerUse> controllers;
    const QObject* artNetLinkHolder = nullptr;
    const QObject* sacnLinkHolder = nullptr;
    QMetaObject::Connection artNetLink;
    QMetaObject::Connection sacnLink;
    quint8 loopBackSequence = 0;
};

} // namespace KeltoManager::UI
