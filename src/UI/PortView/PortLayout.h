#pragma once

namespace KeltoManager::UI {

// How a port view arranges its ports, from the scripts' ports-and-layout value: the port
// count in bits 0 to 6, bit 7 asking for two rows.
struct PortLayout {
    int rows = 0;
    int perRow = 0;

    int count() const { return rows * perRow; }

    // Six ports split: 2 x 3. More than 8: two rows of half (an odd count loses its last port).
    // Otherwise one row (none for 0).
    static PortLayout from(long long portsAndLayout)
    {
        const int count = int(portsAndLayout & 0x7F);
        const bool split = (portsAndLayout & 0x80) != 0;
        if (split && count == 6)
            return { 2, 3 };
        if (count > 8)
            return { 2, count >> 1 };
        return { count > 0 ? 1 : 0, count };
    }
};

} // namespace KeltoManager::UI
