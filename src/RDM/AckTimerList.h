#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QSet>
#include <QVector>

#include <optional>

namespace KeltoManager::RDM {

// A response a responder announced with ACK_TIMER, to be fetched with QUEUED_MESSAGE.
struct AckTimerEntry {
    QHostAddress address; // the node that answered
    quint16 portAddress = 0;
    QByteArray uid;
    quint16 countdown = 0; // 100 ms ticks left
    quint8 tn = 0;         // transaction number of the ACK_TIMER response
};

// The announced responses, oldest first. One entry per responder and transaction number, so
// repeated or spoofed ACK_TIMERs refresh an entry instead of growing the list, and at most
// kMaxEntries in all.
class AckTimerList {
public:
    // As many as the send queue holds: each entry becomes a datagram in it.
    static constexpr int kMaxEntries = 4096;

    // Appends the entry, or replaces the one with the same UID and transaction number. False,
    // with nothing changed, when a new entry finds the list full.
    bool add(const AckTimerEntry& entry);
    // One 100 ms tick: entries count down in order until the first that has already run
    // out; that one is taken off the list and returned, and the entries after it wait.
    std::optional<AckTimerEntry> tick();

    const QVector<AckTimerEntry>& entries() const { return list; }

private:
    static QByteArray keyOf(const AckTimerEntry& entry);

    QVector<AckTimerEntry> list;
    QSet<QByteArray> keys; // UID and transaction number of every entry
};

} // namespace KeltoManager::RDM
