#pragma once

#include <QtGlobal>

namespace KeltoManager::Zenthra {

// Device types that have a configuration layout, and the type every unlisted code becomes.
// The codes 1, 5 and 127 are kept as they are but have no layout.
enum ZenthraDeviceType : int {
    ZenthraT4 = 3,
    ZenthraT16 = 4,
    ZenthraNova = 6,
    ZenthraD4 = 7,
    ZenthraLite = 8,
    Belcor = 9,
    ZenthraHue6 = 11,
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
