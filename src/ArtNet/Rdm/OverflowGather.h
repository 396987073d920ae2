#pragma once

#include <QByteArray>
#include <QHash>

namespace KeltoManager::ArtNet {

// The ACK_OVERFLOW parts of the answers one responder is sending. Several requests to a
// responder are in flight at once, so parts are kept apart by parameter id, and a sequence is
// told from an abandoned one by its transaction number: every re-request of a sequence
// carries the number of the response it follows.
class OverflowGather {
public:
    // Per responder, so a responder that never ends a sequence cannot take more.
    static constexpr int kMaxBytes = 64 * 1024;

    // Adds a part. Parts of the same parameter from another sequence are dropped first. False
    // when the responder's parts would exceed kMaxBytes: then the parameter's parts are
    // dropped and the sequence must not be continued.
    bool append(quint16 pid, quint8 tn, const QByteArray& part);
    // The whole answer whose last part this is: the parts of the same sequence, then
    // lastPart. Those parts are forgotten.
    QByteArray complete(quint16 pid, quint8 tn, const QByteArray& lastPart);

    // Forgets the parameter's parts: a new request for it starts over.
    void drop(quint16 pid);

    int size() const { return total; }
    bool isEmpty() const { return byPid.isEmpty(); }

private:
    struct Parts {
        quint8 tn = 0;
        QByteArray data;
    };
    QHash<quint16, Parts> byPid;
    int total = 0;
};

} // namespace KeltoManager::ArtNet
