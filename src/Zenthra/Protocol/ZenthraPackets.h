#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QtGlobal>

#include <optional>

namespace KeltoManager::Zenthra {

inline constexpr quint16 kZenthraPort = 6554;
// Opened and joined so the nodes' event traffic has a home; nothing received there is used.
inline constexpr quint16 kZenthraEventPort = 5668;
inline const QHostAddress kZenthraEventGroup{ QStringLiteral("239.255.0.0") };

enum ZenthraOpcode : quint16 {
    Poll = 0x3000,
    PollReply = 0x3010,
    SetConfig = 0x3001,
    Command = 0x4001,
};

inline constexpr quint16 kProtocolVersion = 4;
inline constexpr int kHeaderSize = 28;
inline constexpr int kSetConfigBodySize = 512;

// What the controller reads of a poll reply's header.
struct ZenthraReplyHeader {
    quint16 protocolVersion;
    QByteArray mac;
    qint8 deviceTypeCode;
};

// The datagrams the PC sends, byte for byte.
QByteArray buildPoll();
QByteArray buildIdentify(const QByteArray& mac);
// The body is the first 512 bytes of `block`, zero-padded.
QByteArray buildSetConfig(const QByteArray& mac, int deviceType, const QByteArray& block);
QByteArray buildCommand(const QByteArray& mac, int deviceType, quint16 first, quint16 second);

// The header of an acceptable poll reply: either magic, version 4 or more, opcode 0x3010,
// and at least the whole header. Anything else gives nothing.
std::optional<ZenthraReplyHeader> parseReplyHeader(const QByteArray& datagram);

// Where the configuration block starts: replies sent to a 239.255.x.x group carry 16 more
// header bytes.
int configBlockStart(const QHostAddress& destination);

} // namespace KeltoManager::Zenthra
