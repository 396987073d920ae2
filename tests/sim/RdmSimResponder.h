#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

#include <deque>
#include <optional>

namespace KeltoTest {

// E1.20 values the simulated responders use, from the public standard.
namespace E120 {
constexpr quint8 GetCommand = 0x20;
constexpr quint8 SetCommand = 0x30;
constexpr quint8 Ack = 0x00;
constexpr quint8 AckTimer = 0x01;
constexpr quint8 NackReason = 0x02;
constexpr quint8 AckOverflow = 0x03;

constexpr quint16 QueuedMessage = 0x0020;
constexpr quint16 StatusMessages = 0x0030;
constexpr quint16 SupportedParameters = 0x0050;
constexpr quint16 DeviceInfo = 0x0060;
constexpr quint16 DeviceModelDescription = 0x0080;
constexpr quint16 ManufacturerLabel = 0x0081;
constexpr quint16 DeviceLabel = 0x0082;
constexpr quint16 SoftwareVersionLabel = 0x00C0;
constexpr quint16 DmxPersonality = 0x00E0;
constexpr quint16 DmxPersonalityDescription = 0x00E1;
constexpr quint16 DmxStartAddress = 0x00F0;
constexpr quint16 DeviceHours = 0x0400;
constexpr quint16 LampHours = 0x0401;
constexpr quint16 LampStrikes = 0x0402;
constexpr quint16 LampState = 0x0403;
constexpr quint16 LampOnMode = 0x0404;
constexpr quint16 DevicePowerCycles = 0x0405;
constexpr quint16 DisplayInvert = 0x0500;
constexpr quint16 DisplayLevel = 0x0501;
constexpr quint16 PanInvert = 0x0600;
constexpr quint16 TiltInvert = 0x0601;
constexpr quint16 PanTiltSwap = 0x0602;
constexpr quint16 IdentifyDevice = 0x1000;

constexpr quint16 NrUnknownPid = 0x0000;
constexpr quint16 NrFormatError = 0x0001;
constexpr quint16 NrUnsupportedCommandClass = 0x0005;
constexpr quint16 NrDataOutOfRange = 0x0006;
constexpr quint16 NrWriteProtect = 0x0008;
constexpr quint16 NrSubDeviceOutOfRange = 0x0009;
} // namespace E120

struct RdmSimPersonality {
    quint16 footprint;
    QByteArray description;
};

// What the responders of one model share.
struct RdmSimModel {
    quint16 modelId = 0x0101;
    quint16 productCategory = 0x0102; // FIXTURE_MOVING_YOKE
    quint32 softwareVersionId = 0x01020304;
    QByteArray manufacturerLabel = "Sim Lighting";
    QByteArray modelDescription = "Sim Spot 300";
    QByteArray softwareVersionLabel = "1.2.3-sim";
    QVector<RdmSimPersonality> personalities{ { 16, "Standard" }, { 24, "Extended" }, { 8, "Basic" } };
    // Parameters answered but left out of SUPPORTED_PARAMETERS.
    QVector<quint16> unlisted;
};

// One simulated E1.20 responder, written from the public standard and sharing no code with
// the program. It takes a request message as ArtRdm carries it (from the sub-START code, the
// START code left out) and gives the response message the same way. Its parameters are those
// the RDM engine and the RDM list read: DEVICE_INFO, SUPPORTED_PARAMETERS, the labels, the
// personalities, the start address, identify, the lamp, hour and display parameters.
// A parameter can be set to answer its next request with NACK_REASON, with ACK_TIMER (the
// answer then waits as a queued message), or in ACK_OVERFLOW parts. No I/O.
class RdmSimResponder {
public:
    using Personality = RdmSimPersonality;
    using Model = RdmSimModel;

    // The fields of a request message.
    struct Request {
        QByteArray destination;
        QByteArray source;
        quint8 tn = 0;
        quint16 subDevice = 0;
        quint8 commandClass = 0;
        quint16 pid = 0;
        QByteArray data;
    };

    explicit RdmSimResponder(const QByteArray& uid, const Model& model = Model());
    // The simulation's UIDs: manufacturer id 0x7A70, then `number` as the device id.
    static QByteArray numberedUid(quint32 number);
    // The fields of a request message (from the sub-START code); none when it is shorter than
    // its parameter data. Neither its length byte nor its checksum is checked.
    static std::optional<Request> readRequest(const QByteArray& message);

    const QByteArray& uid() const { return ownUid; }

    // The response to a request message, or nothing: a message for another UID, a broadcast,
    // or one whose checksum or length is wrong.
    QByteArray handle(const QByteArray& message);

    // A response message (from the sub-START code) with the given fields, for tests that
    // need replies no responder would send.
    static QByteArray responseMessage(const QByteArray& destination, const QByteArray& source, quint8 tn,
                                      quint8 responseType, quint8 messageCount, quint8 commandClass, quint16 pid,
                                      const QByteArray& data);
    // A request message (from the sub-START code), as a controller on port 1 sends it.
    static QByteArray requestMessage(const QByteArray& destination, const QByteArray& source, quint8 tn,
                                     quint8 commandClass, quint16 pid, const QByteArray& data);

    // The fields of a response message.
    struct Response {
        quint8 tn = 0;
        quint8 responseType = 0;
        quint8 messageCount = 0;
        quint8 commandClass = 0;
        quint16 pid = 0;
        QByteArray data;
    };
    // None when the message is shorter than its parameter data.
    static std::optional<Response> readResponse(const QByteArray& message);

    // The next request for pid is answered with NACK_REASON and this reason.
    void nackNext(quint16 pid, quint16 reason);
    // The next request for pid is answered with ACK_TIMER and this estimate (100 ms units);
    // the real answer (or a NACK with `thenNack` when it is set) waits in the message queue.
    // A queued answer longer than one message is fetched in ACK_OVERFLOW parts, each GET
    // QUEUED_MESSAGE bringing the next.
    void ackTimerNext(quint16 pid, quint16 estimate, int thenNack = -1);
    // The next GET of pid is answered in parts of at most partSize bytes: ACK_OVERFLOW for
    // every part but the last, which is ACKed. Each re-request gets the next part.
    void overflowNext(quint16 pid, int partSize);
    // Adds a GET-only parameter with fixed data (listed in SUPPORTED_PARAMETERS).
    void setParameter(quint16 pid, const QByteArray& data);
    // From now on every SET is answered with NACK_REASON and this reason, and changes nothing.
    void refuseSets(quint16 reason);

    QByteArray label() const { return deviceLabel; }
    quint16 startAddress() const { return dmxStart; }
    quint8 personality() const { return currentPersonality; }
    // A number parameter's value (hours, counts, one-byte settings).
    quint32 number(quint16 pid) const { return numbers.value(pid); }
    bool identifying() const { return identify; }
    // The requests for pid the responder took.
    int requestsFor(quint16 pid) const { return requestCounts.value(pid); }

private:
    struct Answer {
        quint8 type;
        quint16 pid;
        quint8 commandClass;
        QByteArray data;
    };
    enum class Plan { Nack, AckTimer, Overflow };
    struct Scripted {
        Plan plan;
        int value;     // reason, estimate or part size
        int thenNack;  // ACK_TIMER only
    };

    Answer answer(const Request& request);
    Answer answerGet(quint16 pid, const QByteArray& data);
    Answer answerSet(quint16 pid, const QByteArray& data);
    QByteArray deviceInfo() const;
    QByteArray supportedParameters() const;
    QByteArray frame(const QByteArray& requestSource, quint8 tn, const Answer& answer) const;

    const QByteArray ownUid;
    const Model model;
    QByteArray deviceLabel = "Sim responder";
    quint16 dmxStart = 1;
    quint8 currentPersonality = 1;
    bool identify = false;
    std::optional<quint16> setRefusal;
    QMap<quint16, quint32> numbers;      // hours, counts and one-byte settings, by PID
    QMap<quint16, QByteArray> fixed;     // parameters added with setParameter
    QHash<quint16, Scripted> scripted;
    QHash<quint16, QList<QByteArray>> overflowParts; // parts still to send, by PID
    std::deque<Answer> queued;
    QHash<quint16, int> requestCounts;
};

} // namespace KeltoTest
