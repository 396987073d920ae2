/*
 * Joins the parts of overflowing answers, one buffer for each parameter id. append and complete
 * compare transaction numbers to keep sequences apart, and total tracks the bytes held over all
 * parameters, so drop must be the way out for stored parts.
 */
#include "ArtNet/Rdm/OverflowGather.h"

namespace KeltoManager::ArtNet {

bool OverflowGather::append(quint16 pid, quint8 tn, const QByteArray& part)
{
    auto parts = byPid.find(pid);
    if (parts != byPid.end() && parts->tn != tn) {
        drop(pid);
        parts = byPid.end();
    }
    if (total + part.size() > kMaxBytes) {
        drop(pid);
        return false;
    }
    if (parts == byPid.end())
        parts = byPid.insert(pid, Parts{ tn, QByteArray() });
    parts->data.append(part);
    total += part.size();
    return true;
}

QByteArray OverflowGather::complete(quint16 pid, quint8 tn, const QByteArray& lastPart)
{
    const auto parts = byPid.constFind(pid);
    if (parts == byPid.constEnd() || parts->tn != tn)
        return lastPart;
    // Joined before drop, which erases the entry that parts points to.
    const QByteArray whole = parts->data + lastPart;
    drop(pid);
    return whole;
}

void OverflowGather::drop(quint16 pid)
{
    const auto parts = byPid.constFind(pid);
    if (parts == byPid.constEnd())
        return;
    total -= parts->data.size();
    byPid.erase(parts);
}

} // namespace KeltoManager::ArtNet
