#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace KeltoTest {

// A UDP socket on the lab's peer side, as a simulated device or a capture would have it. It is
// bound inside the peer namespace and then used from the test thread like any socket.
class PeerSocket {
public:
    // Bound to the port on the address (any peer address by default), shared with other sockets.
    explicit PeerSocket(quint16 port, const QHostAddress& address = QHostAddress::AnyIPv4);
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;

    bool isBound() const { return bound; }

    // Joins the group on the peer end of the link.
    bool joinGroup(const QHostAddress& group, int link);
    // Sends a datagram; `link` picks the peer device it leaves on (needed for broadcast and
    // multicast), `from` a peer address to send from. Returns the bytes written, -1 on failure.
    qint64 send(const QByteArray& data, const QHostAddress& to, quint16 port, int link = -1, const QHostAddress& from = QHostAddress());

    // Runs the event loop until `count` datagrams are in received(), or the time is up.
    bool waitFor(int count, int timeoutMs = 5000);
    // Runs the event loop for a short while; for checks that nothing arrives.
    void settle(int ms = 300);
    const QList<QNetworkDatagram>& received() const { return datagrams; }
    void clear() { datagrams.clear(); }
    // The lab link a received datagram came in on; -1 when it is not a lab link.
    int linkOf(const QNetworkDatagram& datagram) const { return linkByIndex.value(int(datagram.interfaceIndex()), -1); }

private:
    void readAll();

    QUdpSocket udp;
    bool bound = false;
    QHash<int, int> linkByIndex;
    QList<QNetworkDatagram> datagrams;
};

} // namespace KeltoTest
