/*
 * Creates a responder's record and puts its UID into the parameter store as first field.
 */
#include "ArtNet/Device/ArtRdmDevice.h"

namespace KeltoManager::ArtNet {

ArtRdmDevice::ArtRdmDevice(const QByteArray& uid) : responderUid(uid), record(std::make_unique<Config::DynamicConfig>())
{
    record->addField(QStringLiteral("UID"))->setData(uid);
}

ArtRdmDevice::~ArtRdmDevice() = default;

} // namespace KeltoManager::ArtNet
