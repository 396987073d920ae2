#include "Network/SocketController.h"

#include "Logging/Logging.h"
#include "Logging/WarningLimiter.h"
#include "Network/DatagramReadLoop.h"
#include "Network/InterfaceController.h"
#include "Network/RouteCache.h"
#include "Network/SendRoute.h"
#include "Network/SocketReader.h"
#include "Network/SystemRoute.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QSet>
#include <QUdpSocket>

#include <algorithm>
#include <functional>
#include <memory>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace KeltoManager::Network {
namespace {

constexpr const char* kChannel = "NETWORK";

struct Membership {
    QHostAddress group;
    quint16 port = 0;
    QSet<int> joinedOn;     // interface indices of listed interfaces already joined
    QSet<int> everJoinedOn; // also those that left the list since: a leave reaches them too
};

// What receiving on one socket needs; at the index of the socket's entry.
struct Channel {
    // The port's datagrams only. Owned here, so that a program ending without its application
    // object going (the main window's close) still frees it with the other process-wide state.
    std::unique_ptr<PacketNotifier> notifier;
    SocketReader* reader = nullptr;     // a child of the socket; null when the bind failed
};

struct SocketState {
    SocketController::Entries entries;
    std::vector<Channel> channels;
    std::vector<Membership> memberships;
    Logging::WarningLimiter warnings;
    RouteCache routes{ systemRouteInterface };
    SocketController::BindFailureHandler bindFailed;
    bool hooked = false;
};

SocketState& state()
{
    static SocketState socketState;
    return socketState;
}

// Without this Linux hands a socket every group any socket of the host joined.
void receiveOnlyOwnGroups(QUdpSocket* socket)
{
#if defined(Q_OS_LINUX) && defined(IP_MULTICAST_ALL)
    const int off = 0;
    if (::setsockopt(int(socket->socketDescriptor()), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof(off)) != 0)
        KM_WARN(kChannel, "Couldn't limit multicast to joined groups on port {0}", socket->localPort());
#else
    Q_UNUSED(socket);
#endif
}

// Runs fn for every bound socket of the port, with the interface of that index as the system
// has it now (Qt joins by the interface's current IPv4 address). An interface that is gone must
// not turn into a join or leave on the default interface.
void withLiveInterface(quint16 port, int interfaceIndex, const std::function<void(QUdpSocket*, const QNetworkInterface&)>& fn)
{
    const QNetworkInterface iface = QNetworkInterface::interfaceFromIndex(interfaceIndex);
    if (!iface.isValid())
        return;
    for (const SocketEntry& entry : state().entries) {
        if (entry.port == port && entry.bound)
            fn(entry.socket, iface);
    }
}

std::vector<Membership>::iterator findMembership(const QHostAddress& group, quint16 port)
{
    std::vector<Membership>& memberships = state().memberships;
    return std::find_if(memberships.begin(), memberships.end(),
                        [&](const Membership& m) { return m.port == port && m.group == group; });
}

void joinOn(Membership& membership, int interfaceIndex)
{
    membership.joinedOn.insert(interfaceIndex);
    membership.everJoinedOn.insert(interfaceIndex);
    withLiveInterface(membership.port, interfaceIndex,
                      [&](QUdpSocket* socket, const QNetworkInterface& iface) { socket->joinMulticastGroup(membership.group, iface); });
}

QSet<int> listedIndices()
{
    QSet<int> listed;
    for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it)
        listed.insert(it->interface.index);
    return listed;
}

// Interfaces listed after a group was joined get the group too.
void joinOnNewInterfaces()
{
    const QSet<int> listed = listedIndices();
    for (Membership& membership : state().memberships) {
        membership.joinedOn &= listed;
        for (int index : qAsConst(listed)) {
            if (membership.joinedOn.contains(index))
                continue;
            joinOn(membership, index);
        }
    }
}

void deleteSockets()
{
    SocketState& s = state();
    for (const SocketEntry& entry : s.entries)
        delete entry.socket;
    s.entries.clear();
    s.channels.clear();
    s.memberships.clear();
    s.hooked = false;
}

int cachedRoute(const QHostAddress& destination) { return state().routes.interfaceFor(destination); }

void hookOnce()
{
    SocketState& s = state();
    if (s.hooked)
        return;
    s.hooked = true;
    QObject::connect(&InterfaceController::Notifier(), &InterfaceNotifier::InterfacesUpdated, &SocketController::Notifier(),
                     &joinOnNewInterfaces);
    QObject::connect(&InterfaceController::Notifier(), &InterfaceNotifier::InterfacesUpdated, &SocketController::Notifier(),
                     [] { state().routes.clear(); });
    // Sockets live until the application object goes, while its event dispatcher still exists.
    qAddPostRoutine(deleteSockets);
}

} // namespace

void SocketController::setBindFailureHandler(BindFailureHandler handler) { state().bindFailed = std::move(handler); }

PacketNotifier* SocketController::CreateSocket(quint16 port)
{
    SocketState& s = state();
    for (size_t i = 0; i < s.entries.size(); ++i) {
        if (s.entries[i].port == port)
            return s.channels[i].notifier.get();
    }
    hookOnce();

    Channel channel;
    channel.notifier = std::make_unique<PacketNotifier>();
    auto* socket = new QUdpSocket();
    const bool bound = socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    if (bound) {
        receiveOnlyOwnGroups(socket);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
        // Linux caps the buffer at net.core.rmem_max without a word; bursts would be lost.
        const int granted = socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
        if (granted < kReceiveBufferBytes)
            KM_WARN(kChannel, "Receive buffer on port {0} is {1} bytes, less than the {2} asked for", port, granted, kReceiveBufferBytes);
        channel.reader = new SocketReader(socket, [socket] { ReceiveDatagram(socket); });
        KM_INFO(kChannel, "Creating Socket on Port: {0}", port);
    } else {
        KM_ERROR(kChannel, "Couldn't bind socket {0}", port);
        if (s.bindFailed)
            s.bindFailed(port);
    }
    s.entries.push_back(SocketEntry{ socket, bound, port });
    s.channels.push_back(std::move(channel));
    return s.channels.back().notifier.get();
}

// Writes the datagram out of its interface with its sender address as the source.
qint64 writeFromSender(QUdpSocket* socket, const QNetworkDatagram& datagram)
{
#ifdef Q_OS_LINUX
    // Qt hands the sender to Linux in the field the kernel ignores on sending, so the kernel
    // would pick the interface's primary address; the source goes in ipi_spec_dst instead.
    bool senderIsIPv4 = false;
    bool destinationIsIPv4 = false;
    const quint32 sender = datagram.senderAddress().toIPv4Address(&senderIsIPv4);
    const quint32 destination = datagram.destinationAddress().toIPv4Address(&destinationIsIPv4);
    const qintptr descriptor = socket->socketDescriptor();
    if (senderIsIPv4 && destinationIsIPv4 && descriptor >= 0) {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(datagram.destinationPort()));
        to.sin_addr.s_addr = htonl(destination);
        const QByteArray payload = datagram.data();
        // sendmsg only reads the payload; a non-const data() would copy it.
        iovec vector { const_cast<char*>(payload.constData()), size_t(payload.size()) };
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr message {};
        message.msg_name = &to;
        message.msg_namelen = sizeof(to);
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        auto* info = reinterpret_cast<in_pktinfo*>(CMSG_DATA(header));
        info->ipi_ifindex = datagram.interfaceIndex();
        info->ipi_spec_dst.s_addr = htonl(sender);
        return ::sendmsg(int(descriptor), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
#endif
    return socket->writeDatagram(datagram);
}

void SocketController::SendDatagram(QNetworkDatagram& datagram)
{
    const quint16 port = quint16(datagram.destinationPort());
    const QHostAddress destination = datagram.destinationAddress();
    const auto socketEntry = std::find_if(state().entries.cbegin(), state().entries.cend(),
                                          [port](const SocketEntry& entry) { return entry.port == port; });
    if (socketEntry == state().entries.cend())
        return;
    const InterfaceController::Entries& listed = InterfaceController::Listed();
    const std::vector<const InterfaceEntry*> outgoing = SendRoute::choose(destination, listed, cachedRoute);
    if (outgoing.empty() && !SendRoute::leavesEveryInterface(destination, listed)) {
        if (state().warnings.allow(QStringLiteral("no route"), port))
            KM_WARN(kChannel, "Not sent to {0}:{1}: no enabled interface reaches it", destination, port);
        return;
    }
    for (const InterfaceEntry* entry : outgoing) {
        datagram.setInterfaceIndex(uint(entry->interface.index));
        datagram.setSender(entry->interface.sourceAddressFor(destination), port);
        if (writeFromSender(socketEntry->socket, datagram) < 0 && state().warnings.allow(entry->interface.name, port))
            KM_WARN(kChannel, "Couldn't send to {0}:{1} on {2}: {3}", destination, port, entry->interface.humanReadableName,
                    socketEntry->socket->errorString());
    }
}

void SocketController::JoinMulticastGroup(const QHostAddress& group, quint16 port)
{
    std::vector<Membership>& memberships = state().memberships;
    auto it = findMembership(group, port);
    if (it == memberships.end())
        it = memberships.insert(memberships.end(), Membership{ group, port, {}, {} });
    it->joinedOn.clear();
    for (auto entry = InterfaceController::InterfacesBegin(); entry != InterfaceController::InterfacesEnd(); ++entry)
        joinOn(*it, entry->interface.index);
}

void SocketController::LeaveMulticastGroup(const QHostAddress& group, quint16 port)
{
    QSet<int> interfaces = listedIndices();
    const auto it = findMembership(group, port);
    if (it != state().memberships.end()) {
        // An unlisted interface (cable out) keeps its membership in the system until left.
        interfaces |= it->everJoinedOn;
        state().memberships.erase(it);
    }
    for (int index : qAsConst(interfaces))
        withLiveInterface(port, index, [&](QUdpSocket* socket, const QNetworkInterface& iface) { socket->leaveMulticastGroup(group, iface); });
}

void SocketController::ReceiveDatagram(QUdpSocket* socket)
{
    const SocketState& s = state();
    const auto entry = std::find_if(s.entries.cbegin(), s.entries.cend(), [socket](const SocketEntry& e) { return e.socket == socket; });
    if (entry == s.entries.cend())
        return;
    // Copied out: a listener may open another socket, which moves the table.
    SocketReader* const reader = s.channels[size_t(entry - s.entries.cbegin())].reader;
    PacketNotifier* const portNotifier = s.channels[size_t(entry - s.entries.cbegin())].notifier.get();
    if (!reader)
        return;
    // In a flood the reader gives up after a turn's worth; the notification comes again on the
    // next pass of the event loop while datagrams are pending, so the GUI gets its turn in between.
    // Only the port's controller gets a datagram; listeners of every port are rare, and a
    // signal nobody is connected to costs next to nothing.
    const ReadStop stop = reader->read(kDatagramsPerRead, [portNotifier](const QNetworkDatagram& datagram) {
        const InterfaceEntry* receivedOn = InterfaceController::FindByIndex(int(datagram.interfaceIndex()));
        if (!receivedOn || !receivedOn->enabled)
            return;
        Q_EMIT portNotifier->ReceivedPacket(datagram);
        Q_EMIT Notifier().ReceivedPacket(datagram);
    });
    if (stop == ReadStop::ReadFailed && state().warnings.allow(QStringLiteral("receive"), socket->localPort()))
        KM_WARN(kChannel, "Couldn't read from the socket on port {0}: {1}", socket->localPort(), reader->errorString());
}

SocketController::Entries::const_iterator SocketController::SocketsBegin() { return state().entries.cbegin(); }

SocketController::Entries::const_iterator SocketController::SocketsEnd() { return state().entries.cend(); }

PacketNotifier& SocketController::Notifier()
{
    static PacketNotifier notifier;
    return notifier;
}

} // namespace KeltoManager::Network
