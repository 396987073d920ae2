#pragma once

#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "common/ArtNetBench.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/RdmSimResponder.h"

namespace KeltoTest {

// A fresh Art-Net controller for one fuzz input: two listed nodes, the first at 198.18.0.20
// (also a Zenthra node of type 6, with a second address 198.18.1.20) listing two responders
// on Port-Address 0x0105, the second at 198.18.0.21.
struct ArtNetRdmFuzzRig : ArtNetBench {
    static constexpr quint16 kPortAddress = 0x0105;
    // Lines a controller may write per minute of its clock: one per line that the warning
    // limiter lets through once a minute, and those written once.
    static constexpr int kLinesPerMinute = 10;

    const QHostAddress node{ QStringLiteral("198.18.0.20") };
    const QHostAddress secondary{ QStringLiteral("198.18.1.20") };
    const QHostAddress other{ QStringLiteral("198.18.0.21") };

    // The node's RDM_Device_Count starts with `countBytes` bytes.
    explicit ArtNetRdmFuzzRig(int countBytes) : ArtNetBench(0)
    {
        FakeZenthraDevice* zenthraNode = zenthra.addNode(node, secondary, 6);
        if (countBytes >= 0)
            zenthraNode->config()->addField(QStringLiteral("RDM_Device_Count"))->setData(QByteArray(countBytes, '\x01'));
        for (const auto& [address, mac] : { std::pair{ node, QByteArray::fromHex("02aa00000001") },
                                            std::pair{ other, QByteArray::fromHex("02aa00000002") } }) {
            ArtNetSimNode listed;
            listed.address = address;
            listed.mac = mac;
            receive(ArtNetNodeSim::pollReply(listed), address);
        }
        receive(ArtNetRdmPorts::todData(1, kPortAddress, { RdmSimResponder::numberedUid(1), RdmSimResponder::numberedUid(2) }).first(), node);
    }

    void receive(const QByteArray& data, const QHostAddress& sender)
    {
        nowMs += 250; // past the repeat filter's window
        controller.art_receive_packet(ArtNetNodeSim::fromNode(data, sender));
    }

    // What must hold whatever arrived: each record on its parent's list exactly when it names
    // that parent, and every list, gather and queue within its bound.
    bool consistent() const
    {
        using namespace KeltoManager::ArtNet;
        for (ArtRdmDevice* record : controller.rdmDevices()) {
            if (record->overflowData.size() > KeltoManager::RDM::OverflowGather::kMaxBytes)
                return false;
            if (record->parentDevice && record->parentDevice->rdmDevices().count(record) != 1)
                return false;
        }
        for (I_ArtNetDevice* device : controller.devices()) {
            for (ArtRdmDevice* record : device->rdmDevices()) {
                if (record->parentDevice != device)
                    return false;
            }
        }
        return controller.rdmDevices().size() <= ArtNet::kMaxResponders
               && controller.devices().size() <= ArtNet::kMaxNodes
               && controller.ackTimers().entries().size() <= KeltoManager::RDM::AckTimerList::kMaxEntries
               && controller.sendQueue().size() <= SendQueue::kMaxWaiting;
    }

    // The most lines the controller may have written since it was made.
    long long linesAllowed() const { return kLinesPerMinute * (1 + nowMs / 60000); }
};

} // namespace KeltoTest
