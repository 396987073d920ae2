#pragma once

namespace KeltoManager::USB {

// What an opened interface does; the index of the mode box in the USB interface list.
enum USBNodeMode : int {
    RdmAndDmx = 0, // "RDM/DMX"
    RdmOnly = 1,   // "RDM"
    DmxOnly = 2,   // "DMX"
};

inline bool sendsDmx(int mode) { return mode != RdmOnly; }
inline bool speaksRdm(int mode) { return mode != DmxOnly; }

} // namespace KeltoManager::USB
