#pragma once

#include <QtGlobal>

namespace KeltoManager::Zenthra {

// Device types as the controller keeps them; every code a node may send that is not listed
// becomes `Unknown`.
enum ZenthraDeviceType : int {
    Code1 = 1,
    ZenthraT4 = 3,
    ZenthraT16 = 4,
    Code5 = 5,
    ZenthraNova = 6,
    ZenthraD4 = 7,
    ZenthraLite = 8,
    Belcor = 9,
    ZenthraHue6 = 11,
    Code127 = 127,
    Unknown = 128,
};

inline constexpr int kNoLayout = -1;

// The type of a reply's device-type byte (read as signed 8 bits): 1 to 9, 11 and 127 stay,
// except that 2 is an older code of 9; everything else is `Unknown`.
int deviceTypeFromCode(qint8 code);

// The layout kind a node of that type reports and is written with; kNoLayout when none.
int layoutKindOf(int deviceType);

// The profile key the device list chooses a node's profile by; null for types without layout.
const char* deviceClassOf(int deviceType);

} // namespace KeltoManager::Zenthra
