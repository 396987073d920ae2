#pragma once

#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakeZenthra.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/RdmSimResponder.h"

#include <QSet>

namespace KeltoTest {

// A fresh Art-Net controller for one fuzz input: one listed node at 198.18.0.20 (also a
// Zenthra node of type 6, with a second address 198.18.1.20) that lists two responders on
// Port-Address 0x0105.
struct ArtNetRdmFuzzRig {
    static constexpr quint16 kPortAddress = 0x0105;

    FakeNetworkAccess network;
    FakeZenthra zenthra;
    KeltoManager::ArtNet::ArtNet controller{ network, &zenthra };
    qint64 nowMs = 0;
    const QHostAddress node{ QStringLiteral("198.18.0.20") };
    const QHostAddress secondary{ QStringLiteral("198.18.1.20") };


    // The node's RDM_Device_Count starts with `countBytes` bytes.
    explicit ArtNetRdmFuzzRig(int countBytes)
    {
        controller.setClock([this] { return nowMs; });
        FakeZenthraDevice* zenthraNode = zenthra.addNode(node, secondary, 6);
        if (countBytes >= 0)
            zenthraNode->config()->addField(QStringLiteral("RDM_Device_Count"))->setData(QByteArray(countBytes, '\x01'));
        ArtNetSimNode listed;
        listed.address = node;
        listed.mac = QByteArray::fromHex("02aa00000001");
        receive(ArtNetNodeSim::pollReply(listed), node);
        receive(ArtNetRdmPorts::todData(1, kPortAddress, { RdmSimResponder::numberedUid(1), RdmSimResponder::numberedUid(2) }).first(), node);
    }

    void receive(const QByteArray& data, const QHostAddress& sender)
    {
        nowMs += 250; // past the repeat filter's window
        controller.art_receive_packet(ArtNetNodeSim::fromNode(data, sender));
    }

    // What must hold whatever arrived: one record per UID, each on its parent's list exactly
    // when it names that parent, and bounded gathering.
    bool consistent() const
    {
        QSet<QByteArray> uids;
        for (KeltoManager::ArtNet::ArtRdmDevice* record : controller.rdmDevices()) {
            if (record->uid().size() != 6 || uids.contains(record->uid()))
                return false;
            uids.insert(record->uid());
            if (record->overflowData.size() > KeltoManager::ArtNet::OverflowGather::kMaxBytes)
                return false;
            if (record->parentDevice && record->parentDevice->rdmDevices().count(record) != 1)
                return false;
        }
        for (KeltoManager::ArtNet::I_ArtNetDevice* device : controller.devices()) {
            for (KeltoManager::ArtNet::ArtRdmDevice* record : device->rdmDevices()) {
                if (record->parentDevice != device)
                    return false;
            }
        }
        return controller.ackTimers().entries().size() <= 256 * controller.rdmDevices().size();
    }
};

} // namespace KeltoTest
