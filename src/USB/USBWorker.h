#pragma once

#include "RDM/AckTimerList.h"
#include "RDM/OverflowGather.h"
#include "DMX/DmxOutputBuffer.h"
#include "Logging/WarningLimiter.h"
#include "USB/SerialAPI/SerialAPI.h"
#include "USB/SerialAPI/SerialPortEntry.h"
#include "USB/USBDiscovery.h"
#include "USB/USBRdmQueue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace KeltoManager::ArtNet {
class I_ArtNetDevice;
}

namespace KeltoManager::USB {

// Drives one USB DMX/RDM interface on the interface's own thread: the DMX generator's 512
// slots every 33 ms, the RDM engine's requests one at a time with their replies, and RDM
// discovery. The serial line is made, opened, used, closed and destroyed on that thread only.
//
// The worker never touches a responder record: it reports UIDs and replies through its
// signals, which the USB device connects, queued, to the Art-Net controller, where the GUI
// thread keeps the records. Shared with the GUI thread are only the send queue (locked), the
// mode and the interface's listing (atomic) and the DMX output buffer (locked).
class USBWorker : public QObject {
    Q_OBJECT
public:
    using SerialFactory = std::function<std::unique_ptr<SerialAPI>()>;

    static constexpr int kQueueIntervalMs = 5;
    static constexpr int kDmxIntervalMs = 33;
    static constexpr int kDiscoveryIntervalMs = 20000;
    static constexpr int kFirstDiscoveryMs = 1;
    static constexpr int kAckTimerTickMs = 100;
    static constexpr qint32 kDataBaud = 250000;
    static constexpr qint32 kDmxBreakBaud = 20833;
    static constexpr qint32 kRdmBreakBaud = 41666;

    // `makeSerial` is called on the worker thread each time the interface opens. Lines that
    // every frame or discovery step would repeat go through `logLimiter`, under the port's
    // serial number. DMX frames are taken from `dmxOutput`.
    USBWorker(const SerialPortEntry& entry, SerialFactory makeSerial, Logging::WarningLimiter& logLimiter,
              const DMX::DmxOutputBuffer& dmxOutput, QObject* parent = nullptr);
    ~USBWorker() override;

    // Any thread.
    const SerialPortEntry& entry() const { return portEntry; }
    int mode() const { return nodeMode.load(); }
    // Written while the thread is not running; it takes effect at the next start.
    void setMode(int mode) { nodeMode.store(mode); }
    void setArtDevice(ArtNet::I_ArtNetDevice* device) { artDevice.store(device); }
    // Queues a request of the RDM engine: GET or SET.
    void QueueRDMCommand(quint8 commandClass, const QByteArray& uid, quint16 pid, const QByteArray& data, quint8 tn,
                         int sendID);
    // Removes a request that has not gone out yet.
    void CancelRequest(int sendID) { sendQueue.cancel(sendID); }

    // Worker thread.
    bool OpenDevice();
    void CloseDevice();
    bool SendDMX(const DMX::DmxOutputBuffer::Frame& levels);
    bool SendRDMWithBreak(const QByteArray& frame);
    const USBDiscovery& discovery() const { return search; }
    int queuedRequests() const { return sendQueue.size(); }

Q_SIGNALS:
    // StartWorker's outcome: the port could be opened or not.
    void Opened(bool ok);
    // A frame could not be written: the interface is gone. Emitted once.
    void LineLost();
    void DiscoveryFinished(int count);
    // Reports for the Art-Net controller, by UID.
    void ResponderFound(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid);
    void ResponderAnswered(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid);
    void RespondersOffline(KeltoManager::ArtNet::I_ArtNetDevice* usb, QVector<QByteArray> uids);
    void Reply(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid, ushort PID, QByteArray data, bool ack,
               uchar transID, bool isGet);
    void AckTimer(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid, ushort PID, uchar transID);
    // The request leaves now, or was dropped without leaving: its wait may start.
    void Sent(int sendID);

public Q_SLOTS:
    // The thread's start and end.
    void StartWorker();
    void StopWorker();
    void OfflineDevices();
    void CompareDiscoveredDevices();
    void StartDiscovery();
    void ProcessRDMQueue();
    void StartDMXOutput();
    void StopDMXOutput();

public:
    // The reply (possibly empty) read after sending `request`.
    void ProcessRead(const QByteArray& reply, const USBRDMQueueEntry& request);

private:
    void sendDmxFrame();
    // A zero byte at the slower rate is the break; the frame follows at the data rate.
    bool writeAfterBreak(qint32 breakBaud, const QByteArray& frame);
    void ackTimerTick();
    void loseLine();
    // Drops every queued request; those the engine waits for count as sent.
    void discardQueue();
    void processResponse(const QByteArray& reply, const USBRDMQueueEntry& request);
    // Forgets the parts of answers whose sequence was abandoned.
    void releaseStaleOverflow();
    bool serialOpen() const { return serial && serial->IsOpen(); }

    const SerialPortEntry portEntry;
    const SerialFactory makeSerial;
    const DMX::DmxOutputBuffer& dmxOutput;
    std::unique_ptr<SerialAPI> serial;
    std::atomic<int> nodeMode{ 0 };
    std::atomic<ArtNet::I_ArtNetDevice*> artDevice{ nullptr };
    const Logging::LimiterScope log;
    USBRdmQueue sendQueue;
    USBDiscovery search;
    RDM::AckTimerList announcedAnswers;
    // ACK_OVERFLOW parts per responder, kept apart by parameter.
    QHash<QByteArray, RDM::OverflowGather> overflow;
    QElapsedTimer clock;
    QTimer* const dmxTimer;
    QTimer* const queueTimer;
    QTimer* const ackTimer;
    QTimer* const discoveryTimer;
    // The generator asked for DMX: kept across closing and reopening.
    bool dmxWanted = false;
    bool lineLost = false;
    std::mutex stopping;
};

} // namespace KeltoManager::USB
