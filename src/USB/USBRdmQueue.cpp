/*
 * Entries are copied in and moved out, with no reference into the deque handed to callers, so they
 * can work on an entry without holding the lock.
 */
#include "USB/USBRdmQueue.h"

namespace KeltoManager::USB {

void USBRdmQueue::append(const USBRDMQueueEntry& entry)
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back(entry);
}

void USBRdmQueue::prepend(const USBRDMQueueEntry& entry)
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_front(entry);
}

std::optional<USBRDMQueueEntry> USBRdmQueue::takeFirst()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (entries.empty())
        return std::nullopt;
    USBRDMQueueEntry first = std::move(entries.front());
    entries.pop_front();
    return first;
}

// False also when the entry was already taken for sending. The id must be 0 or more, since -1
// would match the worker's own entries.
bool USBRdmQueue::cancel(int sendID)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry->sendID == sendID) {
            entries.erase(entry);
            return true;
        }
    }
    return false;
}

// Collects and empties under one lock, so no request added in between is lost unreported.
std::vector<int> USBRdmQueue::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int> ids;
    for (const USBRDMQueueEntry& entry : entries) {
        if (entry.sendID >= 0)
            ids.push_back(entry.sendID);
    }
    entries.clear();
    return ids;
}

int USBRdmQueue::size() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(entries.size());
}

} // namespace KeltoManager::USB
