#pragma once

#include "Logging/WarningLimiter.h"
#include "USB/USBRdmQueue.h"

#include <QByteArray>
#include <QVector>

#include <functional>
#include <optional>

namespace KeltoManager::USB {

// One range of UIDs still to be searched, as 48-bit numbers.
struct DiscoveryBranch {
    quint64 lower = 0;
    quint64 upper = 0;
    // Times a range of one UID was asked again without an answer that could be taken.
    int tries = 0;
};

// RDM discovery on one DMX line by binary search: everyone is un-muted, ranges of UIDs are
// asked with DISC_UNIQUE_BRANCH and split while several responders answer at once, and each
// responder that answers alone is muted and reported. Frames go into the worker's queue; the
// worker hands each reply back with the request it answers. No I/O and no timers here.
//
// Collisions are decided by the answer, not trusted to the checksum alone: on the wire a
// collision is the answers on top of each other, and where UIDs differ in few bits that can
// decode, with a valid checksum, to a third UID. So an answer is taken only when it decodes
// to a UID inside the range asked that was not found in this cycle yet. A range of one UID
// that keeps colliding is given up after kMaxTries, and a cycle after kMaxExchanges frames.
class USBDiscovery {
public:
    static constexpr int kMaxTries = 3;
    static constexpr int kMaxExchanges = 20000;

    struct Events {
        // A responder answered its mute: it is on the line.
        std::function<void(const QByteArray& uid)> found;
        // Found in the previous cycle, missed in the last one.
        std::function<void(const QVector<QByteArray>& uids)> lost;
        // The cycle ended; the number of responders ever found on this line.
        std::function<void(int count)> finished;
    };

    // Every step logs, each kind of step at most once a minute by `log`.
    USBDiscovery(USBRdmQueue& queue, Events events, Logging::LimiterScope log);

    // Forgets everything about cycles; the responders ever found are kept.
    void reset();
    // Reports what the last cycle missed, then begins a cycle unless one is running. True
    // when a cycle began.
    bool start();
    // Reports the responders found in the cycle before the last and missed in the last.
    void compare();
    // The reply (possibly empty) to a discovery request taken from the queue.
    void handleReply(const QByteArray& reply, const USBRDMQueueEntry& request);

    bool running() const { return cycleRunning; }
    const QVector<DiscoveryBranch>& branches() const { return stack; }
    // Every responder found on this line, in the order found.
    const QVector<QByteArray>& knownUids() const { return known; }

private:
    void handleMuteReply(const QByteArray& reply, const QByteArray& mutedUid);
    void handleBranchReply(const QByteArray& reply, const USBRDMQueueEntry& request);
    // The UID of an answer that can be taken for the range asked.
    std::optional<QByteArray> takeableAnswer(const QByteArray& reply, const USBRDMQueueEntry& request) const;
    void addDevice(const QByteArray& uid);
    void sendMute(const QByteArray& uid);
    // The top range could not be read: split it, or count a try for a range of one UID.
    void splitOrRetry();
    void processSplit();
    void removeBranch();
    // Asks the top range, or ends the cycle when none is left.
    void checkNextOrFinish();
    void checkSpecificBranch();
    void queueBranch(quint64 lower, quint64 upper, bool front);
    void finish();

    USBRdmQueue& queue;
    const Events events;
    const Logging::LimiterScope log;
    QVector<DiscoveryBranch> stack; // the last element is the top
    bool cycleRunning = false;
    bool fullRangeProbe = false;
    int exchanges = 0;
    QVector<QByteArray> foundThisCycle;
    QVector<QByteArray> foundLastCycle;
    QVector<QByteArray> known;
};

} // namespace KeltoManager::USB
