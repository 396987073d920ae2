#pragma once

#include "sim/E131Layout.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUdpSocket>

namespace KeltoTest {

// A simulated sACN (E1.31) receiver: listens on port 5568, joins the multicast groups of the
// universes it is told to, and records every datagram read as a data packet, layer by layer
// from the published layout (not with the program's parser).
// open() and join() act in the calling thread's network namespace, so call them inside
// NetLab::PeerScope to put the receiver on the peer side.
class sACNSink {
public:
    // One received datagram, read as an E1.31 data packet. `fault` names the first field
    // that breaks the layout; it is empty for a sound packet.
    struct Packet {
        QHostAddress sender;
        QHostAddress destination;
        int size = 0;
        QByteArray cid;
        QByteArray sourceName; // all 64 bytes
        quint8 priority = 0;
        quint16 syncAddress = 0;
        quint8 sequence = 0;
        quint8 options = 0;
        quint16 universe = 0;
        quint8 startCode = 0;
        QByteArray levels; // the slots after the start code
        QString fault;

        // The source ends its stream of this universe with this packet.
        bool terminated() const { return options & E131Layout::kOptionStreamTerminated; }
    };

    static Packet read(const QByteArray& datagram);
    static QHostAddress universeGroup(quint16 universe);

    bool open();
    // Joins the universe's group on the named interface (all of them when empty).
    bool join(quint16 universe, const QString& interfaceName = QString());

    const QList<Packet>& packets() const { return received; }
    // The packets for one universe, in order of arrival.
    QList<Packet> packetsFor(quint16 universe) const;
    // Runs the event loop until `count` packets of the universe came, or the time is up.
    bool waitFor(quint16 universe, int count, int timeoutMs = 5000);
    void clear() { received.clear(); }

private:
    void readAll();

    QUdpSocket socket;
    QList<Packet> received;
};

} // namespace KeltoTest
