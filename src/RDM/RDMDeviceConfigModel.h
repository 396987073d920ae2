#pragma once

#include "RDM/ParameterDictionary.h"

#include <QMetaType>
#include <QString>
#include <QVector>

#include <functional>

namespace KeltoManager::UI {

// One row of a configuration panel: a label bound to a parameter of the dictionary and to
// one decoded field of a responder's record.
struct RDMDeviceConfigRow {
    QString label;
    // Into the dictionary, which lives for the whole run; never null.
    const RDM::RDMParameterDefinition* definition = &RDM::EmptyParameterDefinition();
    // Data every responder has fetched anyway (DEVICE_INFO, the model description).
    bool fixedInfo = false;
    // The decoded field's key, or "EnumList" for a parameter with a single choice field.
    QString fieldKey;
    // Turns the value into the text shown; empty: the value is shown as it is.
    std::function<QString(quint32)> formatter;

    quint16 pid() const { return definition->pid; }
};

// One configuration panel ("Device Info", "Lamp", "Config"): a value type, handed from the
// RDM list to the RDM engine and never changed once built.
struct RDMDeviceConfigModel {
    QString title;
    QVector<RDMDeviceConfigRow> rows;
};

// For queued signals and slots that carry panels.
void registerConfigModelMetaTypes();

} // namespace KeltoManager::UI

Q_DECLARE_METATYPE(KeltoManager::UI::RDMDeviceConfigModel)
Q_DECLARE_METATYPE(QVector<KeltoManager::UI::RDMDeviceConfigModel>)
