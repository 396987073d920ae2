#pragma once

namespace KeltoManager::DMX {

// What the DMX generator needs of the USB interfaces: their workers send the output buffer
// (DmxOutputBuffer) every 33 ms between these two calls.
class I_UsbOutputControl {
public:
    virtual ~I_UsbOutputControl() = default;
    // StartDMXOutput on every interface that is open now, and on each one that opens until
    // the output is stopped.
    virtual void startDmxOutput() = 0;
    // StopDMXOutput on every interface; one that opens later stays silent.
    virtual void stopAllDmxOutput() = 0;
};

} // namespace KeltoManager::DMX
