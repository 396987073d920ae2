#pragma once

#include "ArtNet/ArtNet.h"
#include "Zenthra/Zenthra.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ZenthraNodeFarm.h"

#include <QHostAddress>
#include <QList>

#include <memory>

namespace KeltoTest {

// The RDM road on real sockets, for lab tests: on the peer side a Zenthra node of type 6
// whose first port carries RDM on universe 5, and the Art-Net node at the same address with
// simulated responders on that port (UIDs numbered from 1); on the app side the Zenthra and
// Art-Net controllers on the system's network, running on their own timers.
class RdmLabRig {
public:
    static inline const QHostAddress kNodeAddress{ QStringLiteral("198.18.0.10") };
    static constexpr quint16 kUniverse = 0x0005;

    ~RdmLabRig();

    // Call from initTestCase, after KELTO_REQUIRE_LAB and InterfaceController::Init. False
    // when a socket could not be bound.
    bool open(int responders);

    static QByteArray uid(int number) { return RdmSimResponder::numberedUid(quint32(number)); }
    // The controller's record of that responder; null until it is found.
    KeltoManager::ArtNet::ArtRdmDevice* responder(int number) const;

    ZenthraNodeFarm farm;
    std::unique_ptr<ArtNetNodeSim> sim;
    // By number, from 1.
    QList<RdmSimResponder*> simulated;
    std::unique_ptr<KeltoManager::Zenthra::Zenthra> zenthra;
    std::unique_ptr<KeltoManager::ArtNet::ArtNet> controller;
};

} // namespace KeltoTest
