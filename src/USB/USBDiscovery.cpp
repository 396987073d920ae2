/*
 * Searches one line for responders as a chain of replies, not a loop: each answer handed to
 * handleReply() decides the next frame. start() queues the un-mutes and the whole range, and from
 * then on the top of the stack is the range in question. Silence removes it, an unreadable answer
 * splits it, and a readable one leads to a mute. After an answered mute the whole range is probed
 * once, outside the stack, to see whether the remaining ranges need asking. An empty stack or too
 * many frames ends the cycle.
 */
#include "USB/USBDiscovery.h"

#include "Logging/Logging.h"
#include "USB/RdmFrames.h"

#include <QtEndian>

namespace KeltoManager::USB {
namespace {

const char* const kChannel = "USB";

// sendID keeps its default of -1, so USBRdmQueue::clear() drops these entries without returning an
// id for them.
USBRDMQueueEntry discoveryEntry(const QByteArray& uid, quint16 pid, const QByteArray& data, bool expectReply)
{
    USBRDMQueueEntry entry;
    entry.uid = uid;
    entry.commandClass = RDM::CommandClass::Discovery;
    entry.pid = pid;
    entry.data = data;
    entry.expectReply = expectReply;
    entry.isDiscovery = true;
    return entry;
}

} // namespace

USBDiscovery::USBDiscovery(USBRdmQueue& queue, Events events, Logging::LimiterScope log)
    : queue(queue), events(std::move(events)), log(std::move(log))
{
}

// The queue is left alone: a frame already in it may still go out, and handleReply() drops its
// reply while no cycle runs. With both lists empty, the next start() reports nobody lost.
void USBDiscovery::reset()
{
    stack.clear();
    cycleRunning = false;
    fullRangeProbe = false;
    exchanges = 0;
    foundThisCycle.clear();
    foundLastCycle.clear();
}

bool USBDiscovery::start()
{
    compare();
    if (cycleRunning)
        return false;
    // Must follow compare(), which still needs the older list. If A and B were found before and
    // only A in the last cycle, B is reported lost, and A alone becomes the new basis.
    foundLastCycle = foundThisCycle;
    foundThisCycle.clear();
    cycleRunning = true;
    fullRangeProbe = false;
    exchanges = 0;
    stack.clear();
    // Twice: an un-mute has no answer to tell that it arrived.
    for (int i = 0; i < 2; ++i)
        queue.append(discoveryEntry(RdmFrames::broadcastUid(), RDM::Pid::DiscUnMute, QByteArray(), false));
    // The stack must hold the same range as the frame queued next, because an unreadable or empty
    // reply is applied to the top of the stack, not to the bounds in the request.
    stack.append({ RdmFrames::kLowestUid, RdmFrames::kHighestUid, 0 });
    queueBranch(RdmFrames::kLowestUid, RdmFrames::kHighestUid, false);
    return true;
}

void USBDiscovery::compare()
{
    QVector<QByteArray> lost;
    for (const QByteArray& uid : qAsConst(foundLastCycle)) {
        if (!foundThisCycle.contains(uid))
            lost.append(uid);
    }
    if (!lost.isEmpty())
        events.lost(lost);
}

void USBDiscovery::handleReply(const QByteArray& reply, const USBRDMQueueEntry& request)
{
    if (log.allow(QStringLiteral("branch count")))
        KM_DEBUG(kChannel, "RDM BRANCH COUNT {0}", stack.size());
    if (log.allow(QStringLiteral("queue size")))
        KM_DEBUG(kChannel, "RDM Queue size {0}", queue.size());
    // A late reply to a cycle that was reset or has ended.
    if (!cycleRunning)
        return;
    // Reply 20000 is still worked on; the next one ends the cycle unread. Responders found up to
    // then stay in the lists.
    if (++exchanges > kMaxExchanges) {
        if (log.allow(QStringLiteral("stopped")))
            KM_ERROR(kChannel, "Discovery stopped after {0} frames without coming to an end", kMaxExchanges);
        finish();
        return;
    }
    if (request.pid == RDM::Pid::DiscMute)
        handleMuteReply(reply, request.uid);
    else if (request.pid == RDM::Pid::DiscUniqueBranch)
        handleBranchReply(reply, request);
}

void USBDiscovery::handleMuteReply(const QByteArray& reply, const QByteArray& mutedUid)
{
    const std::optional<RDM::RdmReply> response = RdmFrames::parseResponse(reply);
    // The reply's PID is held byte-swapped, so it is swapped back before the comparison. The
    // source must be the muted UID itself, or another responder's answer would confirm it.
    if (response && response->commandClass == RDM::CommandClass::DiscoveryResponse
        && qbswap(response->swappedPid) == RDM::Pid::DiscMute
        && response->sourceUid == mutedUid) {
        addDevice(mutedUid);
        // Marks the next branch reply as the answer to the probe that addDevice() has just queued,
        // so that it is not applied to the top range.
        fullRangeProbe = true;
        return;
    }
    // The UID that answered the branch is not there to mute (a corrupted answer).
    splitOrRetry();
    // Queues the next frame; without it no further reply would come and the cycle would stay
    // running for good.
    checkNextOrFinish();
    if (log.allow(QStringLiteral("ghost")))
        KM_DEBUG(kChannel, "GHOST DEVICE LEL");
}

void USBDiscovery::handleBranchReply(const QByteArray& reply, const USBRDMQueueEntry& request)
{
    // The mark holds for one reply only. Left set, silence from an ordinary range would pass for
    // silence on the whole line and throw away the ranges still to be searched.
    const bool wasFullRangeProbe = fullRangeProbe;
    fullRangeProbe = false;
    if (reply.isEmpty()) {
        if (!stack.isEmpty() && log.allow(QStringLiteral("empty")))
            KM_DEBUG(kChannel, "CheckifEmpty: BRANCH IS EMPTY {0:x} : {1:x}", stack.last().lower, stack.last().upper);
        if (wasFullRangeProbe) {
            // Silence on the whole range: every responder is muted.
            if (log.allow(QStringLiteral("all muted")))
                KM_DEBUG(kChannel, "WAS FULL FALSE NOW BOI");
            stack.clear();
        } else if (!stack.isEmpty()) {
            if (log.allow(QStringLiteral("after empty")))
                KM_DEBUG(kChannel, "AFTER EMPTY: REMOVING BRANCH {0:x} : {1:x}", stack.last().lower, stack.last().upper);
            removeBranch();
        }
        checkNextOrFinish();
        return;
    }
    // An answer only names a candidate; it counts as found once its mute is answered. The stack
    // stays as it is meanwhile, since a failed mute has to split or retry the top range.
    if (const std::optional<QByteArray> uid = takeableAnswer(reply, request)) {
        if (wasFullRangeProbe && log.allow(QStringLiteral("answer to the whole range")))
            KM_DEBUG(kChannel, "WAS FULL AND GOOD CHECKSUM GO");
        if (!wasFullRangeProbe && log.allow(QStringLiteral("good answer")))
            KM_DEBUG(kChannel, "VERIFIED GOOD PACKET");
        sendMute(*uid);
        if (log.allow(QStringLiteral("sent mute")))
            KM_DEBUG(kChannel, "SENT MUTE");
        return;
    }
    if (wasFullRangeProbe) {
        // Someone is still un-muted; the search goes on where it stood.
        if (stack.isEmpty())
            stack.append({ RdmFrames::kLowestUid, RdmFrames::kHighestUid, 0 });
        // The unreadable answer came from the whole range and says nothing about the top one,
        // which is therefore asked unchanged, with no split and no try counted.
        checkSpecificBranch();
        return;
    }
    if (log.allow(QStringLiteral("collision")))
        KM_DEBUG(kChannel, "GOT COLLISION");
    splitOrRetry();
    checkNextOrFinish();
}

std::optional<QByteArray> USBDiscovery::takeableAnswer(const QByteArray& reply, const USBRDMQueueEntry& request) const
{
    // The bounds come from the request and not from the stack, because a probe of the whole range
    // is not the top range.
    const std::optional<std::pair<quint64, quint64>> range = RdmFrames::decodeBranchBounds(request.data);
    const std::optional<QByteArray> uid = RdmFrames::decodeDubAnswer(reply);
    if (!range || !uid)
        return std::nullopt;
    // Only a full-length answer rules out a collision, unless one UID alone can answer.
    if (reply.size() != RdmFrames::kDubAnswerSize && range->first != range->second)
        return std::nullopt;
    // Both bounds are inclusive. For the range 0x10 to 0x1F an answer decoding to 0x20 is refused,
    // as is a UID already found in this cycle, and the caller then treats the reply as a
    // collision.
    const quint64 number = RdmFrames::uidToNumber(*uid);
    if (number < range->first || number > range->second || foundThisCycle.contains(*uid))
        return std::nullopt;
    return uid;
}

void USBDiscovery::sendMute(const QByteArray& uid)
{
    queue.append(discoveryEntry(uid, RDM::Pid::DiscMute, QByteArray(), true));
    if (log.allow(QStringLiteral("sending mute")))
        KM_DEBUG(kChannel, "SENDING MUTE PACKED YES");
}

// Runs once per responder and cycle. events.found is called for known responders too; only the log
// line is kept for a first sighting.
void USBDiscovery::addDevice(const QByteArray& uid)
{
    foundThisCycle.append(uid);
    const bool firstSighting = !known.contains(uid);
    if (firstSighting)
        known.append(uid);
    events.found(uid);
    // The range that answered holds no un-muted responder now; its halves are searched
    // only if the probe of the whole range still gets an answer.
    if (!stack.isEmpty() && stack.last().lower < stack.last().upper)
        processSplit();
    if (firstSighting && log.allow(QStringLiteral("new responder")))
        KM_CRITICAL(kChannel, "ADDUBG DEVUCE");
    // Goes to the front, ahead of requests already waiting. The caller has to set fullRangeProbe
    // before the reply arrives.
    queueBranch(RdmFrames::kLowestUid, RdmFrames::kHighestUid, true);
}

void USBDiscovery::splitOrRetry()
{
    if (stack.isEmpty())
        return;
    DiscoveryBranch& top = stack.last();
    if (top.lower < top.upper) {
        processSplit();
        return;
    }
    // With kMaxTries at 3, two unreadable answers leave the UID on top to be asked again and the
    // third drops it. The warning reads top before removeBranch() makes the reference invalid.
    if (++top.tries >= kMaxTries) {
        if (log.allow(QStringLiteral("gives up")))
            KM_WARN(kChannel, "Discovery gives up on UID {0:012x}: no answer there can be read", top.lower);
        removeBranch();
    }
}

void USBDiscovery::processSplit()
{
    const DiscoveryBranch top = stack.takeLast();
    if (log.allow(QStringLiteral("split")))
        KM_DEBUG(kChannel, "ProcessSplit: SPLITTING BRANCH {0:x} : {1:x}", top.lower, top.upper);
    // Needs lower below upper, or the second half would be inverted. 0x10 to 0x1F gives middle
    // 0x17, so 0x10 to 0x17 and 0x18 to 0x1F are pushed, and the upper half is asked first.
    const quint64 middle = top.lower + (top.upper - top.lower) / 2;
    stack.append({ top.lower, middle, 0 });
    stack.append({ middle + 1, top.upper, 0 });
}

// Callers make sure that the stack is not empty.
void USBDiscovery::removeBranch()
{
    if (log.allow(QStringLiteral("remove")))
        KM_DEBUG(kChannel, "RemoveBranch: REMOVING BRANCH {0:x} : {1:x}", stack.last().lower, stack.last().upper);
    stack.removeLast();
}

void USBDiscovery::checkNextOrFinish()
{
    if (stack.isEmpty())
        finish();
    else
        checkSpecificBranch();
}

void USBDiscovery::checkSpecificBranch()
{
    const DiscoveryBranch& top = stack.last();
    if (log.allow(QStringLiteral("check")))
        KM_DEBUG(kChannel, "CheckSpecificBranch: CHECKING BRANCH {0:x} : {1:x}", top.lower, top.upper);
    // The range stays on the stack while it is asked; its reply decides what becomes of it. Queued
    // at the back, it lets waiting requests go out between two steps.
    queueBranch(top.lower, top.upper, false);
}

void USBDiscovery::queueBranch(quint64 lower, quint64 upper, bool front)
{
    const USBRDMQueueEntry entry = discoveryEntry(RdmFrames::broadcastUid(), RDM::Pid::DiscUniqueBranch,
                                                  RdmFrames::encodeBranchBounds(lower, upper), true);
    if (front)
        queue.prepend(entry);
    else
        queue.append(entry);
}

void USBDiscovery::finish()
{
    // Cleared before events.finished, so that a handler may call start() at once. foundThisCycle
    // is kept for the next compare().
    cycleRunning = false;
    fullRangeProbe = false;
    stack.clear();
    // Every cycle ends so; a new count is news at once.
    if (log.allow(QStringLiteral("finished %1").arg(known.size())))
        KM_CRITICAL(kChannel, "DISCOVERY FINISHED, FOUND {0} DEVICES", known.size());
    // Counts responders from earlier cycles as well: with three ever found and one now gone, it
    // still reports 3.
    events.finished(known.size());
}

} // namespace KeltoManager::USB
