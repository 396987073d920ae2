#pragma once

#include "sim/RdmSimResponder.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace KeltoTest {

// The DMX line behind a simulated USB DMX/RDM interface, written from the published E1.20
// layouts and sharing no code with the program. It takes one RDM frame the controller sent
// (START code to checksum) and gives what the line carries back as a UART reads it: a GET or
// SET response and a mute response behind the responder's break (a 0x00 byte), the answers
// to DISC_UNIQUE_BRANCH without one. Answers that collide are the bitwise OR of the answers,
// as on the wire. Safe to use from several threads.
class UsbLineSim {
public:
    // A request as it arrived, with its command class and fields.
    using Request = RdmSimResponder::Request;

    void addResponder(const QByteArray& uid);
    void removeResponder(const QByteArray& uid);
    bool hasResponder(const QByteArray& uid) const;
    // Runs `change` on the responder under the line's lock: scripted answers, labels.
    void withResponder(const QByteArray& uid, const std::function<void(RdmSimResponder&)>& change);
    // The responder answers DISC_UNIQUE_BRANCH with this many preamble bytes (0 to 7).
    void setPreamble(const QByteArray& uid, int bytes);
    bool isMuted(const QByteArray& uid) const;
    // The next GET or SET response leaves with its checksum wrong.
    void corruptNextResponse();

    QByteArray answer(const QByteArray& frame);

    // The GET and SET requests that arrived, oldest first.
    QList<Request> requests() const;
    // The same, each with when it arrived, on the line's clock.
    struct TimedRequest {
        qint64 atMs;
        Request request;
    };
    QList<TimedRequest> timedRequests() const;
    // Milliseconds since the line was made.
    qint64 clockMs() const;
    int discoveryRequests() const;
    void clearRecords();

    // A DISC_UNIQUE_BRANCH answer for the UID: preamble, separator, encoded UID and checksum.
    static QByteArray dubAnswer(const QByteArray& uid, int preamble = 7);
    // A whole request frame with the given fields, for tests that feed a line by hand.
    static QByteArray requestFrame(const QByteArray& destination, quint8 commandClass, quint16 pid,
                                   const QByteArray& data, quint8 tn = 0);

private:
    struct Slot {
        std::unique_ptr<RdmSimResponder> responder;
        bool muted = false;
        int preamble = 7;
    };
    QByteArray discovery(const Request& request);

    mutable std::mutex mutex;
    std::map<QByteArray, Slot> slotsByUid;
    QList<TimedRequest> seen;
    const std::chrono::steady_clock::time_point madeAt = std::chrono::steady_clock::now();
    int discoveryCount = 0;
    bool corruptNext = false;
};

} // namespace KeltoTest
