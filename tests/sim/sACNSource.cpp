/*
 * Builds E1.31 data and discovery packets from the inside out and sends them over UDP. Each layer
 * is finished as bytes before the one around it, because a PDU's length field needs the size of
 * its content; rootLayer() wraps the result last. The packet builders read the public fields at
 * the moment of the call and change none of them, while sendData() advances the sequence. Until
 * open() has been called, every send returns false.
 */
#include "sim/sACNSource.h"

#include "sim/E131Layout.h"

#include <QUdpSocket>
#include <QtEndian>

namespace KeltoTest {
namespace {

using namespace E131Layout;

void append8(QByteArray& out, quint8 value) { out.append(char(value)); }

void append16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void append32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Exactly `width` bytes: cut, or padded with NUL bytes.
QByteArray field(const QByteArray& value, int width) { return value.left(width).leftJustified(width, '\0'); }

// One PDU: the high nibble 0x7 (vector, header and data all present) and the PDU's length,
// counted from its own first byte, in the low 12 bits.
QByteArray pdu(const QByteArray& vectorAndContent)
{
    QByteArray out;
    // For 512 levels the DMP content is 521 bytes, so the length is 523 (0x20B) and the field
    // reads 0x720B. The mask keeps a longer length from spilling into the flag bits.
    append16(out, quint16(kPduFlags | ((vectorAndContent.size() + 2) & 0x0FFF)));
    return out + vectorAndContent;
}

QByteArray rootLayer(quint32 vector, const QByteArray& cid, const QByteArray& framingPdu)
{
    QByteArray out;
    // The fields up to the identifier precede the root PDU, so its length leaves them out.
    append16(out, kPreambleSize);
    append16(out, kPostambleSize);
    out += kAcnPacketIdentifier;
    QByteArray root;
    append32(root, vector);
    root += field(cid, kCidBytes);
    root += framingPdu;
    return out + pdu(root);
}

} // namespace

sACNSource::sACNSource(const QByteArray& cid, const QByteArray& name) : cid(cid), name(name) {}

// Defined here, where QUdpSocket is complete: the header only forward-declares it, and unique_ptr
// needs the full type to delete it.
sACNSource::~sACNSource() = default;

QByteArray sACNSource::defaultCid() { return QByteArray::fromHex("5a1e0c3d9f2b4c61a7e8d04b3c2f1e0d"); }

QByteArray sACNSource::dataPacket(quint16 universe, const QByteArray& levels) const
{
    QByteArray dmp;
    append8(dmp, kVectorDmpSetProperty);
    append8(dmp, kDmpAddressAndDataType);
    append16(dmp, kFirstPropertyAddress);
    append16(dmp, kAddressIncrement);
    // The count covers the start code as well as the levels: 512 levels give 513.
    append16(dmp, quint16(1 + levels.size()));
    append8(dmp, startCode);
    dmp += levels;

    QByteArray framing;
    append32(framing, kVectorFramingData);
    framing += field(name, kSourceNameBytes);
    append8(framing, priority);
    append16(framing, 0); // synchronization address: none
    append8(framing, sequence);
    append8(framing, options);
    append16(framing, universe);
    framing += pdu(dmp);

    return rootLayer(kVectorRootData, cid, pdu(framing));
}

QByteArray sACNSource::dataPacket(quint16 universe, int slotCount, quint8 level) const
{
    return dataPacket(universe, QByteArray(slotCount, char(level)));
}

QByteArray sACNSource::discoveryPacket(const QVector<quint16>& universes, quint8 page, quint8 lastPage) const
{
    QByteArray list;
    append32(list, kVectorDiscoveryUniverseList);
    append8(list, page);
    append8(list, lastPage);
    for (const quint16 universe : universes)
        append16(list, universe);

    QByteArray framing;
    append32(framing, kVectorFramingDiscovery);
    framing += field(name, kSourceNameBytes);
    append32(framing, 0); // reserved
    framing += pdu(list);

    return rootLayer(kVectorRootExtended, cid, pdu(framing));
}

QVector<quint16> sACNSource::universes(quint16 first, int count)
{
    QVector<quint16> list;
    // The sum is an int cut to 16 bits, so a list from 65535 with count 2 holds 65535 and 0.
    for (int i = 0; i < count; ++i)
        list.append(quint16(first + i));
    return list;
}

QHostAddress sACNSource::universeGroup(quint16 universe) { return QHostAddress(E131Layout::universeGroup(universe)); }

QHostAddress sACNSource::discoveryGroup() { return QHostAddress(kDiscoveryGroup); }

QNetworkDatagram sACNSource::received(const QByteArray& packet, const QHostAddress& destination, const QHostAddress& sender,
                                      quint16 destinationPort)
{
    QNetworkDatagram datagram(packet);
    datagram.setSender(sender, 49152);
    datagram.setDestination(destination, destinationPort);
    return datagram;
}

bool sACNSource::open(const QHostAddress& bindAddress)
{
    // A second open() replaces the socket and so closes the earlier one. Port 0 lets the system
    // pick a free source port.
    socket = std::make_unique<QUdpSocket>();
    return socket->bind(bindAddress, 0);
}

bool sACNSource::sendData(quint16 universe, const QByteArray& levels, const QHostAddress& unicast)
{
    const QHostAddress destination = unicast.isNull() ? universeGroup(universe) : unicast;
    if (!sendRaw(dataPacket(universe, levels), destination))
        return false;
    // A failed send keeps its number for the next try. The counter is 8 bits wide, so 255 is
    // followed by 0.
    ++sequence;
    return true;
}

bool sACNSource::sendData(quint16 universe, int slotCount, quint8 level, const QHostAddress& unicast)
{
    return sendData(universe, QByteArray(slotCount, char(level)), unicast);
}

bool sACNSource::sendDiscovery(const QVector<quint16>& universes, quint8 page, quint8 lastPage)
{
    return sendRaw(discoveryPacket(universes, page, lastPage), discoveryGroup());
}

bool sACNSource::sendRaw(const QByteArray& packet, const QHostAddress& destination)
{
    // The null check covers sends before open(). A failed write returns -1, which never equals the
    // packet's size.
    return socket && socket->writeDatagram(packet, destination, kPort) == packet.size();
}

} // namespace KeltoTest
