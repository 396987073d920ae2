#pragma once

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QString>

namespace KeltoManager::Network {

class PacketNotifier;

// What a protocol controller needs of the network layer. Tests hand controllers a fake,
// so no socket is opened and every datagram sent can be inspected.
class I_NetworkAccess {
public:
    // Makes sure a socket exists for the port; the notifier returned carries the datagrams of
    // that port only.
    virtual PacketNotifier* openSocket(quint16 port) = 0;
    // True once a socket was opened for the port (even one whose bind failed): only then
    // does sendDatagram send anything to that port.
    virtual bool hasSocket(quint16 port) const = 0;
    // Broadcast and multicast leave once per enabled interface, unicast once by the interface
    // that reaches the destination (see SendRoute); the interface index and sender are set per send.
    virtual void sendDatagram(QNetworkDatagram& datagram) = 0;
    virtual void joinMulticastGroup(const QHostAddress& group, quint16 port) = 0;
    virtual void leaveMulticastGroup(const QHostAddress& group, quint16 port) = 0;
    // True for an address of any listed interface, enabled or not.
    virtual bool isLocalAddress(const QHostAddress& address) const = 0;
    // Human-readable name of the listed interface with that index; empty when none has it.
    virtual QString interfaceName(int interfaceIndex) const = 0;
    // Milliseconds of a monotonic clock that stands still while datagrams cannot be handled (the
    // event loop is blocked); a device's silence is measured on it (see ListeningClock).
    virtual qint64 listeningMs() const = 0;
    virtual ~I_NetworkAccess() = default;
};

// The process-wide network layer.
I_NetworkAccess& systemNetwork();

} // namespace KeltoManager::Network
