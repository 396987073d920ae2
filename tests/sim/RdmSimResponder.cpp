#include "sim/RdmSimResponder.h"

namespace KeltoTest {
namespace {

// Offsets in a message that starts at the sub-START code.
constexpr quint8 kStartCode = 0xCC;
constexpr quint8 kSubStartCode = 0x01;
constexpr int kLength = 1;
constexpr int kDestination = 2;
constexpr int kSource = 8;
constexpr int kTransaction = 14;
constexpr int kResponseType = 15;
constexpr int kMessageCount = 16;
constexpr int kSubDevice = 17;
constexpr int kCommandClass = 19;
constexpr int kPid = 20;
constexpr int kPdl = 22;
constexpr int kData = 23;
constexpr int kUidSize = 6;
constexpr int kMaxPdl = 231;

quint16 be16(const QByteArray& bytes, int offset) { return quint16((quint8(bytes[offset]) << 8) | quint8(bytes[offset + 1])); }

QByteArray bytes16(quint16 value)
{
    QByteArray out(2, '\0');
    out[0] = char(value >> 8);
    out[1] = char(value & 0xFF);
    return out;
}

QByteArray bytes32(quint32 value) { return bytes16(quint16(value >> 16)) + bytes16(quint16(value & 0xFFFF)); }

quint32 valueOf(const QByteArray& data)
{
    quint32 value = 0;
    for (const char byte : data)
        value = (value << 8) | quint8(byte);
    return value;
}

quint16 checksum(const QByteArray& message, int length)
{
    quint32 sum = kStartCode;
    for (int i = 0; i < length; ++i)
        sum += quint8(message[i]);
    return quint16(sum);
}

// The settable numeric parameters: their size, their largest value and where they start.
struct NumberParameter {
    quint16 pid;
    int size;
    quint32 maximum;
    quint32 initial;
};
constexpr NumberParameter kNumbers[] = {
    { E120::DeviceHours, 4, 0xFFFFFFFF, 1234 },   { E120::LampHours, 4, 0xFFFFFFFF, 567 },
    { E120::LampStrikes, 4, 0xFFFFFFFF, 89 },     { E120::DevicePowerCycles, 4, 0xFFFFFFFF, 42 },
    { E120::LampState, 1, 0xFF, 0x01 },           { E120::LampOnMode, 1, 0xFF, 0x01 },
    { E120::DisplayInvert, 1, 2, 0 },             { E120::DisplayLevel, 1, 0xFF, 200 },
    { E120::PanInvert, 1, 1, 0 },                 { E120::TiltInvert, 1, 1, 0 },
    { E120::PanTiltSwap, 1, 1, 0 },
};

const NumberParameter* numberParameter(quint16 pid)
{
    for (const NumberParameter& number : kNumbers) {
        if (number.pid == pid)
            return &number;
    }
    return nullptr;
}

} // namespace

RdmSimResponder::RdmSimResponder(const QByteArray& uid, const Model& model) : ownUid(uid), model(model)
{
    for (const NumberParameter& number : kNumbers)
        numbers.insert(number.pid, number.initial);
}

QByteArray RdmSimResponder::numberedUid(quint32 number) { return bytes16(0x7A70) + bytes32(number); }

void RdmSimResponder::nackNext(quint16 pid, quint16 reason) { scripted.insert(pid, { Plan::Nack, reason, -1 }); }

void RdmSimResponder::ackTimerNext(quint16 pid, quint16 estimate, int thenNack)
{
    scripted.insert(pid, { Plan::AckTimer, estimate, thenNack });
}

void RdmSimResponder::overflowNext(quint16 pid, int partSize) { scripted.insert(pid, { Plan::Overflow, partSize, -1 }); }

void RdmSimResponder::setParameter(quint16 pid, const QByteArray& data) { fixed.insert(pid, data); }

void RdmSimResponder::refuseSets(quint16 reason) { setRefusal = reason; }

std::optional<RdmSimResponder::Request> RdmSimResponder::readRequest(const QByteArray& message)
{
    if (message.size() < kData || message.size() < kData + quint8(message[kPdl]))
        return std::nullopt;
    Request request;
    request.destination = message.mid(kDestination, kUidSize);
    request.source = message.mid(kSource, kUidSize);
    request.tn = quint8(message[kTransaction]);
    request.subDevice = be16(message, kSubDevice);
    request.commandClass = quint8(message[kCommandClass]);
    request.pid = be16(message, kPid);
    request.data = message.mid(kData, quint8(message[kPdl]));
    return request;
}

QByteArray RdmSimResponder::handle(const QByteArray& message)
{
    const std::optional<Request> request = readRequest(message);
    if (!request || quint8(message[0]) != kSubStartCode)
        return QByteArray();
    const int end = kData + request->data.size();
    if (message.size() < end + 2 || quint8(message[kLength]) != end + 1)
        return QByteArray();
    if (be16(message, end) != checksum(message, end) || request->destination != ownUid)
        return QByteArray();

    ++requestCounts[request->pid];
    if (request->subDevice != 0)
        return frame(request->source, request->tn, { E120::NackReason, request->pid, quint8(request->commandClass + 1),
                                                     bytes16(E120::NrSubDeviceOutOfRange) });
    return frame(request->source, request->tn, answer(*request));
}

RdmSimResponder::Answer RdmSimResponder::answer(const Request& request)
{
    const quint8 responseClass = quint8(request.commandClass + 1);
    const bool isGet = request.commandClass == E120::GetCommand;
    if (!isGet && request.commandClass != E120::SetCommand)
        return { E120::NackReason, request.pid, responseClass, bytes16(E120::NrUnsupportedCommandClass) };

    if (isGet && request.pid == E120::QueuedMessage) {
        if (queued.empty())
            return { E120::Ack, E120::StatusMessages, responseClass, QByteArray() };
        // A queued answer longer than one message leaves in parts, one per fetch.
        Answer& next = queued.front();
        if (next.type == E120::Ack && next.data.size() > kMaxPdl) {
            const Answer part{ E120::AckOverflow, next.pid, next.commandClass, next.data.left(kMaxPdl) };
            next.data.remove(0, kMaxPdl);
            return part;
        }
        const Answer last = next;
        queued.pop_front();
        return last;
    }

    int partSize = kMaxPdl;
    const auto script = scripted.constFind(request.pid);
    if (script != scripted.constEnd()) {
        const Scripted plan = script.value();
        scripted.erase(script);
        switch (plan.plan) {
        case Plan::Nack:
            return { E120::NackReason, request.pid, responseClass, bytes16(quint16(plan.value)) };
        case Plan::AckTimer: {
            Answer later = plan.thenNack >= 0
                ? Answer{ E120::NackReason, request.pid, responseClass, bytes16(quint16(plan.thenNack)) }
                : (isGet ? answerGet(request.pid, request.data) : answerSet(request.pid, request.data));
            queued.push_back(later);
            return { E120::AckTimer, request.pid, responseClass, bytes16(quint16(plan.value)) };
        }
        case Plan::Overflow:
            partSize = qMax(1, plan.value);
            overflowParts.remove(request.pid);
            break;
        }
    }
    if (!isGet && setRefusal)
        return { E120::NackReason, request.pid, responseClass, bytes16(*setRefusal) };
    if (!isGet)
        return answerSet(request.pid, request.data);

    // A re-request of an answer sent in parts gets the next part.
    auto parts = overflowParts.find(request.pid);
    if (parts == overflowParts.end()) {
        Answer whole = answerGet(request.pid, request.data);
        if (whole.type != E120::Ack || whole.data.size() <= partSize)
            return whole;
        QList<QByteArray> split;
        for (int at = 0; at < whole.data.size(); at += partSize)
            split.append(whole.data.mid(at, partSize));
        parts = overflowParts.insert(request.pid, split);
    }
    const QByteArray part = parts->takeFirst();
    if (parts->isEmpty()) {
        overflowParts.erase(parts);
        return { E120::Ack, request.pid, responseClass, part };
    }
    return { E120::AckOverflow, request.pid, responseClass, part };
}

RdmSimResponder::Answer RdmSimResponder::answerGet(quint16 pid, const QByteArray& data)
{
    const quint8 responseClass = E120::GetCommand + 1;
    auto ack = [&](const QByteArray& payload) { return Answer{ E120::Ack, pid, responseClass, payload }; };
    auto nack = [&](quint16 reason) { return Answer{ E120::NackReason, pid, responseClass, bytes16(reason) }; };
    const bool needsData = pid == E120::DmxPersonalityDescription;
    if (!needsData && !data.isEmpty())
        return nack(E120::NrFormatError);

    if (const NumberParameter* number = numberParameter(pid)) {
        const quint32 value = numbers.value(pid);
        return ack(number->size == 4 ? bytes32(value) : QByteArray(1, char(value)));
    }
    if (fixed.contains(pid))
        return ack(fixed.value(pid));
    switch (pid) {
    case E120::SupportedParameters:
        return ack(supportedParameters());
    case E120::DeviceInfo:
        return ack(deviceInfo());
    case E120::DeviceModelDescription:
        return ack(model.modelDescription);
    case E120::ManufacturerLabel:
        return ack(model.manufacturerLabel);
    case E120::DeviceLabel:
        return ack(deviceLabel);
    case E120::SoftwareVersionLabel:
        return ack(model.softwareVersionLabel);
    case E120::DmxPersonality:
        return ack(QByteArray(1, char(currentPersonality)) + char(model.personalities.size()));
    case E120::DmxPersonalityDescription: {
        if (data.size() != 1)
            return nack(E120::NrFormatError);
        const int number = quint8(data[0]);
        if (number < 1 || number > model.personalities.size())
            return nack(E120::NrDataOutOfRange);
        const Personality& personality = model.personalities[number - 1];
        return ack(QByteArray(1, char(number)) + bytes16(personality.footprint) + personality.description.left(32));
    }
    case E120::DmxStartAddress:
        return ack(bytes16(dmxStart));
    case E120::IdentifyDevice:
        return ack(QByteArray(1, char(identify ? 1 : 0)));
    default:
        return nack(E120::NrUnknownPid);
    }
}

RdmSimResponder::Answer RdmSimResponder::answerSet(quint16 pid, const QByteArray& data)
{
    const quint8 responseClass = E120::SetCommand + 1;
    const Answer done{ E120::Ack, pid, responseClass, QByteArray() };
    auto nack = [&](quint16 reason) { return Answer{ E120::NackReason, pid, responseClass, bytes16(reason) }; };

    if (const NumberParameter* number = numberParameter(pid)) {
        if (data.size() != number->size)
            return nack(E120::NrFormatError);
        if (valueOf(data) > number->maximum)
            return nack(E120::NrDataOutOfRange);
        numbers.insert(pid, valueOf(data));
        return done;
    }
    switch (pid) {
    case E120::DeviceLabel:
        if (data.size() > 32)
            return nack(E120::NrFormatError);
        deviceLabel = data;
        return done;
    case E120::DmxStartAddress: {
        if (data.size() != 2)
            return nack(E120::NrFormatError);
        const quint16 address = be16(data, 0);
        if (address < 1 || address > 512)
            return nack(E120::NrDataOutOfRange);
        dmxStart = address;
        return done;
    }
    case E120::DmxPersonality:
        if (data.size() != 1)
            return nack(E120::NrFormatError);
        if (quint8(data[0]) < 1 || quint8(data[0]) > model.personalities.size())
            return nack(E120::NrDataOutOfRange);
        currentPersonality = quint8(data[0]);
        return done;
    case E120::IdentifyDevice:
        if (data.size() != 1)
            return nack(E120::NrFormatError);
        if (quint8(data[0]) > 1)
            return nack(E120::NrDataOutOfRange);
        identify = data[0] != 0;
        return done;
    case E120::SupportedParameters:
    case E120::DeviceInfo:
    case E120::DeviceModelDescription:
    case E120::ManufacturerLabel:
    case E120::SoftwareVersionLabel:
    case E120::DmxPersonalityDescription:
        return nack(E120::NrUnsupportedCommandClass);
    default:
        return nack(fixed.contains(pid) ? E120::NrUnsupportedCommandClass : E120::NrUnknownPid);
    }
}

QByteArray RdmSimResponder::deviceInfo() const
{
    const Personality& personality = model.personalities.value(currentPersonality - 1);
    QByteArray info;
    info += bytes16(0x0100); // RDM protocol version 1.0
    info += bytes16(model.modelId);
    info += bytes16(model.productCategory);
    info += bytes32(model.softwareVersionId);
    info += bytes16(personality.footprint);
    info += char(currentPersonality);
    info += char(model.personalities.size());
    info += bytes16(dmxStart);
    info += bytes16(0); // sub-devices
    info += char(0);    // sensors
    return info;
}

QByteArray RdmSimResponder::supportedParameters() const
{
    // Every parameter but the two every responder has.
    QList<quint16> pids{ E120::QueuedMessage,       E120::DeviceModelDescription, E120::ManufacturerLabel,
                         E120::DeviceLabel,         E120::SoftwareVersionLabel,   E120::DmxPersonality,
                         E120::DmxPersonalityDescription, E120::DmxStartAddress,  E120::IdentifyDevice };
    for (const NumberParameter& number : kNumbers)
        pids.append(number.pid);
    pids.append(fixed.keys());
    QByteArray list;
    for (const quint16 pid : qAsConst(pids)) {
        if (!model.unlisted.contains(pid))
            list += bytes16(pid);
    }
    return list;
}

QByteArray RdmSimResponder::frame(const QByteArray& requestSource, quint8 tn, const Answer& answer) const
{
    return responseMessage(requestSource, ownUid, tn, answer.type, quint8(qMin<size_t>(queued.size(), 0xFF)),
                           answer.commandClass, answer.pid, answer.data.left(kMaxPdl));
}

QByteArray RdmSimResponder::responseMessage(const QByteArray& destination, const QByteArray& source, quint8 tn,
                                            quint8 responseType, quint8 messageCount, quint8 commandClass, quint16 pid,
                                            const QByteArray& data)
{
    QByteArray message(kData + data.size() + 2, '\0');
    message[0] = char(kSubStartCode);
    message[kLength] = char(kData + 1 + data.size());
    message.replace(kDestination, kUidSize, destination.left(kUidSize));
    message.replace(kSource, kUidSize, source.left(kUidSize));
    message[kTransaction] = char(tn);
    message[kResponseType] = char(responseType);
    message[kMessageCount] = char(messageCount);
    message[kCommandClass] = char(commandClass);
    message.replace(kPid, 2, bytes16(pid));
    message[kPdl] = char(data.size());
    message.replace(kData, data.size(), data);
    message.replace(kData + data.size(), 2, bytes16(checksum(message, kData + data.size())));
    return message;
}

QByteArray RdmSimResponder::requestMessage(const QByteArray& destination, const QByteArray& source, quint8 tn,
                                           quint8 commandClass, quint16 pid, const QByteArray& data)
{
    // Byte 15 is the port id in a request, the response type in a response.
    constexpr quint8 kPortId = 1;
    return responseMessage(destination, source, tn, kPortId, 0, commandClass, pid, data);
}

std::optional<RdmSimResponder::Response> RdmSimResponder::readResponse(const QByteArray& message)
{
    const std::optional<Request> fields = readRequest(message);
    if (!fields)
        return std::nullopt;
    return Response{ fields->tn,           quint8(message[kResponseType]), quint8(message[kMessageCount]),
                     fields->commandClass, fields->pid,                    fields->data };
}

} // namespace KeltoTest
