#pragma once

#include <QtGlobal>

// The E1.20 numbers every RDM road shares: the Art-Net packets, the USB line and the engine
// above them all read them from here.
namespace KeltoManager::RDM {

constexpr quint8 kStartCode = 0xCC;
constexpr quint8 kSubStartCode = 0x01;
constexpr int kUidSize = 6;
// PDL is one byte and the message length (24 + PDL) must fit in one byte as well.
constexpr int kMaxParameterData = 231;

namespace CommandClass {
constexpr quint8 Discovery = 0x10;
constexpr quint8 DiscoveryResponse = 0x11;
constexpr quint8 Get = 0x20;
constexpr quint8 GetResponse = 0x21;
constexpr quint8 Set = 0x30;
constexpr quint8 SetResponse = 0x31;
} // namespace CommandClass

namespace ResponseType {
constexpr quint8 Ack = 0;
constexpr quint8 AckTimer = 1;
constexpr quint8 NackReason = 2;
constexpr quint8 AckOverflow = 3;
} // namespace ResponseType

namespace StatusType {
// The status type asked for when fetching queued messages.
constexpr quint8 Error = 0x04;
} // namespace StatusType

// The parameter ids the program acts on by itself: discovery, fetching announced answers, and
// what the engine and the RDM list ask of every responder.
namespace Pid {

constexpr quint16 DiscUniqueBranch = 0x0001;
constexpr quint16 DiscMute = 0x0002;
constexpr quint16 DiscUnMute = 0x0003;
constexpr quint16 QueuedMessage = 0x0020;
constexpr quint16 SupportedParameters = 0x0050;
constexpr quint16 DeviceInfo = 0x0060;
constexpr quint16 DeviceModelDescription = 0x0080;
constexpr quint16 ManufacturerLabel = 0x0081;
constexpr quint16 DeviceLabel = 0x0082;
constexpr quint16 SoftwareVersionLabel = 0x00C0;
constexpr quint16 DmxPersonality = 0x00E0;
constexpr quint16 DmxPersonalityDescription = 0x00E1;
constexpr quint16 DmxStartAddress = 0x00F0;
constexpr quint16 IdentifyDevice = 0x1000;

} // namespace Pid

} // namespace KeltoManager::RDM
