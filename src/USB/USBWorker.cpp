/*
 * Runs one serial DMX/RDM line from four timers whose slots share one thread, so DMX frames and
 * RDM exchanges take turns on the wire. StartWorker must open the port before anything can be
 * sent, and StopWorker undoes it on the same thread. RDM requests from callers, from discovery and
 * from follow-ups to earlier answers all pass through sendQueue. ProcessRDMQueue takes one per
 * tick, writes it, reads the reply and hands it to discovery or to processResponse, which emits
 * the result or queues another request. A failed RDM write leads to loseLine, which halts RDM work
 * until the next start.
 */
#include "USB/USBWorker.h"

#include "Logging/Logging.h"
#include "RDM/RdmConstants.h"
#include "USB/RdmFrames.h"
#include "USB/USBNodeMode.h"
#include "Wire/ByteReader.h"

#include <QThread>
#include <QtEndian>

namespace KeltoManager::USB {
namespace {

const char* const kChannel = "USB";

// Breaks and the marks after them are timed by sleeping after each write.
void pause() { QThread::usleep(1000); }

} // namespace

// Members are built in the header's order, not this list's: search keeps working with sendQueue
// and log, so both must stay declared before it. Its callbacks use discoveryTimer, which is built
// later, so they must not run until construction is over. The timers are children of the worker
// and therefore follow it when it is moved to another thread.
USBWorker::USBWorker(const SerialPortEntry& entry, SerialFactory makeSerial, Logging::WarningLimiter& logLimiter,
                     const DMX::DmxOutputBuffer& dmxOutput, QObject* parent)
    : QObject(parent),
      portEntry(entry),
      makeSerial(std::move(makeSerial)),
      dmxOutput(dmxOutput),
      log(logLimiter, entry.serialNumber),
      search(sendQueue,
             { [this](const QByteArray& uid) { Q_EMIT ResponderFound(artDevice.load(), uid); },
               [this](const QVector<QByteArray>& uids) { Q_EMIT RespondersOffline(artDevice.load(), uids); },
               [this](int count) {
                   // Re-arming here makes the next round come 20 s after this one ended, however
                   // long it took.
                   discoveryTimer->start(kDiscoveryIntervalMs);
                   Q_EMIT DiscoveryFinished(count);
               } },
             log),
      dmxTimer(new QTimer(this)),
      queueTimer(new QTimer(this)),
      ackTimer(new QTimer(this)),
      discoveryTimer(new QTimer(this))
{
    // Supplies the timestamps by which overflow parts are judged stale; elapsed() means nothing
    // before start().
    clock.start();
    // Named, so that tests can fire them.
    dmxTimer->setObjectName(QStringLiteral("dmxTimer"));
    queueTimer->setObjectName(QStringLiteral("queueTimer"));
    ackTimer->setObjectName(QStringLiteral("ackTimer"));
    discoveryTimer->setObjectName(QStringLiteral("discoveryTimer"));
    // Qt's default coarse timers may be off by 5 percent; frames and requests need a steadier
    // beat.
    dmxTimer->setTimerType(Qt::PreciseTimer);
    queueTimer->setTimerType(Qt::PreciseTimer);
    connect(dmxTimer, &QTimer::timeout, this, &USBWorker::sendDmxFrame);
    connect(queueTimer, &QTimer::timeout, this, &USBWorker::ProcessRDMQueue);
    connect(ackTimer, &QTimer::timeout, this, &USBWorker::ackTimerTick);
    connect(discoveryTimer, &QTimer::timeout, this, &USBWorker::StartDiscovery);
}

USBWorker::~USBWorker()
{
    // The thread's last step came before this (the owner waited for the thread); taking the
    // lock StopWorker held states that order in a form race detectors see, as QThread::wait's
    // own is not.
    { std::lock_guard<std::mutex> stopped(stopping); }
    // Requests still queued would otherwise keep the engine waiting.
    discardQueue();
}

// Runs on the caller's thread and touches nothing but the locked queue; the request goes out on a
// later tick of ProcessRDMQueue.
void USBWorker::QueueRDMCommand(quint8 commandClass, const QByteArray& uid, quint16 pid, const QByteArray& data,
                                quint8 tn, int sendID)
{
    USBRDMQueueEntry entry;
    entry.uid = uid;
    entry.commandClass = commandClass;
    entry.pid = pid;
    entry.data = data;
    entry.tn = tn;
    entry.sendID = sendID;
    sendQueue.append(entry);
}

// A serial object that already exists is reused; the factory is called again only after serial was
// reset.
bool USBWorker::OpenDevice()
{
    KM_DEBUG(kChannel, "Opened device {0}", portEntry.serialNumber);
    if (!serial)
        serial = makeSerial();
    return serial->OpenSerial();
}

void USBWorker::CloseDevice()
{
    KM_DEBUG(kChannel, "Closed device {0}", portEntry.serialNumber);
    if (serial)
        serial->CloseSerial();
}

// Whatever an earlier run left behind goes first: requests queued while the worker was stopped are
// reported as sent and dropped, and half-gathered answers are forgotten. A failed open also drops
// the serial object, so the next start makes a new one.
void USBWorker::StartWorker()
{
    discardQueue();
    search.reset();
    announcedAnswers = RDM::AckTimerList();
    overflow.clear();
    lineLost = false;
    if (!OpenDevice()) {
        serial.reset();
        Q_EMIT Opened(false);
        return;
    }
    Q_EMIT Opened(true);
    if (speaksRdm(mode())) {
        queueTimer->start(kQueueIntervalMs);
        discoveryTimer->start(kFirstDiscoveryMs);
    }
    // Catches up on a StartDMXOutput that came while the port was closed.
    if (dmxWanted && sendsDmx(mode()))
        dmxTimer->start(kDmxIntervalMs);
}

void USBWorker::StopWorker()
{
    // Held to the end of the method, so the destructor cannot get past its own lock while the port
    // is still being closed.
    std::lock_guard<std::mutex> stopped(stopping);
    queueTimer->stop();
    ackTimer->stop();
    discoveryTimer->stop();
    dmxTimer->stop();
    // The responders are reported while search still knows them, and the timers are already
    // stopped, so no tick can send in between.
    OfflineDevices();
    discardQueue();
    CloseDevice();
    // The port goes with the thread it was opened on.
    serial.reset();
}

void USBWorker::OfflineDevices()
{
    if (!search.knownUids().isEmpty())
        Q_EMIT RespondersOffline(artDevice.load(), search.knownUids());
}

void USBWorker::discardQueue()
{
    // The queue is emptied before the first signal goes out, so a request that a directly
    // connected slot adds in response is not dropped with the old ones.
    for (const int sendID : sendQueue.clear())
        Q_EMIT Sent(sendID);
}

// --- DMX ---

void USBWorker::StartDMXOutput()
{
    dmxWanted = true;
    // Starting a running timer would begin its interval anew, so repeated calls could hold back
    // the next frame.
    if (serialOpen() && sendsDmx(mode()) && !dmxTimer->isActive())
        dmxTimer->start(kDmxIntervalMs);
}

void USBWorker::StopDMXOutput()
{
    dmxWanted = false;
    dmxTimer->stop();
}

void USBWorker::sendDmxFrame()
{
    // A failed frame is not the end of the line; the next tick tries again.
    SendDMX(dmxOutput.read());
}

bool USBWorker::SendDMX(const DMX::DmxOutputBuffer::Frame& levels)
{
    if (!serialOpen())
        return false;
    if (log.allow(QStringLiteral("dmx")))
        KM_DEBUG(kChannel, "Writing dmx data");
    // The start code comes first and the levels follow: 512 slots make a frame of 513 bytes, with
    // slot 1 at index 1.
    QByteArray frame(1 + int(levels.size()), char(RdmFrames::kDmxStartCode));
    std::copy(levels.begin(), levels.end(), frame.begin() + 1);
    return writeAfterBreak(kDmxBreakBaud, frame);
}

// A zero byte holds the line low for its start bit and eight data bits: 9 bits last about 432 µs
// at 20833 baud and 216 µs at 41666. The pause lets that byte leave before the rate changes, since
// a switch in mid-byte would spoil the break. Only the frame's own write decides the result. The
// port must be open.
bool USBWorker::writeAfterBreak(qint32 breakBaud, const QByteArray& frame)
{
    const char breakByte = 0;
    serial->SetBaudRate(breakBaud);
    serial->WriteRaw(&breakByte, 1);
    pause();
    serial->SetBaudRate(kDataBaud);
    const bool written = serial->Write(frame);
    pause();
    return written;
}

// --- RDM ---

bool USBWorker::SendRDMWithBreak(const QByteArray& frame)
{
    if (!serialOpen())
        return false;
    // Leftover input would otherwise be read as the start of this request's reply.
    serial->DiscardInput();
    return writeAfterBreak(kRdmBreakBaud, frame);
}

void USBWorker::ProcessRDMQueue()
{
    const std::optional<USBRDMQueueEntry> entry = sendQueue.takeFirst();
    if (!entry)
        return;
    // The controller refuses parameter data one message cannot hold, so this always frames.
    const std::optional<QByteArray> frame
        = RdmFrames::buildRequest(entry->uid, entry->commandClass, entry->pid, entry->data, entry->tn);
    if (!frame)
        return;
    if (log.allow(QStringLiteral("sending")))
        KM_DEBUG(kChannel, "Sending packet {0}", frame->size());
    // A negative ID marks a request nobody waits for, such as the fetch of a further overflow
    // part. Those must keep the gathered parts, so the release below is for new requests only.
    if (entry->sendID >= 0) {
        // A new request: parts of an earlier answer to it are of no use any more.
        const auto gathered = overflow.find(entry->uid);
        if (gathered != overflow.end())
            gathered->release(entry->pid);
        // Emitted before the write, so the ID is reported even when the write fails; loseLine will
        // not report it again, as the entry has already left the queue.
        Q_EMIT Sent(entry->sendID);
    }
    if (!SendRDMWithBreak(*frame)) {
        loseLine();
        return;
    }
    if (!entry->expectReply)
        return;
    if (log.allow(QStringLiteral("reading")))
        KM_DEBUG(kChannel, "Reading packet {0}", frame->size());
    QByteArray reply;
    serial->Read(reply);
    ProcessRead(reply, *entry);
}

void USBWorker::loseLine()
{
    queueTimer->stop();
    ackTimer->stop();
    discoveryTimer->stop();
    OfflineDevices();
    discardQueue();
    // Timers, responders and queue are dealt with on each call; the error and LineLost come once
    // until StartWorker clears the flag.
    if (lineLost)
        return;
    lineLost = true;
    KM_ERROR(kChannel, "Lost USB device {0}: a frame could not be written", portEntry.serialNumber);
    Q_EMIT LineLost();
}

void USBWorker::ProcessRead(const QByteArray& reply, const USBRDMQueueEntry& request)
{
    if (log.allow(QStringLiteral("reply size")))
        KM_DEBUG(kChannel, "Packet size: {0}", reply.size());
    if (request.isDiscovery)
        search.handleReply(reply, request);
    else
        processResponse(reply, request);
}

void USBWorker::processResponse(const QByteArray& reply, const USBRDMQueueEntry& request)
{
    const std::optional<RDM::RdmReply> response = RdmFrames::parseResponse(reply);
    // Only the responder asked answers on the line; anything else is a late or stray frame.
    if (!response || response->sourceUid != request.uid)
        return;
    const QByteArray& uid = response->sourceUid;
    // Any valid frame from the responder asked shows that it is there, whatever its command class
    // or response type.
    Q_EMIT ResponderAnswered(artDevice.load(), uid);
    const bool isGet = response->commandClass == RDM::CommandClass::GetResponse;
    if (!isGet && response->commandClass != RDM::CommandClass::SetResponse)
        return;
    // The local copy is in host order for gathering and logging, while the signals carry the
    // swapped value: 0x6000 in the frame record is PID 0x0060 here.
    const quint16 pid = qbswap(response->swappedPid);
    const quint8 tn = response->transactionNumber;
    // Done before the response is looked at, so that outdated parts cannot be joined to it.
    releaseStaleOverflow();
    namespace Response = RDM::ResponseType;
    switch (response->responseType) {
    case Response::AckTimer: {
        // E1.20's estimate in 100 ms units; missing bytes read as 0.
        const quint16 estimate = Wire::ByteReader(response->parameterData).u16be(0);
        announcedAnswers.add(RDM::AckTimerEntry{ QHostAddress(), 0, uid, estimate, tn });
        if (!ackTimer->isActive())
            ackTimer->start(kAckTimerTickMs);
        Q_EMIT AckTimer(artDevice.load(), uid, response->swappedPid, tn);
        return;
    }
    case Response::AckOverflow: {
        // The index operator creates the responder's gather on its first part; the other cases use
        // find, which adds nothing.
        if (!overflow[uid].append(pid, tn, response->parameterData, clock.elapsed())) {
            if (log.allow(QStringLiteral("overflow cap")))
                KM_WARN(kChannel, "Answer for PID {0:#06x} runs past {1} bytes; dropped", pid,
                        RDM::OverflowGather::kMaxBytes);
            return;
        }
        // The same request again fetches the next part; nothing new waits for it.
        USBRDMQueueEntry again = request;
        // A SET's data must not be written again, so its continuation is a GET without data. A GET
        // keeps its data, because that is part of what was asked.
        if (request.commandClass != RDM::CommandClass::Get)
            again.data.clear();
        again.commandClass = RDM::CommandClass::Get;
        again.tn = tn;
        again.sendID = -1;
        // Goes to the front, so that the requests already queued do not come between two parts.
        sendQueue.prepend(again);
        return;
    }
    case Response::Ack: {
        QByteArray data = response->parameterData;
        const auto gathered = overflow.find(uid);
        if (gathered != overflow.end()) {
            // Puts the parts gathered under this PID and transaction number before the last one;
            // without earlier parts the emitted data is simply this frame's.
            data = gathered->complete(pid, tn, data);
            if (gathered->isEmpty())
                overflow.erase(gathered);
        }
        Q_EMIT Reply(artDevice.load(), uid, response->swappedPid, data, true, tn, isGet);
        return;
    }
    case Response::NackReason: {
        const auto gathered = overflow.find(uid);
        if (gathered != overflow.end())
            gathered->release(pid);
        Q_EMIT Reply(artDevice.load(), uid, response->swappedPid, response->parameterData, false, tn, isGet);
        return;
    }
    default:
        return;
    }
}

void USBWorker::releaseStaleOverflow()
{
    for (auto gathered = overflow.begin(); gathered != overflow.end();) {
        gathered->releaseStale(clock.elapsed());
        // erase returns the following entry, so the loop must not advance a second time.
        gathered = gathered->isEmpty() ? overflow.erase(gathered) : std::next(gathered);
    }
}

void USBWorker::ackTimerTick()
{
    const std::optional<RDM::AckTimerEntry> due = announcedAnswers.tick();
    // Tested before the result is used: the last entry may have just come due, and it is still
    // fetched below. The next ACK_TIMER starts the timer again.
    if (announcedAnswers.entries().isEmpty())
        ackTimer->stop();
    if (!due)
        return;
    // Fetched with the number of the request the ACK_TIMER answered.
    USBRDMQueueEntry fetch;
    fetch.uid = due->uid;
    fetch.commandClass = RDM::CommandClass::Get;
    fetch.pid = RDM::Pid::QueuedMessage;
    fetch.data = QByteArray(1, char(RDM::StatusType::Error));
    fetch.tn = due->tn;
    sendQueue.append(fetch);
}

// --- Discovery ---

void USBWorker::StartDiscovery()
{
    // After a lost line no new round starts, even if the port still counts as open.
    if (!speaksRdm(mode()) || !serialOpen() || lineLost)
        return;
    if (search.start())
        discoveryTimer->stop();
    discoveryTimer->start(kDiscoveryIntervalMs);
}

void USBWorker::CompareDiscoveredDevices() { search.compare(); }

} // namespace KeltoManager::USB
