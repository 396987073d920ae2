/*
 * Implements I_NetworkAccess for the running program by passing calls to the static
 * SocketController and InterfaceController. Its own state is the listening clock, created with the
 * single instance and replaced by a fixed final reading when the application object is destroyed.
 */
#include "Network/I_NetworkAccess.h"

#include "Network/InterfaceController.h"
#include "Network/ListeningClock.h"
#include "Network/SocketController.h"

#include <QCoreApplication>

#include <algorithm>

namespace KeltoManager::Network {
namespace {

class SystemNetwork final : public I_NetworkAccess {
public:
    SystemNetwork()
    {
        // The pointer and the final reading are static because a post routine is a plain function
        // with no object to work on.
        listening = new ListeningClock();
        // Its heartbeat goes while the event loop it beats on still exists, as the sockets do.
        qAddPostRoutine(&SystemNetwork::stopListening);
    }

    PacketNotifier* openSocket(quint16 port) override { return SocketController::CreateSocket(port); }
    bool hasSocket(quint16 port) const override
    {
        // An entry stays in the table even when its bind failed, so true means the port was asked
        // for, not that it receives.
        return std::any_of(SocketController::SocketsBegin(), SocketController::SocketsEnd(),
                           [port](const SocketEntry& entry) { return entry.port == port; });
    }
    void sendDatagram(QNetworkDatagram& datagram) override { SocketController::SendDatagram(datagram); }
    void joinMulticastGroup(const QHostAddress& group, quint16 port) override { SocketController::JoinMulticastGroup(group, port); }
    void leaveMulticastGroup(const QHostAddress& group, quint16 port) override { SocketController::LeaveMulticastGroup(group, port); }
    bool isLocalAddress(const QHostAddress& address) const override { return InterfaceController::IsLocalAddress(address); }
    QString interfaceName(int interfaceIndex) const override { return InterfaceController::InterfaceName(interfaceIndex); }
    qint64 listeningMs() const override { return listening ? listening->now() : listenedUntilMs; }

private:
    // Nothing listens once the event loop is gone: the clock stands still from then on.
    static void stopListening()
    {
        // The reading is taken before the clock is deleted; the null pointer then makes
        // listeningMs() return this value.
        listenedUntilMs = listening->now();
        delete listening;
        listening = nullptr;
    }

    static inline ListeningClock* listening = nullptr;
    static inline qint64 listenedUntilMs = 0;
};

} // namespace

I_NetworkAccess& systemNetwork()
{
    // Built on the first call, which also starts the clock; later calls return the same object.
    static SystemNetwork network;
    return network;
}

} // namespace KeltoManager::Network
