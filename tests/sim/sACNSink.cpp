#include "sim/sACNSink.h"

#include "sim/E131Layout.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QtTest>

namespace KeltoTest {
namespace {

using namespace E131Layout;

// Reads big-endian fields one after another and notes the first that is missing or wrong.
class LayerReader {
public:
    explicit LayerReader(const QByteArray& bytes) : bytes(bytes) {}

    quint32 number(int width, const char* name)
    {
        if (position + width > bytes.size()) {
            fail(QStringLiteral("%1 missing at %2").arg(QLatin1String(name)).arg(position));
            position += width;
            return 0;
        }
        quint32 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | quint8(bytes[position + i]);
        position += width;
        return value;
    }
    QByteArray run(int width, const char* name)
    {
        if (position + width > bytes.size())
            fail(QStringLiteral("%1 missing at %2").arg(QLatin1String(name)).arg(position));
        const QByteArray out = bytes.mid(position, width);
        position += width;
        return out;
    }
    void expect(int width, quint32 expected, const char* name)
    {
        const int at = position;
        const quint32 value = number(width, name);
        if (value != expected)
            fail(QStringLiteral("%1 at %2 is 0x%3, not 0x%4")
                     .arg(QLatin1String(name))
                     .arg(at)
                     .arg(value, 0, 16)
                     .arg(expected, 0, 16));
    }
    // A PDU's flags and length: the length counts from the PDU's first byte to the end.
    void expectPdu(const char* name) { expect(2, quint32(kPduFlags | ((bytes.size() - position) & 0x0FFF)), name); }
    QByteArray rest() const { return bytes.mid(position); }
    void fail(const QString& fault)
    {
        if (firstFault.isEmpty())
            firstFault = fault;
    }
    QString fault() const { return firstFault; }

private:
    const QByteArray& bytes;
    int position = 0;
    QString firstFault;
};

} // namespace

sACNSink::Packet sACNSink::read(const QByteArray& datagram)
{
    Packet packet;
    packet.size = datagram.size();
    LayerReader in(datagram);
    in.expect(2, kPreambleSize, "preamble size");
    in.expect(2, kPostambleSize, "post-amble size");
    if (in.run(kAcnPacketIdentifier.size(), "packet identifier") != kAcnPacketIdentifier)
        in.fail(QStringLiteral("not an ACN packet identifier"));
    in.expectPdu("root flags and length");
    in.expect(4, kVectorRootData, "root vector");
    packet.cid = in.run(kCidBytes, "CID");

    in.expectPdu("framing flags and length");
    in.expect(4, kVectorFramingData, "framing vector");
    packet.sourceName = in.run(kSourceNameBytes, "source name");
    packet.priority = quint8(in.number(1, "priority"));
    packet.syncAddress = quint16(in.number(2, "synchronization address"));
    packet.sequence = quint8(in.number(1, "sequence number"));
    packet.options = quint8(in.number(1, "options"));
    packet.universe = quint16(in.number(2, "universe"));

    in.expectPdu("DMP flags and length");
    in.expect(1, kVectorDmpSetProperty, "DMP vector");
    in.expect(1, kDmpAddressAndDataType, "address and data type");
    in.expect(2, kFirstPropertyAddress, "first property address");
    in.expect(2, kAddressIncrement, "address increment");
    const quint32 count = in.number(2, "property value count");
    packet.startCode = quint8(in.number(1, "start code"));
    packet.levels = in.rest();
    if (count != quint32(packet.levels.size() + 1))
        in.fail(QStringLiteral("property value count %1 for %2 slots").arg(count).arg(packet.levels.size()));
    packet.fault = in.fault();
    return packet;
}

QHostAddress sACNSink::universeGroup(quint16 universe) { return QHostAddress(E131Layout::universeGroup(universe)); }

bool sACNSink::open()
{
    if (!socket.bind(QHostAddress::AnyIPv4, E131Layout::kPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return false;
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] { readAll(); });
    return true;
}

bool sACNSink::join(quint16 universe, const QString& interfaceName)
{
    if (interfaceName.isEmpty())
        return socket.joinMulticastGroup(universeGroup(universe));
    return socket.joinMulticastGroup(universeGroup(universe), QNetworkInterface::interfaceFromName(interfaceName));
}

QList<sACNSink::Packet> sACNSink::packetsFor(quint16 universe) const
{
    QList<Packet> matching;
    for (const Packet& packet : received)
        if (packet.universe == universe)
            matching.append(packet);
    return matching;
}

bool sACNSink::waitFor(quint16 universe, int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return packetsFor(universe).size() >= count; }, timeoutMs);
}

void sACNSink::readAll()
{
    while (socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket.receiveDatagram();
        if (!datagram.isValid())
            break;
        Packet packet = read(datagram.data());
        packet.sender = datagram.senderAddress();
        packet.destination = datagram.destinationAddress();
        received.append(packet);
    }
}

} // namespace KeltoTest
