/*
 * Answers Art-Net RDM datagrams for one node, purely from bytes to bytes. answer picks the path by
 * opcode: a table request is parsed by todRequestOf and turned into todData blocks for each known
 * port it names, while an RDM request goes to the responder with the destination UID and comes
 * back wrapped by artRdm. Two structures hold the state: portList says which UIDs a port lists,
 * and responders owns one responder per UID for all ports. A UID needs both to get an answer.
 */
#include "sim/ArtNetRdmPorts.h"

#include "common/ArtNetHeader.h"

namespace KeltoTest {
namespace {

constexpr int kTodRequestSize = 24; // through AdCount
constexpr int kRdmHeader = 24;      // the RDM message starts here
constexpr int kUidSize = 6;

// ArtTodData and ArtRdm name the RDM standard version after the protocol version.
QByteArray header(quint16 opCode, int size)
{
    QByteArray out = artNetHeader(opCode, size);
    out[12] = 1; // RDM 1.0
    return out;
}

} // namespace

RdmSimResponder* ArtNetRdmPorts::addResponder(quint16 portAddress, const QByteArray& uid, const RdmSimResponder::Model& model)
{
    if (!port(portAddress))
        portList.append(Port{ portAddress, quint8(portList.size() + 1), {} });
    // Looked up again after the append, which may have moved the list's elements; for the same
    // reason a Port pointer must not be kept while ports are added.
    Port* on = port(portAddress);
    if (!on->uids.contains(uid))
        on->uids.append(uid);
    // One responder serves a UID on all ports. Adding a known UID again returns the existing
    // responder and ignores the new model. The map keeps ownership, and unlist does not remove the
    // entry, so the returned pointer outlives unlisting.
    auto& made = responders[uid];
    if (!made)
        made = std::make_shared<RdmSimResponder>(uid, model);
    return made.get();
}

void ArtNetRdmPorts::unlist(quint16 portAddress, const QByteArray& uid)
{
    if (Port* on = port(portAddress))
        on->uids.removeAll(uid);
}

ArtNetRdmPorts::Port* ArtNetRdmPorts::port(quint16 portAddress)
{
    for (Port& each : portList) {
        if (each.portAddress == portAddress)
            return &each;
    }
    return nullptr;
}

QList<QByteArray> ArtNetRdmPorts::answer(const QByteArray& datagram)
{
    switch (artNetOpCode(datagram)) {
    case ArtNetOp::TodRequest:
        return answerTodRequest(datagram);
    case ArtNetOp::Rdm: {
        const QByteArray answer = answerRdm(datagram);
        return answer.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{ answer };
    }
    default:
        return {};
    }
}

QList<QByteArray> ArtNetRdmPorts::answerTodRequest(const QByteArray& datagram)
{
    QList<QByteArray> answers;
    const std::optional<TodRequest> request = todRequestOf(datagram);
    if (!request)
        return answers;
    // Net 0x01 with address 0x23 looks up port 0x0123. Addresses without a port are passed over; a
    // port with an empty table still answers, with one block.
    for (const char address : request->addresses) {
        if (const Port* named = port(quint16((request->net << 8) | quint8(address))))
            answers += todData(named->number, named->portAddress, named->uids, paddedBlocks);
    }
    return answers;
}

QByteArray ArtNetRdmPorts::answerRdm(const QByteArray& datagram)
{
    const quint16 portAddress = portAddressOf(datagram);
    const QByteArray message = rdmMessageOf(datagram);
    const Port* on = port(portAddress);
    // The destination UID sits at bytes 2 to 7 of the message, so 8 bytes are the least that can
    // be looked up.
    if (!on || message.size() < 8)
        return QByteArray();
    const QByteArray destination = message.mid(2, kUidSize);
    const auto target = responders.constFind(destination);
    // A responder may exist but be unlisted, or listed on another port only; neither answers here.
    if (!on->uids.contains(destination) || target == responders.constEnd())
        return QByteArray();
    const QByteArray answer = target.value()->handle(message);
    return answer.isEmpty() ? QByteArray() : artRdm(portAddress, answer);
}

QList<QByteArray> ArtNetRdmPorts::todData(quint8 portNumber, quint16 portAddress, const QVector<QByteArray>& uids,
                                          bool padded)
{
    QList<QByteArray> blocks;
    // Rounds up, with one block at least: 0 UIDs give 1 block, 200 give 1, 201 give 2.
    const int blockCount = qMax(1, int((uids.size() + kUidsPerTodData - 1) / kUidsPerTodData));
    for (int block = 0; block < blockCount; ++block) {
        const QVector<QByteArray> part = uids.mid(block * kUidsPerTodData, kUidsPerTodData);
        // For 201 UIDs the blocks are 1228 and 34 bytes long, or 1228 both when padded.
        QByteArray out = header(ArtNetOp::TodData, 28 + (padded ? kUidsPerTodData : part.size()) * kUidSize);
        out[13] = char(portNumber);
        out[20] = 1; // BindIndex
        out[21] = char(portAddress >> 8);
        out[22] = 0; // TodFull
        out[23] = char(portAddress & 0xFF);
        out[24] = char(uids.size() >> 8); // UidTotal, high byte first
        out[25] = char(uids.size() & 0xFF);
        out[26] = char(block);
        out[27] = char(part.size());
        // Each UID must be 6 bytes long, or the replacement would shift the entries after it.
        for (int i = 0; i < part.size(); ++i)
            out.replace(28 + i * kUidSize, kUidSize, part[i]);
        blocks.append(out);
    }
    return blocks;
}

QByteArray ArtNetRdmPorts::artRdm(quint16 portAddress, const QByteArray& message)
{
    QByteArray out = header(ArtNetOp::Rdm, kRdmHeader);
    out[21] = char(portAddress >> 8);
    out[22] = 0; // ArProcess
    out[23] = char(portAddress & 0xFF);
    return out + message;
}

std::optional<ArtNetRdmPorts::TodRequest> ArtNetRdmPorts::todRequestOf(const QByteArray& datagram)
{
    if (datagram.size() < kTodRequestSize)
        return std::nullopt;
    TodRequest request;
    request.net = quint8(datagram[21]);
    // The count is capped at 32 and mid stops at the end of the data: a count of 40 with 10 bytes
    // behind it gives 10 addresses.
    request.addresses = datagram.mid(kTodRequestSize, qMin(int(quint8(datagram[23])), 32));
    return request;
}

quint16 ArtNetRdmPorts::portAddressOf(const QByteArray& datagram)
{
    // 0 is also a real Port-Address, so a caller that must tell them apart checks the size.
    // answerRdm does so through the message, which is empty for such a datagram.
    if (datagram.size() < kRdmHeader)
        return 0;
    return quint16((quint8(datagram[21]) << 8) | quint8(datagram[23]));
}

QByteArray ArtNetRdmPorts::rdmMessageOf(const QByteArray& datagram) { return datagram.mid(kRdmHeader); }

} // namespace KeltoTest
