#pragma once

#include <QMap>
#include <QString>
#include <QVector>

namespace KeltoManager::RDM {

// The named constants one field's value is taken from ("Lamp State Defines" ...).
struct RDMValueTable {
    QString title;
    // Ordered by name: the order in which a choice list shows them.
    QMap<QString, qint32> values;
};

// One field of a command's parameter data.
struct RDMParameterField {
    quint8 size = 0;
    // Also the key of the decoded value. For a choice field, the choices separated by ",",
    // the first being value 0.
    QString name;
    bool isString = false;
    bool isBool = false;
    bool enumList = false;
    // The table the value comes from; null for none.
    const RDMValueTable* link = nullptr;
};

// The layout of a GET or a SET command's request and response data.
struct RDMCommandDefinition {
    quint8 requestPdlMin = 0;
    quint8 requestPdlMax = 0;
    bool requestPackedList = false;
    QVector<RDMParameterField> request;
    quint8 responsePdlMin = 0;
    quint8 responsePdlMax = 0;
    // The response is a run of equal items; `response` then describes one item.
    bool responsePackedList = false;
    QVector<RDMParameterField> response;
};

struct RDMParameterDefinition {
    // Also the key of a responder's raw answer for this parameter.
    QString displayName;
    quint16 pid = 0;
    bool getSupported = false;
    bool setSupported = false;
    RDMCommandDefinition get;
    RDMCommandDefinition set;
};

} // namespace KeltoManager::RDM
