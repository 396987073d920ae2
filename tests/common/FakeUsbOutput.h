#pragma once

#include "DMX/I_UsbOutputControl.h"

namespace KeltoTest {

// The USB interfaces' DMX output as the generator drives it.
class FakeUsbOutput : public KeltoManager::DMX::I_UsbOutputControl {
public:
    void startDmxOutput() override
    {
        ++starts;
        running = true;
    }
    void stopAllDmxOutput() override
    {
        ++stops;
        running = false;
    }

    int starts = 0;
    int stops = 0;
    bool running = false;
};

} // namespace KeltoTest
