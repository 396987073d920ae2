/*
 * Keeps announced responses in arrival order, beside a set of their keys that tells quickly
 * whether an entry is already waiting; list and set must change together.
 */
#include "RDM/AckTimerList.h"

namespace KeltoManager::RDM {

QByteArray AckTimerList::keyOf(const AckTimerEntry& entry) { return entry.uid + char(entry.tn); }

bool AckTimerList::add(const AckTimerEntry& entry)
{
    const QByteArray key = keyOf(entry);
    if (!keys.contains(key)) {
        if (list.size() >= kMaxEntries)
            return false;
        keys.insert(key);
        list.append(entry);
        return true;
    }
    for (AckTimerEntry& known : list) {
        if (known.tn == entry.tn && known.uid == entry.uid) {
            // Replaced in place: the entry takes the new countdown but keeps its position.
            known = entry;
            break;
        }
    }
    return true;
}

std::optional<AckTimerEntry> AckTimerList::tick()
{
    for (int i = 0; i < list.size(); ++i) {
        // A countdown of 2 takes two ticks to reach zero, and the third can return the entry.
        if (list[i].countdown > 0) {
            --list[i].countdown;
            continue;
        }
        const AckTimerEntry due = list.takeAt(i);
        keys.remove(keyOf(due));
        return due;
    }
    return std::nullopt;
}

} // namespace KeltoManager::RDM
