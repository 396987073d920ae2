#pragma once

#include <QByteArray>

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace KeltoManager::USB {

// One request waiting to go out on the line.
struct USBRDMQueueEntry {
    QByteArray uid; // destination
    quint8 commandClass = 0;
    quint16 pid = 0;
    QByteArray data;
    quint8 tn = 0;
    // Read a reply after sending.
    bool expectReply = true;
    // The reply goes to discovery.
    bool isDiscovery = false;
    // -1 for what the worker sends on its own (discovery, follow-ups, re-requests).
    int sendID = -1;
};

// The worker's send queue, first in first out. The GUI thread adds the RDM engine's requests
// and cancels them while the worker thread takes them, so every operation holds the lock.
class USBRdmQueue {
public:
    void append(const USBRDMQueueEntry& entry);
    void prepend(const USBRDMQueueEntry& entry);
    std::optional<USBRDMQueueEntry> takeFirst();
    // Removes the first entry with that send id; false when none has it.
    bool cancel(int sendID);
    // Empties the queue and returns the send ids (0 or more) of what it held.
    std::vector<int> clear();
    int size() const;

private:
    mutable std::mutex mutex;
    std::deque<USBRDMQueueEntry> entries;
};

} // namespace KeltoManager::USB
