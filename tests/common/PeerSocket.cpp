/*
 * Binds a UDP socket while the thread is in the peer namespace, then collects what arrives. The
 * constructor also maps peer interface indices to link numbers for sending and for naming a
 * datagram's link; the map is not refreshed later. Datagrams are collected by a readyRead handler,
 * so they appear only while the event loop runs, as in waitFor and settle.
 */
#include "common/PeerSocket.h"

#include "common/NetLab.h"

#include <QNetworkInterface>
#include <QtTest>

#include <net/if.h>

namespace KeltoTest {

PeerSocket::PeerSocket(quint16 port, const QHostAddress& address)
{
    NetLab::inPeer([&] {
        bound = udp.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        for (int link = 0; link < NetLab::links(); ++link) {
            // Looked up inside the namespace, where the peer devices are visible; 0 means there is
            // no such device.
            const int index = int(::if_nametoindex(NetLab::peerDevice(link).toLocal8Bit().constData()));
            if (index > 0)
                linkByIndex.insert(index, link);
        }
    });
    QObject::connect(&udp, &QUdpSocket::readyRead, &udp, [this] { readAll(); });
}

bool PeerSocket::joinGroup(const QHostAddress& group, int link)
{
    // The interface must be looked up on the peer side, where its device lives.
    return NetLab::inPeer([&] { return udp.joinMulticastGroup(group, QNetworkInterface::interfaceFromName(NetLab::peerDevice(link))); });
}

qint64 PeerSocket::send(const QByteArray& data, const QHostAddress& to, quint16 port, int link, const QHostAddress& from)
{
    QNetworkDatagram datagram(data, to, port);
    if (link >= 0)
        datagram.setInterfaceIndex(uint(linkByIndex.key(link)));
    if (!from.isNull())
        datagram.setSender(from);
    return udp.writeDatagram(datagram);
}

bool PeerSocket::waitFor(int count, int timeoutMs)
{
    // Counts everything since the last clear(), including datagrams that arrived before this call.
    return QTest::qWaitFor([&] { return datagrams.size() >= count; }, timeoutMs);
}

void PeerSocket::settle(int ms) { QTest::qWait(ms); }

void PeerSocket::readAll()
{
    // Drains the whole queue, because one readyRead may stand for several datagrams.
    while (udp.hasPendingDatagrams()) {
        QNetworkDatagram datagram = udp.receiveDatagram();
        if (!datagram.isValid())
            break;
        datagrams.append(datagram);
    }
}

} // namespace KeltoTest
