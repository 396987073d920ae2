#include "sim/sACNSource.h"

#include "Wire/ByteWriter.h"
#include "sACN/E131Packet.h"

#include <QUdpSocket>

namespace KeltoTest {

namespace E131 = KeltoManager::sACN::E131;
namespace Offset = KeltoManager::sACN::E131::Offset;

sACNSource::sACNSource(const QByteArray& cid, const QByteArray& name) : cid(cid), name(name) {}

sACNSource::~sACNSource() = default;

QByteArray sACNSource::defaultCid() { return QByteArray::fromHex("5a1e0c3d9f2b4c61a7e8d04b3c2f1e0d"); }

QByteArray sACNSource::dataPacket(quint16 universe, const QByteArray& levels) const
{
    E131::DataPacket fields;
    fields.cid = cid;
    fields.sourceName = name;
    fields.priority = priority;
    fields.sequence = sequence;
    fields.options = options;
    fields.universe = universe;
    fields.dmxData = QByteArray(1, char(startCode)) + levels;
    return E131::buildDataPacket(fields);
}

QByteArray sACNSource::dataPacket(quint16 universe, int slotCount, quint8 level) const
{
    return dataPacket(universe, QByteArray(slotCount, char(level)));
}

QByteArray sACNSource::discoveryPacket(const QVector<quint16>& universes, quint8 page, quint8 lastPage) const
{
    QByteArray packet(Offset::kUniverseList + 2 * universes.size(), '\0');
    KeltoManager::Wire::ByteWriter writer(packet);
    const auto flagsAndLength = [&packet](int offset) { return quint16(E131::kFlags | (packet.size() - offset)); };
    writer.u16be(Offset::kPreambleSize, 0x0010);
    writer.bytes(Offset::kPacketIdentifier, E131::packetIdentifier(), E131::packetIdentifier().size());
    writer.u16be(Offset::kRootFlagsAndLength, flagsAndLength(Offset::kRootFlagsAndLength));
    writer.u32be(Offset::kRootVector, E131::kRootVectorExtended);
    writer.bytes(Offset::kCid, cid, E131::kCidSize);
    writer.u16be(Offset::kFramingFlagsAndLength, flagsAndLength(Offset::kFramingFlagsAndLength));
    writer.u32be(Offset::kFramingVector, E131::kFramingVectorDiscovery);
    writer.bytes(Offset::kSourceName, name, E131::kSourceNameSize);
    writer.u16be(Offset::kDiscoveryFlagsAndLength, flagsAndLength(Offset::kDiscoveryFlagsAndLength));
    writer.u32be(Offset::kDiscoveryVector, E131::kDiscoveryVectorUniverseList);
    writer.u8(Offset::kPage, page);
    writer.u8(Offset::kLastPage, lastPage);
    for (int i = 0; i < universes.size(); ++i)
        writer.u16be(Offset::kUniverseList + 2 * i, universes[i]);
    return packet;
}

QVector<quint16> sACNSource::universes(quint16 first, int count)
{
    QVector<quint16> list;
    for (int i = 0; i < count; ++i)
        list.append(quint16(first + i));
    return list;
}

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
    socket = std::make_unique<QUdpSocket>();
    return socket->bind(bindAddress, 0);
}

bool sACNSource::sendData(quint16 universe, const QByteArray& levels, const QHostAddress& unicast)
{
    const QHostAddress destination = unicast.isNull() ? E131::universeGroup(universe) : unicast;
    if (!sendRaw(dataPacket(universe, levels), destination))
        return false;
    ++sequence;
    return true;
}

bool sACNSource::sendData(quint16 universe, int slotCount, quint8 level, const QHostAddress& unicast)
{
    return sendData(universe, QByteArray(slotCount, char(level)), unicast);
}

bool sACNSource::sendDiscovery(const QVector<quint16>& universes, quint8 page, quint8 lastPage)
{
    return sendRaw(discoveryPacket(universes, page, lastPage), E131::discoveryGroup());
}

bool sACNSource::sendRaw(const QByteArray& packet, const QHostAddress& destination)
{
    return socket && socket->writeDatagram(packet, destination, E131::kPort) == packet.size();
}

} // namespace KeltoTest
