#pragma once

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QString>

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
}

namespace KeltoManager::RDM {

struct PersonalityInfo {
    QString description;
    quint16 footprint = 0;
};

// What responders of one manufacturer and model share, fetched once per model. A value
// type: every UpdateDevice carries a copy.
struct RDMDeviceModel {
    // The manufacturer id (the UID's first two bytes) and the decoded "Device Model ID".
    QByteArray id;
    QString manufacturerLabel;
    QString modelDescription;
    // Empty until SUPPORTED_PARAMETERS is answered; then what it listed plus the parameters
    // every responder has.
    QMap<quint16, bool> supportedPids;
    quint8 personalityCount = 0;
    // Only personalities 1 to personalityCount.
    QMap<quint8, PersonalityInfo> personalities;
    // The responder whose DEVICE_INFO created the model.
    ArtNet::ArtRdmDevice* firstDevice = nullptr;
    // The latest answer to each model-wide parameter, from whichever responder gave it.
    QMap<quint16, QByteArray> rawAnswers;

    // Every personality from 1 to personalityCount (at least one) is described.
    bool personalitiesComplete() const { return personalityCount >= 1 && personalities.size() == personalityCount; }
};

} // namespace KeltoManager::RDM

Q_DECLARE_METATYPE(KeltoManager::RDM::RDMDeviceModel)
