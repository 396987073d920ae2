#pragma once

#include "Manager/I_Manager.h"

#include <QPointer>

#include <functional>

namespace KeltoManager::Lua {
class I_Lua;
class I_LuaScript;
} // namespace KeltoManager::Lua

namespace KeltoManager::ArtNet {
class I_ArtNet;
}

namespace KeltoManager::sACN {
class I_sACN;
}

namespace KeltoManager::Zenthra {
class I_Zenthra;
}

namespace KeltoManager {

class Manager final : public I_Manager {
    Q_OBJECT
public:
    // The protocol controllers' accessors. The Manager calls them in this order once its
    // scripts are loaded (the first call creates each controller) and wires their device
    // signals. An empty accessor leaves that controller out.
    struct Controllers {
        std::function<Zenthra::I_Zenthra*()> zenthra;
        std::function<ArtNet::I_ArtNet*()> artnet;
        std::function<sACN::I_sACN*()> sacn;
    };

    Manager(Lua::I_Lua* lua, const Controllers& controllers);

    DisplayFormat displayFormat() const override;
    void setDisplayFormat(DisplayFormat format) override;

public Q_SLOTS:
    void artnetDeviceAdded(KeltoManager::ArtNet::I_ArtNetDevice* device) override;
    void artnetDeviceOnline(KeltoManager::ArtNet::I_ArtNetDevice* device) override;
    void artnetDeviceOffline(KeltoManager::ArtNet::I_ArtNetDevice* device) override;
    void artnetRDMDeviceAdded(KeltoManager::ArtNet::ArtRdmDevice* device,
                              KeltoManager::ArtNet::I_ArtNetDevice* artDevice) override;
    void artnetRDMDeviceOnline(KeltoManager::ArtNet::ArtRdmDevice* device,
                               KeltoManager::ArtNet::I_ArtNetDevice* artDevice) override;
    void artnetRDMDeviceOffline(KeltoManager::ArtNet::ArtRdmDevice* device,
                                KeltoManager::ArtNet::I_ArtNetDevice* artDevice) override;
    void zenthraDeviceAdded(KeltoManager::Zenthra::I_ZenthraDevice* device) override;
    void zenthraDeviceOnline(KeltoManager::Zenthra::I_ZenthraDevice* device) override;
    void zenthraDeviceOffline(KeltoManager::Zenthra::I_ZenthraDevice* device) override;
    void zenthraDeviceConfigChanged(KeltoManager::Zenthra::I_ZenthraDevice* device) override;

private:
    // Creates and loads a script; the main scripts also get their main() call. Null when the
    // host refused the name.
    Lua::I_LuaScript* startScript(const QString& name, bool callMain);
    void connectControllers(const Controllers& controllers);
    // Calls EventHandler(event, devices...) with the devices as light userdata, each
    // registered with the host's handles first.
    template <typename... Devices>
    void sendEvent(Lua::I_LuaScript* script, const char* event, Devices*... devices);
    void handOver(Zenthra::I_ZenthraDevice* node);
    void handOver(ArtNet::I_ArtNetDevice* device);
    void handOver(ArtNet::ArtRdmDevice* responder);

    Lua::I_Lua* lua;
    // Owns the responders: they last as long as it.
    QPointer<QObject> artnetController;
    Lua::I_LuaScript* deviceListScript = nullptr;
    Lua::I_LuaScript* sidePanelScript = nullptr;
    Lua::I_LuaScript* artnetListScript = nullptr;
    DisplayFormat format = DisplayFormat::Decimal;
};

} // namespace KeltoManager
