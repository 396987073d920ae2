#include "sim/FloodSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace KeltoTest {
namespace {

constexpr unsigned kMaxBatch = 1024; // what one sendmmsg call takes (UIO_MAXIOV)
constexpr quint64 kMaxSegments = 64;  // what one segmented send may carry
constexpr quint64 kMaxUdpPayload = 65507;

struct SegmentControl {
    alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(quint16))];
};

sockaddr_in socketAddress(quint32 address, quint16 port)
{
    sockaddr_in out {};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(address);
    out.sin_port = htons(port);
    return out;
}

} // namespace

FloodSender::FloodSender(quint64 ratePerPort) : rate(ratePerPort) {}

FloodSender::~FloodSender()
{
    if (fd >= 0)
        ::close(fd);
}

bool FloodSender::open(const QHostAddress& from, QString* error)
{
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    const sockaddr_in local = socketAddress(from.isNull() ? INADDR_ANY : from.toIPv4Address(), 0);
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Segmented sends need a kernel that knows them (Linux 4.18 on); 0 leaves them off by default.
    const int noSegmentSize = 0;
    segmentation = ::setsockopt(fd, SOL_UDP, UDP_SEGMENT, &noSegmentSize, sizeof noSegmentSize) == 0;
    return true;
}

void FloodSender::addPort(quint16 port, std::unique_ptr<FloodPackets> packets)
{
    ports.push_back(Port{ port, std::move(packets), FloodPace(rate) });
}

void FloodSender::run(const QHostAddress& to, qint64 durationMs, const std::function<bool()>& stopRequested)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const quint32 destination = to.toIPv4Address();
    const qint64 durationNs = durationMs * 1000000;
    for (qint64 tick = 1;; ++tick) {
        qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        const bool last = (durationNs > 0 && ns >= durationNs) || stopRequested();
        if (durationNs > 0)
            ns = qMin(ns, durationNs);
        for (Port& port : ports)
            sendBatch(port, destination, port.pace.dueAt(ns));
        elapsed = ns / 1000000;
        if (last)
            return;
        // After a stall the next tick is the next whole millisecond, not a run of missed ones.
        tick = qMax(tick, ns / 1000000 + 1);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(tick));
    }
}

void FloodSender::sendBatch(Port& port, quint32 destination, quint64 count)
{
    if (count == 0)
        return;
    // Datagrams of one size leave up to 64 at a time as one segmented send (UDP GSO): the
    // receiving kernel splits them again, so the program still reads one datagram each, and
    // the sender's routing and syscall cost is paid once per 64.
    const int size = port.packets->uniformSize();
    const quint64 perMessage = segmentation && size > 0 ? qBound<quint64>(1, kMaxUdpPayload / quint64(size), kMaxSegments) : 1;
    const quint64 messageCount = (count + perMessage - 1) / perMessage;

    sockaddr_in to = socketAddress(destination, port.number);
    std::vector<QByteArray> buffers(messageCount);
    std::vector<quint64> segments(messageCount);
    std::vector<iovec> parts(messageCount);
    std::vector<mmsghdr> messages(messageCount);
    std::vector<SegmentControl> controls(perMessage > 1 ? messageCount : 0);
    for (quint64 m = 0; m < messageCount; ++m) {
        segments[m] = qMin(perMessage, count - m * perMessage);
        for (quint64 k = 0; k < segments[m]; ++k)
            buffers[m] += port.packets->next();
        parts[m].iov_base = buffers[m].data();
        parts[m].iov_len = size_t(buffers[m].size());
        messages[m] = mmsghdr {};
        msghdr& header = messages[m].msg_hdr;
        header.msg_name = &to;
        header.msg_namelen = sizeof to;
        header.msg_iov = &parts[m];
        header.msg_iovlen = 1;
        if (segments[m] > 1) {
            header.msg_control = controls[m].bytes;
            header.msg_controllen = sizeof controls[m].bytes;
            cmsghdr* control = CMSG_FIRSTHDR(&header);
            control->cmsg_level = SOL_UDP;
            control->cmsg_type = UDP_SEGMENT;
            control->cmsg_len = CMSG_LEN(sizeof(quint16));
            const quint16 segmentSize = quint16(size);
            std::memcpy(CMSG_DATA(control), &segmentSize, sizeof segmentSize);
        }
    }
    quint64 done = 0;
    while (done < messageCount) {
        const int result = ::sendmmsg(fd, &messages[done], unsigned(qMin<quint64>(messageCount - done, kMaxBatch)), 0);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            // The first of the rest was refused: count it and go on with the next.
            port.failed += segments[done];
            ++done;
            continue;
        }
        for (int m = 0; m < result; ++m)
            port.sent += segments[done + quint64(m)];
        done += quint64(result);
    }
}

QVector<FloodSender::PortFigures> FloodSender::figures() const
{
    QVector<PortFigures> out;
    for (const Port& port : ports)
        out.append({ port.number, port.sent, port.failed, port.pace.missed() });
    return out;
}

} // namespace KeltoTest
