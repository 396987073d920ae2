#pragma once

#include "Config/DynamicConfig.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QVector>

#include <array>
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
// PDL is one byte and the message length (24 + PDL) must fit in one byte as well.
constexpr int kMaxRdmParameterData = 231;

namespace Rdm {
constexpr quint8 GetCommand = 0x20;
constexpr quint8 SetCommand = 0x30;
constexpr quint8 GetCommandResponse = 0x21;

namespace ResponseType {
constexpr quint8 Ack = 0;
constexpr quint8 AckTimer = 1;
constexpr quint8 NackReason = 2;
constexpr quint8 AckOverflow = 3;
} // namespace ResponseType

constexpr quint16 QueuedMessagePid = 0x0020;
// The status type asked for when fetching queued messages.
constexpr quint8 StatusError = 0x04;
} // namespace Rdm

// The controller's own RDM UID, on the Art-Net and the USB road alike: a manufacturer id of
// E1.20's prototype range (0x7FF0-0x7FFF), then a 32-bit device id.
constexpr std::array<quint8, 6> kRdmSourceUid = { 0x7F, 0xF0, 0x4B, 0x4D, 0x00, 0x01 };
QByteArray rdmSourceUid();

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

struct RdmReply {
    QByteArray sourceUid;
    quint8 transactionNumber = 0;
    quint8 responseType = 0;
    quint8 messageCount = 0;
    quint8 commandClass = 0;
    // The wire's two bytes read low byte first: the parameter id with its bytes swapped.
    quint16 swappedPid = 0;
    QByteArray parameterData;

    bool isGet() const { return commandClass == Rdm::GetCommandResponse; }
};
std::optional<RdmReply> parseRdm(const QByteArray& datagram);
// The E1.20 message whose sub-START code lies at `at` in `bytes`: none unless its header and
// the parameter data it announces are there, and, when `checksummed`, the checksum after them
// matches (it counts the START code before `at`).
std::optional<RdmReply> parseRdmMessage(const QByteArray& bytes, int at, bool checksummed);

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
// The E1.20 message from the sub-START code to the checksum, without the START code (the
// checksum counts it). None when the parameter data is longer than kMaxRdmParameterData.
std::optional<QByteArray> buildRdmMessage(const QByteArray& destinationUid, quint8 commandClass, quint16 pid,
                                          const QByteArray& parameterData, quint8 transactionNumber);
std::optional<QByteArray> buildRdm(quint16 portAddress, const QByteArray& destinationUid, quint8 commandClass,
                                   quint16 pid, const QByteArray& parameterData, quint8 transactionNumber);

} // namespace KeltoManager::ArtNet::Packets
