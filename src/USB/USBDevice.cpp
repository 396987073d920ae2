/*
 * Runs one USB worker on its own thread and turns its start and end into the states Opening, Open,
 * Closing and Closed. Open starts the thread, the worker reports back through workerOpened, and
 * Close asks the thread to quit; the state returns to Closed when the thread's finished signal is
 * handled. Signals carry the worker's results to the controller, while the mode, RDM requests and
 * cancellations reach the worker by direct calls from the caller's thread.
 */
#include "USB/USBDevice.h"

#include "ArtNet/Device/I_ArtNetDevice.h"
#include "ArtNet/I_ArtNet.h"
#include "Logging/Logging.h"
#include "Shutdown/ShutdownRegistry.h"
#include "USB/USBNodeMode.h"

namespace KeltoManager::USB {
namespace {

const char* const kChannel = "USB";

} // namespace

USBDevice::USBDevice(const SerialPortEntry& entry, USBWorker::SerialFactory makeSerial,
                     Logging::WarningLimiter& logLimiter, ShutdownRegistry& shutdown,
                     const DMX::DmxOutputBuffer& dmxOutput, QObject* parent)
    : QObject(parent),
      portEntry(entry),
      shutdown(shutdown),
      thread(new QThread(this)),
      workerObject(new USBWorker(entry, std::move(makeSerial), logLimiter, dmxOutput))
{
    // A QObject with a parent cannot be moved to another thread, so the worker gets none and is
    // deleted by hand.
    workerObject->moveToThread(thread);
    // Both run on the worker thread as it starts and as it ends.
    connect(thread, &QThread::started, workerObject, &USBWorker::StartWorker, Qt::DirectConnection);
    connect(thread, &QThread::finished, workerObject, &USBWorker::StopWorker, Qt::DirectConnection);
    // With this device as context the handler is queued to the device's thread, so the state does
    // not change on the worker's thread.
    connect(thread, &QThread::finished, this, [this] {
        this->shutdown.remove(shutdownToken);
        setState(State::Closed);
    });
    // Works on copies and does not touch this device, which is gone by the time an orphaned thread
    // ends. The thread object as context keeps the connection alive after that.
    connect(thread, &QThread::finished, thread,
            [thread = thread, worker = workerObject, orphaned = orphaned] {
                if (!*orphaned)
                    return;
                // The finished signal is emitted shortly before the thread has really ended;
                // waiting keeps the worker from being deleted under it.
                thread->wait();
                delete worker;
                thread->deleteLater();
            });

    connect(workerObject, &USBWorker::Opened, this, &USBDevice::workerOpened);
    connect(workerObject, &USBWorker::LineLost, this, [this] { Q_EMIT DestroyDevice(this); });
    connect(this, &USBDevice::StartDMXOutput, workerObject, &USBWorker::StartDMXOutput);
    connect(this, &USBDevice::StopDMXOutput, workerObject, &USBWorker::StopDMXOutput);
    connect(this, &USBDevice::ForceUSBDiscovery, workerObject, &USBWorker::StartDiscovery);
}

USBDevice::~USBDevice()
{
    if (Stop(kStopWaitMs)) {
        delete workerObject;
        return;
    }
    KM_ERROR(kChannel, "USB worker of {0} is still busy; it ends on its own", portEntry.serialNumber);
    *orphaned = true;
    // As a child the thread object would be destroyed with this device while still running, which
    // Qt treats as fatal.
    thread->setParent(nullptr);
}

bool USBDevice::Open(int mode)
{
    if (current != State::Closed)
        return false;
    workerObject->setMode(mode);
    if (facade)
        facade->setAddress(QHostAddress(QHostAddress::LocalHost));
    setState(State::Opening);
    // The program's end waits (bounded) for the thread while it runs.
    shutdownToken = shutdown.addThread(QStringLiteral("USB worker of ") + portEntry.serialNumber, thread);
    thread->start();
    return true;
}

void USBDevice::Close()
{
    if (current == State::Opening || current == State::Open)
        setState(State::Closing);
    thread->quit();
}

bool USBDevice::Stop(int ms)
{
    Close();
    return thread->wait(ms);
}

void USBDevice::workerOpened(bool ok)
{
    // An answer that arrives after Close() finds another state and must not turn it back to Open.
    if (current != State::Opening)
        return;
    if (ok) {
        setState(State::Open);
        return;
    }
    // Closing comes first, so directly connected listeners of OpenFailed already see the state
    // Closing.
    Close();
    Q_EMIT OpenFailed();
}

void USBDevice::setState(State next)
{
    if (current == next)
        return;
    current = next;
    Q_EMIT StateChanged();
}

void USBDevice::attachArtDevice(ArtNet::I_ArtNetDevice* artDevice)
{
    facade = artDevice;
    workerObject->setArtDevice(artDevice);
    ArtNet::I_ArtNet* controller = artDevice->controller();
    using ArtNet::I_ArtNet;
    // Queued even if both lived on one thread: the controller takes the reports in order,
    // after the step of the worker that made them.
    connect(workerObject, &USBWorker::ResponderFound, controller, &I_ArtNet::usbResponderFound, Qt::QueuedConnection);
    connect(workerObject, &USBWorker::ResponderAnswered, controller, &I_ArtNet::usbResponderAnswered,
            Qt::QueuedConnection);
    connect(workerObject, &USBWorker::RespondersOffline, controller, &I_ArtNet::usbRespondersOffline,
            Qt::QueuedConnection);
    connect(workerObject, &USBWorker::Reply, controller, &I_ArtNet::usbReply, Qt::QueuedConnection);
    connect(workerObject, &USBWorker::AckTimer, controller, &I_ArtNet::usbAckTimer, Qt::QueuedConnection);
    connect(workerObject, &USBWorker::Sent, controller, &I_ArtNet::usbSent, Qt::QueuedConnection);
    connect(this, &USBDevice::RequestDropped, controller, &I_ArtNet::usbSent, Qt::QueuedConnection);
}

void USBDevice::forceDiscovery()
{
    if (current == State::Open)
        Q_EMIT ForceUSBDiscovery();
}

void USBDevice::cancelRequest(int sendID) { workerObject->CancelRequest(sendID); }

void USBDevice::queueRdmRequest(quint8 commandClass, const QByteArray& uid, quint16 pid, const QByteArray& data,
                                quint8 tn, int sendID)
{
    // A refused request still gets its sendID reported, through the same controller slot as a sent
    // one; a negative sendID gets no report.
    if (current != State::Open || !speaksRdm(workerObject->mode())) {
        if (sendID >= 0)
            Q_EMIT RequestDropped(sendID);
        return;
    }
    workerObject->QueueRDMCommand(commandClass, uid, pid, data, tn, sendID);
}

} // namespace KeltoManager::USB
