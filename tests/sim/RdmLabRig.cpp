#include "sim/RdmLabRig.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "Network/I_NetworkAccess.h"
#include "common/NetLab.h"

namespace KeltoTest {

RdmLabRig::~RdmLabRig()
{
    controller.reset();
    if (zenthra)
        qDeleteAll(*zenthra->devices());
}

bool RdmLabRig::open(int responders)
{
    {
        NetLab::PeerScope peer;
        if (!farm.open())
            return false;
    }
    ZenthraSimNode::Options options;
    options.mac = QByteArray::fromHex("801f12ab0006");
    options.typeCode = 6;
    options.layoutKind = 3;
    options.address = kNodeAddress;
    options.link = NetLab::peerDevice(0);
    ZenthraSimNode* nova = farm.addNode(options);
    // Port 1 carries RDM on universe 5; the others do not.
    nova->setField(QStringLiteral("Port_State"), QByteArray::fromHex("0201010101010101"));
    nova->setField(QStringLiteral("Port_Universe"), QByteArray::fromHex("0506070809"));

    sim = std::make_unique<ArtNetNodeSim>();
    if (!sim->isBound())
        return false;
    ArtNetSimNode node;
    node.address = kNodeAddress;
    node.mac = QByteArray::fromHex("02aa00000010");
    sim->addNode(node);
    for (int n = 1; n <= responders; ++n)
        simulated.append(sim->rdm(0).addResponder(kUniverse, uid(n)));

    zenthra = std::make_unique<KeltoManager::Zenthra::Zenthra>(KeltoManager::Network::systemNetwork());
    zenthra->setPollInterval(200);
    // The device scripts give every node its port count; here the rig does.
    QObject::connect(zenthra.get(), &KeltoManager::Zenthra::I_Zenthra::deviceAdded, zenthra.get(),
                     [](KeltoManager::Zenthra::I_ZenthraDevice* device) {
                         device->config()->getField(QStringLiteral("PORT_COUNT"))->setData(8);
                     });
    controller = std::make_unique<KeltoManager::ArtNet::ArtNet>(KeltoManager::Network::systemNetwork(), zenthra.get());
    return true;
}

KeltoManager::ArtNet::ArtRdmDevice* RdmLabRig::responder(int number) const
{
    for (KeltoManager::ArtNet::ArtRdmDevice* record : controller->rdmDevices()) {
        if (record->uid() == uid(number))
            return record;
    }
    return nullptr;
}

} // namespace KeltoTest
