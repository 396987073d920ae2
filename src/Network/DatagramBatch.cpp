/*
 * Receives waiting UDP datagrams in batches on Linux and turns the system's message headers into
 * Qt datagrams. A call to receive fills the buffers, and at then builds datagram i from its slot,
 * with headerOf supplying the sender, destination, interface and hop limit. Payloads, sender
 * addresses and control areas share the index i and are overwritten by the next receive.
 */
#include "Network/DatagramBatch.h"

#if KELTO_LINUX_NETWORK

#include <sys/mman.h>

#include <cerrno>
#include <cstring>

namespace KeltoManager::Network {
namespace {

// 64 slots of 65536 bytes: 4194304 bytes, or 4 MiB, of address space.
constexpr size_t kPayloadBytes = size_t(DatagramBatch::kCapacity) * DatagramBatch::kSlotBytes;

} // namespace

DatagramBatch::DatagramBatch(int descriptor, quint16 localPort) : descriptor(descriptor), datagram(localPort)
{
    // The results are not checked: without an option its control message is absent, and headerOf
    // leaves the matching fields at their defaults.
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
    ::setsockopt(descriptor, IPPROTO_IP, IP_RECVTTL, &on, sizeof(on));
}

DatagramBatch::~DatagramBatch()
{
    // Still null when receive was never called. The descriptor stays open, as its owner closes it.
    if (payloads)
        ::munmap(payloads, kPayloadBytes);
}

int DatagramBatch::receive(int count)
{
    if (!payloads) {
        // Mapped, not allocated: only the pages the datagrams reach are ever backed by memory.
        void* mapped = ::mmap(nullptr, kPayloadBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return -1;
        payloads = static_cast<char*>(mapped);
    }
    // Keeps the loop and the system call inside the arrays: 100 becomes 64, and a negative count
    // becomes 0.
    count = qBound(0, count, kCapacity);
    for (int i = 0; i < count; ++i) {
        // The system shortens the lengths to what it wrote: every batch starts over.
        vectors[size_t(i)] = iovec{ payloads + size_t(i) * kSlotBytes, size_t(kSlotBytes) };
        msghdr& header = messages[size_t(i)].msg_hdr;
        header.msg_name = &senders[size_t(i)];
        header.msg_namelen = sizeof(sockaddr_in);
        header.msg_iov = &vectors[size_t(i)];
        header.msg_iovlen = 1;
        header.msg_control = controls[size_t(i)].data();
        header.msg_controllen = kControlBytes;
        header.msg_flags = 0;
    }
    for (;;) {
        const int read = ::recvmmsg(descriptor, messages.data(), uint(count), MSG_DONTWAIT, nullptr);
        if (read >= 0)
            return read;
        // A signal interrupted the call before anything was read, so it is simply repeated.
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

const QNetworkDatagram& DatagramBatch::at(int i)
{
    const mmsghdr& message = messages[size_t(i)];
    // Slot 2, for example, starts 131072 bytes into the mapping. The index is not checked and must
    // be below the count receive returned, or stale data is read.
    return datagram.fill(payloads + size_t(i) * kSlotBytes, int(message.msg_len), headerOf(message.msg_hdr));
}

ReusedDatagram::Header DatagramBatch::headerOf(const msghdr& message)
{
    ReusedDatagram::Header header;
    if (message.msg_name && message.msg_namelen >= sizeof(sockaddr_in)) {
        const auto* from = static_cast<const sockaddr_in*>(message.msg_name);
        if (from->sin_family == AF_INET) {
            // Addresses and ports arrive in network byte order and are kept in host order.
            header.sender = ntohl(from->sin_addr.s_addr);
            header.senderPort = ntohs(from->sin_port);
        }
    }
    // A control area the system had to cut (MSG_CTRUNC) may end inside a message: only what
    // lies wholly inside it is read.
    auto* walked = const_cast<msghdr*>(&message); // CMSG_NXTHDR only reads, but is declared without const
    const char* end = static_cast<const char*>(message.msg_control) + message.msg_controllen;
    for (cmsghdr* control = CMSG_FIRSTHDR(walked); control; control = CMSG_NXTHDR(walked, control)) {
        if (control->cmsg_level != IPPROTO_IP || reinterpret_cast<const char*>(control) + control->cmsg_len > end)
            continue;
        if (control->cmsg_type == IP_PKTINFO && control->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
            in_pktinfo info;
            // Copied out because the data of a control message need not be aligned for the
            // structure.
            memcpy(&info, CMSG_DATA(control), sizeof(info));
            header.hasDestination = true;
            header.destination = ntohl(info.ipi_addr.s_addr);
            header.interfaceIndex = info.ipi_ifindex;
        } else if (control->cmsg_type == IP_TTL && control->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int ttl = 0;
            memcpy(&ttl, CMSG_DATA(control), sizeof(ttl));
            header.hopLimit = ttl;
        }
    }
    return header;
}

} // namespace KeltoManager::Network

#endif
