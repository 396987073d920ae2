/*
 * Refills one datagram object per received packet, rebuilding an address object only when its
 * header fields changed.
 */
#include "Network/ReusedDatagram.h"

namespace KeltoManager::Network {

ReusedDatagram::ReusedDatagram(quint16 localPort) : localPort(localPort) {}

const QNetworkDatagram& ReusedDatagram::fill(const char* bytes, int size, const Header& header)
{
    // New address objects rather than changed ones: copies handed out share the old ones.
    if (!addressesMade || header.sender != madeFrom.sender)
        sender = QHostAddress(header.sender);
    if (!addressesMade || header.hasDestination != madeFrom.hasDestination || header.destination != madeFrom.destination)
        destination = header.hasDestination ? QHostAddress(header.destination) : QHostAddress();
    addressesMade = true;
    madeFrom = header;
    // This constructor copies the bytes, so the caller may reuse its buffer at once.
    datagram.setData(QByteArray(bytes, size));
    datagram.setSender(sender, header.senderPort);
    datagram.setDestination(destination, localPort);
    datagram.setInterfaceIndex(uint(header.interfaceIndex));
    datagram.setHopLimit(header.hopLimit);
    return datagram;
}

} // namespace KeltoManager::Network
