#pragma once

#include <QHostAddress>
#include <QNetworkDatagram>

namespace KeltoManager::Network {

// The datagram a socket reader hands out for every datagram it reads: one object, refilled
// each time, so that a datagram costs the allocation of its bytes and nothing else in the
// common case. Addresses are made anew only when they differ from the previous datagram's.
// A listener that keeps a copy keeps what it saw: the copy shares nothing that is refilled.
class ReusedDatagram {
public:
    // What the system reports of one received datagram, IPv4 addresses in host order.
    struct Header {
        quint32 sender = 0;
        quint16 senderPort = 0;
        bool hasDestination = false; // false when the system gave no packet information
        quint32 destination = 0;
        int interfaceIndex = 0;
        int hopLimit = -1;
    };

    // Every datagram's destination port: the socket's local port.
    explicit ReusedDatagram(quint16 localPort);

    // The datagram refilled with these bytes and that header; valid until the next call.
    const QNetworkDatagram& fill(const char* bytes, int size, const Header& header);

private:
    QNetworkDatagram datagram;
    const quint16 localPort;
    // The address objects the datagram shares, and the header fields they were made from.
    QHostAddress sender;
    QHostAddress destination;
    bool addressesMade = false;
    Header madeFrom;
};

} // namespace KeltoManager::Network
