#pragma once

#include "ArtNet/Device/I_ArtNetDevice.h"
#include "ArtNet/Packets/ArtNetPackets.h"

namespace KeltoManager::ArtNet {

// An Art-Net node found by ArtPoll (kind 0).
class ArtNetDevice final : public I_ArtNetDevice {
    Q_OBJECT
public:
    explicit ArtNetDevice(I_ArtNet* controller);

    // Stores the reply's fields (keeping any others the record holds) and takes `address` as
    // the node's address.
    void updateFromPollReply(const Packets::PollReply& reply, const QHostAddress& address);
    // A reply came: the online timer starts over. True when the node had been reported offline.
    bool refresh();
    bool isOnline() const { return !reportedOffline; }

public Q_SLOTS:
    // The second tick without a reply reports the node offline, once.
    void deviceOnlineTimerTimeout() override;

private:
    bool reportedOffline = false;
};

} // namespace KeltoManager::ArtNet
