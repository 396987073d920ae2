#pragma once

namespace KeltoManager::DMX {

// What the DMX generator needs of the USB interfaces: their workers send the output buffer
// (DmxOutputBuffer) every 33 ms between these two calls.
class I_UsbOutputControl {
public:
    virtual ~I_UsbOutputControl() = default;
    // StartDMXOutput on every interface that is open now.
    virtual void startDmxOutputOnOpenInterfaces() = 0;
    // StopDMXOutput on every interface.
    virtual void stopAllDmxOutput() = 0;
};

} // namespace KeltoManager::DMX
