#pragma once

#include "Network/NetworkPlatform.h"

#if KELTO_LINUX_NETWORK

#include "Network/ReusedDatagram.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>

namespace KeltoManager::Network {

// Reads up to a batch of waiting datagrams with one recvmmsg call into buffers kept from
// batch to batch, with no peeking. The destination address and the interface come from
// IP_PKTINFO, the hop limit from IP_TTL. Linux only.
class DatagramBatch {
public:
    static constexpr int kCapacity = 64;
    // Room for the largest UDP payload, so nothing is ever cut. Slots are 64 KiB apart, so a
    // small datagram only ever brings one page of its slot into memory.
    static constexpr int kSlotBytes = 65536;

    // Reads the descriptor (which it does not own) of a socket bound to localPort, and asks
    // the system for the packet information and hop limit of every datagram.
    DatagramBatch(int descriptor, quint16 localPort);
    ~DatagramBatch();
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    // Reads up to `count` (at most kCapacity) waiting datagrams without blocking: how many
    // were read, 0 when none waited, -1 when the socket failed (errno says why).
    int receive(int count);
    // Datagram i of the last receive, valid until the next receive.
    const QNetworkDatagram& at(int i);

    // What the sender address and the control messages of a received message tell.
    static ReusedDatagram::Header headerOf(const msghdr& message);

private:
    // Room for IP_PKTINFO and IP_TTL, with some to spare for what else the socket reports.
    static constexpr size_t kControlBytes = 128;

    const int descriptor;
    char* payloads = nullptr; // kCapacity payload buffers, mapped on first use
    std::array<mmsghdr, kCapacity> messages {};
    std::array<iovec, kCapacity> vectors {};
    std::array<sockaddr_in, kCapacity> senders {};
    alignas(cmsghdr) std::array<std::array<char, kControlBytes>, kCapacity> controls {};
    ReusedDatagram datagram;
};

} // namespace KeltoManager::Network

#endif
