#pragma once

#include "ArtNet/ArtNet.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakeZenthra.h"
#include "sim/ArtNetNodeSim.h"

#include <QByteArray>
#include <QHostAddress>

namespace KeltoTest {

// An Art-Net controller on the fake network, beside a fake Zenthra controller, its clock set
// by hand. Datagrams arrive through the network's notifier, as from the socket layer.
struct ArtNetBench {
    FakeNetworkAccess network;
    FakeZenthra zenthra;
    qint64 nowMs;
    KeltoManager::ArtNet::ArtNet controller{ network, &zenthra };

    explicit ArtNetBench(qint64 startMs = 100000) : nowMs(startMs)
    {
        controller.setClock([this] { return nowMs; });
    }

    // A datagram from a node at `sender`, to the Art-Net port unless another is given.
    void deliver(const QByteArray& data, const QHostAddress& sender, quint16 destinationPort = 6454)
    {
        Q_EMIT network.notifier.ReceivedPacket(ArtNetNodeSim::fromNode(data, sender, destinationPort));
    }
    // The same after the repeat filter's window of the datagram before.
    void deliverLater(const QByteArray& data, const QHostAddress& sender)
    {
        nowMs += 250;
        deliver(data, sender);
    }
};

} // namespace KeltoTest
