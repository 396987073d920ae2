#pragma once

#include "RDM/RdmConstants.h"

#include <QByteArray>

#include <array>
#include <optional>

// The E1.20 message from its sub-START code on, byte by byte: what both roads carry, inside
// ArtRdm and on the DMX line. No I/O here.
namespace KeltoManager::RDM {

// The controller's own RDM UID, on the Art-Net and the USB road alike: a manufacturer id of
// E1.20's prototype range (0x7FF0-0x7FFF), then a 32-bit device id.
constexpr std::array<quint8, 6> kRdmSourceUid = { 0x7F, 0xF0, 0x4B, 0x4D, 0x00, 0x01 };
QByteArray rdmSourceUid();

struct RdmReply {
    QByteArray sourceUid;
    quint8 transactionNumber = 0;
    quint8 responseType = 0;
    quint8 messageCount = 0;
    quint8 commandClass = 0;
    // The wire's two bytes read low byte first: the parameter id with its bytes swapped.
    quint16 swappedPid = 0;
    QByteArray parameterData;

    bool isGet() const { return commandClass == CommandClass::GetResponse; }
};

// The E1.20 message whose sub-START code lies at `at` in `bytes`: none unless its header and
// the parameter data it announces are there, and, when `checksummed`, the checksum after them
// matches (it counts the START code before `at`).
std::optional<RdmReply> parseRdmMessage(const QByteArray& bytes, int at, bool checksummed);

// The E1.20 message from the sub-START code to the checksum, without the START code (the
// checksum counts it). None when the parameter data is longer than kMaxParameterData.
std::optional<QByteArray> buildRdmMessage(const QByteArray& destinationUid, quint8 commandClass, quint16 pid,
                                          const QByteArray& parameterData, quint8 transactionNumber);

} // namespace KeltoManager::RDM
