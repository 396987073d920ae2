/*
 * Registers a single panel and a vector of panels with Qt's run-time type system.
 */
#include "RDM/RDMDeviceConfigModel.h"

namespace KeltoManager::UI {

void registerConfigModelMetaTypes()
{
    qRegisterMetaType<KeltoManager::UI::RDMDeviceConfigModel>();
    qRegisterMetaType<QVector<KeltoManager::UI::RDMDeviceConfigModel>>();
}

} // namespace KeltoManager::UI
