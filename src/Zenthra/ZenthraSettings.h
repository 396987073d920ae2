#pragma once

#include <QtGlobal>

namespace KeltoManager::Zenthra {

// The "config_ok" check values. A node takes a set-config only when its block opens with the
// value of its layout: 32 bits for every layout but the new-generation one (kind 3), which
// uses 16 bits. They are the nodes' own constants: change them here, and only here, to match
// the firmware.
inline constexpr quint32 configCheckValue32 = 0x5A4B4F4Bu;
inline constexpr quint16 configCheckValue16 = 0x4F4Bu;

} // namespace KeltoManager::Zenthra
