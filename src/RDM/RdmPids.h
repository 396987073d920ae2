#pragma once

#include <QtGlobal>

// The standard parameter ids the RDM engine and the RDM list act on by themselves.
namespace KeltoManager::RDM::Pid {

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

} // namespace KeltoManager::RDM::Pid
