#pragma once

#include <QByteArray>
#include <QHash>

namespace KeltoManager::RDM {

// The ACK_OVERFLOW parts of the answers one responder is sending. Several requests to a
// responder are in flight at once, so parts are kept apart by parameter id, and a sequence is
// told from an abandoned one by its transaction number: every re-request of a sequence
// carries the number of the response it follows. A parameter's parts go as soon as its
// sequence ends in any way, so abandoned ones do not count against the cap.
class OverflowGather {
public:
    // Per responder, so a responder that never ends a sequence cannot take more.
    static constexpr int kMaxBytes = 64 * 1024;
    // A sequence with no further part for this long has been abandoned.
    static constexpr qint64 kStaleMs = 2000;

    // Adds a part that came at nowMs. Parts of the same parameter from another sequence are
    // dropped first. False when the responder's parts would exceed kMaxBytes: then the
    // parameter's parts are dropped and the sequence must not be continued.
    bool append(quint16 pid, quint8 tn, const QByteArray& part, qint64 nowMs);
    // The whole answer whose last part this is: the parts of the same sequence, then
    // lastPart. The parameter's parts are forgotten, those of an older sequence too.
    QByteArray complete(quint16 pid, quint8 tn, const QByteArray& lastPart);
    // Forgets the parameter's parts: its sequence ended without an answer (a NACK).
    void release(quint16 pid);
    // Drops the parts of sequences whose last part came kStaleMs or more before nowMs.
    void releaseStale(qint64 nowMs);

    int size() const { return total; }
    bool isEmpty() const { return byPid.isEmpty(); }

private:
    struct Parts {
        quint8 tn = 0;
        QByteArray data;
        qint64 lastPartMs = 0;
    };

    QHash<quint16, Parts> byPid;
    int total = 0;
};

} // namespace KeltoManager::RDM
