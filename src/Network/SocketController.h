#pragma once

#include "Network/PacketNotifier.h"
#include "Network/SocketEntry.h"

#include <QHostAddress>
#include <QNetworkDatagram>

#include <functional>
#include <vector>

class QUdpSocket;

namespace KeltoManager::Network {

// The one UDP layer under every protocol: one socket per port; every datagram accepted on an
// enabled interface goes to the notifier of its port and to the notifier of every port;
// broadcast and multicast sent once per enabled interface, unicast once. GUI thread only.
class SocketController {
public:
    using Entries = std::vector<SocketEntry>;
    using BindFailureHandler = std::function<void(quint16 port)>;

    // Big enough for a burst of replies from hundreds of nodes.
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
    // Datagrams handled per read notification before the GUI gets its turn again.
    static constexpr int kDatagramsPerRead = 1000;

    // Told, on the calling thread, of each port whose socket could not be bound, so that the
    // user hears of it; an empty handler only logs.
    static void setBindFailureHandler(BindFailureHandler handler);
    // Makes sure a socket exists for the port (shared, address reusable); a second caller shares
    // it; one that cannot be bound is reported to the bind failure handler. Returns the port's notifier, which carries that port's datagrams only.
    static PacketNotifier* CreateSocket(quint16 port);
    // Writes the datagram from the socket of its destination port out of the interfaces
    // SendRoute chooses, each time with that interface's source address for the destination;
    // a unicast destination no enabled interface reaches is not sent (and logged, rate-limited).
    // The datagram's interface index and sender are left at the last send's values.
    static void SendDatagram(QNetworkDatagram& datagram);
    // Joins on every listed interface, enabled or not, and on every interface listed later.
    static void JoinMulticastGroup(const QHostAddress& group, quint16 port);
    static void LeaveMulticastGroup(const QHostAddress& group, quint16 port);
    // Reads what waits on the socket (at most kDatagramsPerRead) and hands it out; runs when
    // the socket is readable.
    static void ReceiveDatagram(QUdpSocket* socket);

    static Entries::const_iterator SocketsBegin();
    static Entries::const_iterator SocketsEnd();

    // Every accepted datagram of every port, for listeners other than the controllers.
    static PacketNotifier& Notifier();
};

} // namespace KeltoManager::Network
