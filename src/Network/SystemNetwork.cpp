#include "Network/I_NetworkAccess.h"

#include "Network/InterfaceController.h"
#include "Network/SocketController.h"

#include <algorithm>

namespace KeltoManager::Network {
namespace {

class SystemNetwork final : public I_NetworkAccess {
public:
    PacketNotifier* openSocket(quint16 port) override { return SocketController::CreateSocket(port); }
    bool hasSocket(quint16 port) const override
    {
        return std::any_of(SocketController::SocketsBegin(), SocketController::SocketsEnd(),
                           [port](const SocketEntry& entry) { return entry.port == port; });
    }
    void sendDatagram(QNetworkDatagram& datagram) override { SocketController::SendDatagram(datagram); }
    void joinMulticastGroup(const QHostAddress& group, quint16 port) override { SocketController::JoinMulticastGroup(group, port); }
    void leaveMulticastGroup(const QHostAddress& group, quint16 port) override { SocketController::LeaveMulticastGroup(group, port); }
    bool isLocalAddress(const QHostAddress& address) const override { return InterfaceController::IsLocalAddress(address); }
    QString interfaceName(int interfaceIndex) const override { return InterfaceController::InterfaceName(interfaceIndex); }
};

} // namespace

I_NetworkAccess& systemNetwork()
{
    static SystemNetwork network;
    return network;
}

} // namespace KeltoManager::Network
