#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QVector>

#include <memory>

class QUdpSocket;

namespace KeltoTest {

// A simulated sACN (E1.31) source: builds data and universe-discovery packets from the
// published layout (not with the program's builder) with the chosen CID, name, priority and
// sequence, and sends them from a UDP socket of its own.
// open() binds the socket in the calling thread's network namespace, so call it inside
// NetLab::PeerScope to put the source on the peer side.
class sACNSource {
public:
    explicit sACNSource(const QByteArray& cid = defaultCid(), const QByteArray& name = QByteArrayLiteral("Simulated Source"));
    ~sACNSource();
    sACNSource(const sACNSource&) = delete;
    sACNSource& operator=(const sACNSource&) = delete;

    static QByteArray defaultCid();

    QByteArray cid;
    QByteArray name; // padded or cut to 64 bytes in the packet
    quint8 priority = 100;
    quint8 sequence = 0; // the next data packet's; advances after every data packet sent
    quint8 options = 0;
    quint8 startCode = 0;

    // Packets, without sending.
    QByteArray dataPacket(quint16 universe, const QByteArray& levels) const;
    // `slotCount` levels (short frames too), all at `level`.
    QByteArray dataPacket(quint16 universe, int slotCount, quint8 level) const;
    QByteArray discoveryPacket(const QVector<quint16>& universes, quint8 page = 0, quint8 lastPage = 0) const;
    // `count` universes from `first` on, for discovery lists.
    static QVector<quint16> universes(quint16 first, int count);
    // 239.255.<high byte>.<low byte>, and the discovery group 239.255.250.214.
    static QHostAddress universeGroup(quint16 universe);
    static QHostAddress discoveryGroup();

    // The datagram the program's network layer hands its controllers: from `sender`, to
    // `destination` on port 5568.
    static QNetworkDatagram received(const QByteArray& packet, const QHostAddress& destination,
                                     const QHostAddress& sender = QHostAddress(QStringLiteral("198.18.0.2")),
                                     quint16 destinationPort = 5568);

    bool open(const QHostAddress& bindAddress = QHostAddress(QHostAddress::AnyIPv4));
    // To the universe's multicast group, or to `unicast` when it is given.
    bool sendData(quint16 universe, const QByteArray& levels, const QHostAddress& unicast = QHostAddress());
    bool sendData(quint16 universe, int slotCount, quint8 level, const QHostAddress& unicast = QHostAddress());
    // To the universe discovery group.
    bool sendDiscovery(const QVector<quint16>& universes, quint8 page = 0, quint8 lastPage = 0);
    bool sendRaw(const QByteArray& packet, const QHostAddress& destination);

private:
    std::unique_ptr<QUdpSocket> socket;
};

} // namespace KeltoTest
