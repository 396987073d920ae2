#pragma once

#include "RDM/RdmMessage.h"

#include <QByteArray>

#include <optional>

// The frames an RDM controller puts on a DMX line and reads back, byte by byte: requests,
// responses, and the discovery answers. No I/O here.
namespace KeltoManager::USB::RdmFrames {

// A DMX frame's START code; an RDM frame starts with RDM::kStartCode.
constexpr quint8 kDmxStartCode = 0x00;

// UIDs as 48-bit numbers, manufacturer id in the high 16 bits.
constexpr quint64 kLowestUid = 0;
constexpr quint64 kHighestUid = 0xFEFFFFFFFFFFULL; // above it lie the broadcast UIDs
QByteArray broadcastUid();
quint64 uidToNumber(const QByteArray& uid);
QByteArray uidFromNumber(quint64 number);

// A request from START code to checksum; none when the parameter data is longer than one
// message holds (231 bytes).
std::optional<QByteArray> buildRequest(const QByteArray& destination, quint8 commandClass, quint16 pid,
                                       const QByteArray& parameterData, quint8 transactionNumber);

// The response in what a read delivered: from the first START code and sub-START code on
// (a break seen as a 0x00 byte, or noise, may come first). None unless 26 + PDL bytes follow
// and the checksum is right.
std::optional<RDM::RdmReply> parseResponse(const QByteArray& read);

// DISC_UNIQUE_BRANCH parameter data: the lower, then the upper bound, high byte first.
QByteArray encodeBranchBounds(quint64 lower, quint64 upper);
// The bounds of a DISC_UNIQUE_BRANCH request's parameter data; none unless it holds 12 bytes.
std::optional<std::pair<quint64, quint64>> decodeBranchBounds(const QByteArray& parameterData);

// The full answer to DISC_UNIQUE_BRANCH: seven preamble bytes, the separator, 12 encoded UID
// bytes and 4 encoded checksum bytes.
constexpr int kDubAnswerSize = 24;
// The UID in a DISC_UNIQUE_BRANCH answer: up to 8 preamble bytes (0xFE or 0xFF), 0xAA, the
// UID's 12 encoded bytes and a checksum over them that must match. None otherwise.
std::optional<QByteArray> decodeDubAnswer(const QByteArray& read);

} // namespace KeltoManager::USB::RdmFrames
