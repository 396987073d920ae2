#pragma once

#include "Config/DynamicConfig.h"

#include <QByteArray>

#include <memory>

namespace KeltoManager::ArtNet {

// One RDM responder, found behind an Art-Net node or a USB interface. Records live for the
// whole run; everything else holds raw pointers to them.
class ArtRdmDevice {
public:
    // The record starts with one field, "UID", holding the 6 UID bytes.
    explicit ArtRdmDevice(const QByteArray& uid);
    ~ArtRdmDevice();
    ArtRdmDevice(const ArtRdmDevice&) = delete;
    ArtRdmDevice& operator=(const ArtRdmDevice&) = delete;

    const QByteArray& uid() const { return responderUid; }
    // The responder's parameters as the RDM engine stores them.
    Config::I_DynamicConfig* config() const { return record.get(); }

private:
    const QByteArray responderUid;
    const std::unique_ptr<Config::DynamicConfig> record;
};

} // namespace KeltoManager::ArtNet
