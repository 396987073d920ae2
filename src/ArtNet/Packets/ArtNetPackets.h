#pragma once

#include "Config/DynamicConfig.h"
#include "RDM/RdmMessage.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QVector>

#include <optional>

// Every Art-Net datagram the program builds or reads, byte by byte. No network here: the
// controller, its RDM side and the output streams build and parse through these functions.
namespace KeltoManager::ArtNet::Packets {

constexpr quint16 kPort = 6454;
constexpr int kDmxSlotCount = 512;

namespace OpCode {
constexpr quint16 Poll = 0x2000;
constexpr quint16 PollReply = 0x2100;
constexpr quint16 Dmx = 0x5000;
constexpr quint16 TodRequest = 0x8000;
constexpr quint16 TodData = 0x8100;
constexpr quint16 TodControl = 0x8200;
constexpr quint16 Rdm = 0x8300;
} // namespace OpCode

// Sizes of the built datagrams, and the shortest received datagram of each OpCode whose fields
// are read (shorter ones are dropped).
namespace Size {
constexpr int Header = 12;
constexpr int Minimum = 14; // header plus the two bytes the validity check reads
constexpr int Poll = 14;
constexpr int Dmx = 18 + kDmxSlotCount;
constexpr int TodRequest = 56;
constexpr int TodControl = 56;
constexpr int PollReplyMinimum = 207; // through the MAC
constexpr int DmxMinimum = 18;
constexpr int TodDataMinimum = 28;
constexpr int RdmMinimum = 47; // plus the parameter data it announces
} // namespace Size

constexpr int kTodAddressSlots = 32;

// --- Received datagrams ---

// At least the header and two more bytes, the "Art-Net" ID, and bytes 10-13 not all zero.
bool isValidArtNetPacket(const QByteArray& datagram);
// Bytes 8-9, low byte first; 0 for a datagram shorter than the header.
quint16 opCode(const QByteArray& datagram);

// The fields of an ArtPollReply the program keeps, as a plain value.
struct PollReply {
    QHostAddress bodyAddress; // bytes 10-13, the address the node reports for itself
    QByteArray mac;           // 6 bytes
    quint8 style = 0;
    // Every stored key with its type, in the stored order (the body address is "IPAddress").
    Config::DynamicConfig fields;

    bool hasMac() const { return mac.count('\0') != mac.size(); }
};
constexpr quint8 kStyleController = 1;
std::optional<PollReply> parsePollReply(const QByteArray& datagram);

struct Dmx {
    quint8 sequence = 0;
    quint16 portAddress = 0;
    // Always 512 values: Length bytes (at most what the datagram holds) and zeros after them.
    QByteArray levels;
};
std::optional<Dmx> parseDmx(const QByteArray& datagram);

struct TodData {
    quint8 port = 0; // physical port, 1 based
    quint8 net = 0;
    quint8 address = 0;
    quint16 uidTotal = 0; // over all blocks of the port's table
    // The UIDs of this block: its UidCount of them, fewer when the datagram is too short for
    // them; bytes past them (a block padded to full length) are not read.
    QVector<QByteArray> uids;

    // The responders on the port, over all blocks: UidTotal, or what this block carries when
    // the node counts fewer.
    int portResponderCount() const { return qMax(int(uidTotal), uids.size()); }
};
std::optional<TodData> parseTodData(const QByteArray& datagram);

// The E1.20 message inside an ArtRdm.
std::optional<RDM::RdmReply> parseRdm(const QByteArray& datagram);

// --- Built datagrams ---

QByteArray buildPoll();
// Sequence 0, Length 512; levels beyond 512 are cut, missing ones sent as zero.
QByteArray buildDmx(quint16 portAddress, const QByteArray& levels);
// One Net's universes (low bytes, ascending); at most 32 are taken.
QByteArray buildTodRequest(quint8 net, const QVector<quint8>& addresses);
// Ascending universes packed into as few ArtTodRequests as their Nets allow: one Net per
// packet, at most 32 addresses each, in ascending order.
QList<QByteArray> buildTodRequests(const QVector<quint16>& ascendingUniverses);
QByteArray buildTodControlFlush(quint8 net, quint8 address);
// An ArtRdm carrying the E1.20 message RDM::buildRdmMessage builds; none when that does not.
std::optional<QByteArray> buildRdm(quint16 portAddress, const QByteArray& destinationUid, quint8 commandClass,
                                   quint16 pid, const QByteArray& parameterData, quint8 transactionNumber);

} // namespace KeltoManager::ArtNet::Packets
