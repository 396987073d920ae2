#pragma once

#include "ArtNet/Device/I_UsbRdmInterface.h"
#include "USB/SerialAPI/SerialPortEntry.h"
#include "USB/USBWorker.h"

#include <QObject>
#include <QThread>

#include <memory>

namespace KeltoManager {
class ShutdownRegistry;
}

namespace KeltoManager::USB {

// One USB DMX/RDM interface on the GUI thread: its worker and the worker's thread, which runs
// while the user has the interface open. The Art-Net controller reaches the interface through
// it (its I_UsbRdmInterface side), and the worker's reports reach the controller queued.
class USBDevice : public QObject, public ArtNet::I_UsbRdmInterface {
    Q_OBJECT
public:
    enum class State {
        Closed,  // no thread
        Opening, // the thread runs and opens the port
        Open,
        Closing, // the thread was asked to end and has not yet
    };
    // How long removing an interface waits for its worker before leaving it to end alone.
    static constexpr int kStopWaitMs = 3000;

    // The worker thread is in `shutdown` while it runs; the worker sends `dmxOutput`.
    USBDevice(const SerialPortEntry& entry, USBWorker::SerialFactory makeSerial, Logging::WarningLimiter& logLimiter,
              ShutdownRegistry& shutdown, const DMX::DmxOutputBuffer& dmxOutput, QObject* parent = nullptr);
    ~USBDevice() override;

    const SerialPortEntry& entry() const { return portEntry; }
    USBWorker* worker() const { return workerObject; }
    QThread* workerThread() const { return thread; }
    State state() const { return current; }

    // Starts the worker thread in this mode; the port is opened there, and OpenFailed follows
    // when it cannot be. False when the interface is not closed.
    bool Open(int mode);
    // Asks the worker thread to end; its responders are reported offline as it does.
    void Close();
    // Close, then wait at most `ms` for the thread; false when it still runs.
    bool Stop(int ms);

    void attachArtDevice(ArtNet::I_ArtNetDevice* artDevice) override;
    void forceDiscovery() override;
    void cancelRequest(int sendID) override;
    void queueRdmRequest(quint8 commandClass, const QByteArray& uid, quint16 pid, const QByteArray& data, quint8 tn,
                         int sendID) override;

Q_SIGNALS:
    // The worker lost the line; the interface is to be removed (not from inside this signal).
    void DestroyDevice(KeltoManager::USB::USBDevice* dev);
    void StartDMXOutput();
    void StopDMXOutput();
    void ForceUSBDiscovery();
    void OpenFailed();
    void StateChanged();
    // A request dropped without going out: its wait in the RDM engine may start.
    void RequestDropped(int sendID);

private:
    void setState(State next);
    void workerOpened(bool ok);

    const SerialPortEntry portEntry;
    ShutdownRegistry& shutdown;
    QThread* const thread;
    USBWorker* const workerObject;
    ArtNet::I_ArtNetDevice* facade = nullptr;
    State current = State::Closed;
    quint64 shutdownToken = 0;
    // Set when the device went while its worker was still busy: the thread's end then
    // frees the worker and the thread.
    std::shared_ptr<bool> orphaned = std::make_shared<bool>(false);
};

} // namespace KeltoManager::USB
