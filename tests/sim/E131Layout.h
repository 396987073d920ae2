#pragma once

#include <QByteArray>
#include <QtGlobal>

// ANSI E1.31 as the simulators write and read it, apart from the program's builder, parser
// and offsets: each PDU is its flags-and-length word, its vector and its content.
namespace KeltoTest::E131Layout {

inline constexpr quint16 kPort = 5568;
inline constexpr quint32 kDiscoveryGroup = 0xEFFFFAD6; // 239.255.250.214
inline constexpr quint16 kPreambleSize = 0x0010;
inline constexpr quint16 kPostambleSize = 0x0000;
inline const QByteArray kAcnPacketIdentifier("ASC-E1.17\0\0\0", 12);
// The high nibble of a PDU's first word: vector, header and data all present.
inline constexpr quint16 kPduFlags = 0x7000;
inline constexpr quint32 kVectorRootData = 0x00000004;
inline constexpr quint32 kVectorRootExtended = 0x00000008;
inline constexpr quint32 kVectorFramingData = 0x00000002;
inline constexpr quint32 kVectorFramingDiscovery = 0x00000002;
inline constexpr quint32 kVectorDiscoveryUniverseList = 0x00000001;
inline constexpr quint8 kVectorDmpSetProperty = 0x02;
inline constexpr quint8 kDmpAddressAndDataType = 0xA1;
inline constexpr quint16 kFirstPropertyAddress = 0x0000;
inline constexpr quint16 kAddressIncrement = 0x0001;
// Options of a data packet: bit 6, the source ends its stream of this universe.
inline constexpr quint8 kOptionStreamTerminated = 0x40;
inline constexpr int kCidBytes = 16;
inline constexpr int kSourceNameBytes = 64;
// 239.255.<high byte>.<low byte>
inline constexpr quint32 universeGroup(quint16 universe) { return 0xEFFF0000u | universe; }

} // namespace KeltoTest::E131Layout
