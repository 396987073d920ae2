#pragma once

#include "RDM/OverflowGather.h"
#include "Config/DynamicConfig.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>

#include <bitset>
#include <memory>

namespace KeltoManager::ArtNet {

class I_ArtNetDevice;

// One RDM responder, found behind an Art-Net node or a USB interface. Records live for the
// whole run; the controller owns them and everything else holds raw pointers to them.
//
// The GUI thread alone creates records and changes them (the controller's operations do);
// a USB worker hands what it saw to the controller through queued calls and never writes a
// record, so no field needs a lock.
class ArtRdmDevice {
public:
    // 100 ms ticks a responder stays online after it was last seen.
    static constexpr quint8 kArtNetCountdown = 40;
    static constexpr quint8 kUsbCountdown = 120;

    // The record starts online, with one field, "UID", holding the 6 UID bytes.
    explicit ArtRdmDevice(const QByteArray& uid);
    ~ArtRdmDevice();
    ArtRdmDevice(const ArtRdmDevice&) = delete;
    ArtRdmDevice& operator=(const ArtRdmDevice&) = delete;

    const QByteArray& uid() const { return responderUid; }
    // The responder's parameters as the RDM engine stores them.
    Config::I_DynamicConfig* config() const { return record.get(); }

    // Parameter id and transaction number of the last GET or SET routed to it.
    quint16 requestPid = 0;
    quint8 requestTn = 0;
    // Net << 8 | Address of the ArtTodData that listed it; unused on the USB road.
    quint16 portAddress = 0;
    bool online = true;
    quint8 countdown = kArtNetCountdown;
    // The last answer delivered on the USB road.
    QByteArray responseData;
    // ACK_OVERFLOW parts gathered on the Art-Net road, per parameter.
    RDM::OverflowGather overflowData;
    // The data of the last GET routed to it, per parameter id: an ACK_OVERFLOW asks again
    // with it.
    QHash<quint16, QByteArray> requestData;
    // The transaction numbers whose last request to it was a queued-message fetch: their
    // answer is continued with the same fetch.
    std::bitset<256> queuedMessageFetches;
    // The node or USB interface it was last seen behind; null once that interface is gone.
    I_ArtNetDevice* parentDevice = nullptr;

private:
    const QByteArray responderUid;
    const std::unique_ptr<Config::DynamicConfig> record;
};

} // namespace KeltoManager::ArtNet

Q_DECLARE_METATYPE(KeltoManager::ArtNet::ArtRdmDevice*)
