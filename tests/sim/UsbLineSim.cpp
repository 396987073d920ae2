/*
 * Answers RDM frames for a set of simulated responders that share one line. answer() checks a
 * frame, then sends discovery commands to discovery(), which works on the mute flags and UIDs kept
 * here, and passes other requests to the addressed RdmSimResponder. Discovery requests are only
 * counted, while the others are recorded with their time. One mutex guards the slots, the records
 * and the corruption flag, so a test can change the line while another thread is answering.
 * requestFrame() builds frames in the form answer() accepts.
 */
#include "sim/UsbLineSim.h"

namespace KeltoTest {
namespace {

constexpr quint8 kStartCode = 0xCC;
constexpr quint8 kSubStartCode = 0x01;
constexpr quint8 kDiscoveryCommand = 0x10;
constexpr quint8 kDiscoveryResponse = 0x11;
constexpr quint16 kDiscUniqueBranch = 0x0001;
constexpr quint16 kDiscMute = 0x0002;
constexpr quint16 kDiscUnMute = 0x0003;
constexpr int kUidSize = 6;
const QByteArray kBreak(1, '\0');
const QByteArray kControllerUid = QByteArray::fromHex("7ff04b4d0001");

// Reads the UID with its first byte highest, so comparing numbers orders UIDs as discovery ranges
// need: 7A 70 00 00 00 01 gives 0x7A7000000001.
quint64 number(const QByteArray& uid)
{
    quint64 value = 0;
    for (const char byte : uid)
        value = (value << 8) | quint8(byte);
    return value;
}

bool isBroadcast(const QByteArray& uid) { return uid == QByteArray(kUidSize, char(0xFF)); }

quint16 sum16(const QByteArray& bytes)
{
    quint32 sum = 0;
    for (const char byte : bytes)
        sum += quint8(byte);
    return quint16(sum);
}

// A whole frame: START code, sub-START code, length, checksum over all of it.
bool wellFormed(const QByteArray& frame)
{
    // The shortest frame is 24 bytes plus a 2-byte checksum. Testing the size first also makes the
    // read of frame[23], the data length, valid.
    if (frame.size() < 26 || quint8(frame[0]) != kStartCode || quint8(frame[1]) != kSubStartCode)
        return false;
    const int length = quint8(frame[2]);
    // Both lengths must agree with the real size: 4 data bytes mean a length byte of 28 and a
    // frame of 30 bytes.
    if (frame.size() != length + 2 || length != 24 + quint8(frame[23]))
        return false;
    const quint16 checksum = quint16((quint8(frame[length]) << 8) | quint8(frame[length + 1]));
    return checksum == sum16(frame.left(length));
}

} // namespace

void UsbLineSim::addResponder(const QByteArray& uid)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A UID already on the line keeps its slot, with its mute flag and preamble, and gets a fresh
    // responder.
    Slot& slot = slotsByUid[uid];
    slot.responder = std::make_unique<RdmSimResponder>(uid);
}

void UsbLineSim::removeResponder(const QByteArray& uid)
{
    std::lock_guard<std::mutex> lock(mutex);
    slotsByUid.erase(uid);
}

bool UsbLineSim::hasResponder(const QByteArray& uid) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return slotsByUid.count(uid) != 0;
}

void UsbLineSim::withResponder(const QByteArray& uid, const std::function<void(RdmSimResponder&)>& change)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto slot = slotsByUid.find(uid);
    // The callback runs with the mutex held, so it must not call methods of this line that lock it
    // again.
    if (slot != slotsByUid.end())
        change(*slot->second.responder);
}

void UsbLineSim::setPreamble(const QByteArray& uid, int bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto slot = slotsByUid.find(uid);
    if (slot != slotsByUid.end())
        slot->second.preamble = qBound(0, bytes, 7);
}

bool UsbLineSim::isMuted(const QByteArray& uid) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto slot = slotsByUid.find(uid);
    return slot != slotsByUid.end() && slot->second.muted;
}

void UsbLineSim::corruptNextResponse()
{
    std::lock_guard<std::mutex> lock(mutex);
    corruptNext = true;
}

QList<UsbLineSim::Request> UsbLineSim::requests() const
{
    QList<Request> plain;
    // Takes no lock here, because timedRequests() locks the mutex itself and it is not recursive.
    for (const TimedRequest& each : timedRequests())
        plain.append(each.request);
    return plain;
}

QList<UsbLineSim::TimedRequest> UsbLineSim::timedRequests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
}

qint64 UsbLineSim::clockMs() const
{
    // Lock-free on purpose: answer() calls this while it holds the mutex.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - madeAt).count();
}

int UsbLineSim::discoveryRequests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return discoveryCount;
}

void UsbLineSim::clearRecords()
{
    std::lock_guard<std::mutex> lock(mutex);
    seen.clear();
    discoveryCount = 0;
}

QByteArray UsbLineSim::answer(const QByteArray& frame)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!wellFormed(frame))
        return QByteArray();
    const std::optional<Request> request = RdmSimResponder::readRequest(frame.mid(1));
    if (!request)
        return QByteArray();
    if (request->commandClass == kDiscoveryCommand) {
        ++discoveryCount;
        return discovery(*request);
    }
    // Recorded before the lookup, so requests to absent UIDs show up too.
    seen.append({ clockMs(), *request });
    const auto slot = slotsByUid.find(request->destination);
    if (slot == slotsByUid.end())
        return QByteArray();
    QByteArray response = slot->second.responder->handle(frame.mid(1));
    if (response.isEmpty())
        return QByteArray();
    // The flag is used up only by a real response, so discovery traffic and unanswered requests
    // leave it set. The XOR always changes the last byte, for example 0x12 to 0x48, which breaks
    // the checksum.
    if (corruptNext) {
        corruptNext = false;
        response[response.size() - 1] = char(response[response.size() - 1] ^ 0x5A);
    }
    return kBreak + char(kStartCode) + response;
}

QByteArray UsbLineSim::discovery(const Request& request)
{
    if (request.pid == kDiscUniqueBranch) {
        // The data holds the lower and then the upper bound, 6 bytes each; both bounds belong to
        // the range.
        if (request.data.size() != 2 * kUidSize)
            return QByteArray();
        const quint64 lower = number(request.data.left(kUidSize));
        const quint64 upper = number(request.data.mid(kUidSize));
        QByteArray line;
        for (const auto& [uid, slot] : slotsByUid) {
            if (slot.muted || number(uid) < lower || number(uid) > upper)
                continue;
            // Answers start together; where they overlap the line carries their OR.
            const QByteArray one = dubAnswer(uid, slot.preamble);
            // Zero padding leaves the longer answer's tail unchanged by the OR. With preambles of
            // 0 and 7 the answers are 17 and 24 bytes long.
            if (line.size() < one.size())
                line.append(QByteArray(one.size() - line.size(), '\0'));
            for (int i = 0; i < one.size(); ++i)
                line[i] = char(quint8(line[i]) | quint8(one[i]));
        }
        // Sent without a break or START code, unlike the other replies; empty when no unmuted
        // responder lies in the range.
        return line;
    }
    const bool mute = request.pid == kDiscMute;
    if (!mute && request.pid != kDiscUnMute)
        return QByteArray();
    // A broadcast changes each slot's flag but gets no reply, as the answers would collide.
    if (isBroadcast(request.destination)) {
        for (auto& entry : slotsByUid)
            entry.second.muted = mute;
        return QByteArray();
    }
    const auto slot = slotsByUid.find(request.destination);
    if (slot == slotsByUid.end())
        return QByteArray();
    slot->second.muted = mute;
    // The control field: no flags.
    return kBreak + char(kStartCode)
           + RdmSimResponder::responseMessage(request.source, request.destination, request.tn, 0x00, 0,
                                              kDiscoveryResponse, request.pid, QByteArray(2, '\0'));
}

QByteArray UsbLineSim::dubAnswer(const QByteArray& uid, int preamble)
{
    QByteArray answer(preamble, char(0xFE));
    answer.append(char(0xAA));
    QByteArray encoded;
    for (const char byte : uid) {
        // Each byte travels as two, and ANDing them restores it: 0x7A becomes 0xFA and 0x7F, and
        // 0xFA & 0x7F is 0x7A.
        encoded.append(char(quint8(byte) | 0xAA));
        encoded.append(char(quint8(byte) | 0x55));
    }
    // Summed over the 12 encoded bytes, not the 6 UID bytes, and then encoded the same way, high
    // byte first.
    const quint16 checksum = sum16(encoded);
    encoded.append(char((checksum >> 8) | 0xAA));
    encoded.append(char((checksum >> 8) | 0x55));
    encoded.append(char((checksum & 0xFF) | 0xAA));
    encoded.append(char((checksum & 0xFF) | 0x55));
    return answer + encoded;
}

QByteArray UsbLineSim::requestFrame(const QByteArray& destination, quint8 commandClass, quint16 pid,
                                    const QByteArray& data, quint8 tn)
{
    QByteArray frame;
    frame.append(char(kStartCode));
    frame.append(char(kSubStartCode));
    // The length counts from the START code to the end of the data. It is one byte, so data can be
    // at most 231 bytes long.
    frame.append(char(24 + data.size()));
    frame.append(destination.left(kUidSize));
    frame.append(kControllerUid);
    frame.append(char(tn));
    frame.append(char(1));  // port id
    frame.append(char(0));  // message count
    frame.append(QByteArray(2, '\0')); // sub-device
    frame.append(char(commandClass));
    frame.append(char(pid >> 8));
    frame.append(char(pid & 0xFF));
    frame.append(char(data.size()));
    frame.append(data);
    // Taken last, since the sum covers everything before it, including the START code, just as
    // wellFormed() checks it.
    const quint16 checksum = sum16(frame);
    frame.append(char(checksum >> 8));
    frame.append(char(checksum & 0xFF));
    return frame;
}

} // namespace KeltoTest
