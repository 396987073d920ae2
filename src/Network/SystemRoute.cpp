/*
 * Finds the interface the system would use to reach an IPv4 address, with 0 standing for no
 * answer. On Linux it sends the kernel a netlink route request and picks the output interface out
 * of the reply; elsewhere it connects a UDP socket and looks up which interface owns the resulting
 * source address. Both ways block the caller for a short, bounded wait.
 */
#include "Network/SystemRoute.h"

#include "Network/NetworkPlatform.h"

#if KELTO_LINUX_NETWORK
#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#else
#include <QNetworkInterface>
#include <QUdpSocket>
#endif

namespace KeltoManager::Network {

#if KELTO_LINUX_NETWORK

namespace {

// The output interface of an RTM_NEWROUTE answer; 0 for anything else (an error answer).
int outputInterfaceOf(const char* reply, ssize_t length)
{
    for (auto* header = reinterpret_cast<const nlmsghdr*>(reply); NLMSG_OK(header, length); header = NLMSG_NEXT(header, length)) {
        if (header->nlmsg_type != RTM_NEWROUTE)
            return 0;
        // The attributes follow the fixed rtmsg part. RTA_NEXT lowers attributesLength at each
        // step, and RTA_OK ends the loop once no complete attribute is left.
        const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
        int attributesLength = int(RTM_PAYLOAD(header));
        for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, attributesLength); attribute = RTA_NEXT(attribute, attributesLength)) {
            if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) >= sizeof(int)) {
                int index = 0;
                // Copied rather than read through a cast pointer, after the check that the payload
                // holds a whole int.
                std::memcpy(&index, RTA_DATA(attribute), sizeof(index));
                return index;
            }
        }
    }
    return 0;
}

} // namespace

// What "ip route get" asks: one RTM_GETROUTE request to the kernel over netlink.
int systemRouteInterface(const QHostAddress& destination)
{
    bool isIPv4 = false;
    const quint32 address = destination.toIPv4Address(&isIPv4);
    if (!isIPv4)
        return 0;
    const int descriptor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (descriptor < 0)
        return 0;
    // 200000 microseconds, so recv gives up after 200 ms and the result stays 0.
    const timeval patience{ 0, 200000 };
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));

    // The kernel reads this as one continuous message, so the order of the members matters. The
    // empty braces zero the fields not set below.
    struct {
        nlmsghdr header;
        rtmsg route;
        alignas(NLMSG_ALIGNTO) char destination[RTA_SPACE(sizeof(quint32))];
    } request {};
    // With a 16-byte header, a 12-byte rtmsg and an 8-byte attribute this gives 28 + 8 = 36 bytes.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_LENGTH(sizeof(quint32));
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_INET;
    // All 32 bits count: the route to this one host is asked for, not one to a subnet.
    request.route.rtm_dst_len = 32;
    auto* attribute = reinterpret_cast<rtattr*>(request.destination);
    attribute->rta_type = RTA_DST;
    attribute->rta_len = RTA_LENGTH(sizeof(quint32));
    // toIPv4Address gives host byte order, while the attribute carries network byte order.
    const quint32 networkOrder = htonl(address);
    std::memcpy(RTA_DATA(attribute), &networkOrder, sizeof(networkOrder));

    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    int index = 0;
    if (::sendto(descriptor, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) >= 0) {
        alignas(nlmsghdr) char reply[8192];
        const ssize_t length = ::recv(descriptor, reply, sizeof(reply), 0);
        if (length > 0)
            index = outputInterfaceOf(reply, length);
    }
    ::close(descriptor);
    return index;
}

#else

// Elsewhere: the source address the system picks for the destination names the interface.
int systemRouteInterface(const QHostAddress& destination)
{
    if (destination.protocol() != QAbstractSocket::IPv4Protocol)
        return 0;
    QUdpSocket probe;
    // Connecting a UDP socket sends no datagram; it makes the system choose a route and with it
    // the local address.
    probe.connectToHost(destination, 9);
    if (!probe.waitForConnected(200))
        return 0;
    const QHostAddress source = probe.localAddress();
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : all) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip() == source)
                return iface.index();
        }
    }
    return 0;
}

#endif

} // namespace KeltoManager::Network
