/*
 * Joins the parts of split answers per parameter and checks a running byte total against the cap.
 * Each removal subtracts the size of the parts it drops, so the total matches what is held.
 */
#include "RDM/OverflowGather.h"

namespace KeltoManager::RDM {

bool OverflowGather::append(quint16 pid, quint8 tn, const QByteArray& part, qint64 nowMs)
{
    auto parts = byPid.find(pid);
    if (parts != byPid.end() && parts->tn != tn) {
        release(pid);
        parts = byPid.end();
    }
    // Checked after an older sequence is dropped, so its bytes do not count. With 65000 bytes
    // held, 536 more fit and 537 do not.
    if (total + part.size() > kMaxBytes) {
        release(pid);
        return false;
    }
    if (parts == byPid.end())
        parts = byPid.insert(pid, Parts{ tn, QByteArray(), nowMs });
    parts->data.append(part);
    parts->lastPartMs = nowMs;
    total += part.size();
    return true;
}

QByteArray OverflowGather::complete(quint16 pid, quint8 tn, const QByteArray& lastPart)
{
    const auto parts = byPid.constFind(pid);
    // Joined before release erases the parts. With no matching sequence, lastPart is the whole
    // answer.
    const QByteArray whole = parts != byPid.constEnd() && parts->tn == tn ? parts->data + lastPart : lastPart;
    release(pid);
    return whole;
}

void OverflowGather::releaseStale(qint64 nowMs)
{
    for (auto parts = byPid.begin(); parts != byPid.end();) {
        if (nowMs - parts->lastPartMs < kStaleMs) {
            ++parts;
            continue;
        }
        total -= parts->data.size();
        parts = byPid.erase(parts);
    }
}

void OverflowGather::release(quint16 pid)
{
    const auto parts = byPid.constFind(pid);
    if (parts == byPid.constEnd())
        return;
    total -= parts->data.size();
    byPid.erase(parts);
}

} // namespace KeltoManager::RDM
