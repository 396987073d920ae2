/*
 * Starts the Lua scripts behind the device lists and forwards device signals to them. The
 * constructor registers the pointer types, loads the scripts, starts a refresh timer and connects
 * the controllers last, so a device reported early already finds its script. Each device slot goes
 * through sendEvent, which registers the devices with the script host and then calls the script's
 * EventHandler. Zenthra events go to the device list script, Art-Net and RDM events to the Art-Net
 * list script.
 */
#include "Manager/Manager.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "ArtNet/I_ArtNet.h"
#include "Logging/Logging.h"
#include "Lua/I_Lua.h"
#include "Lua/I_ScriptHandles.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/MainScripts.h"
#include "Zenthra/I_Zenthra.h"
#include "sACN/I_sACN.h"

#include <QTimer>

namespace KeltoManager {
namespace {

// The one argument handed to main() of every script started with callMain.
const char* const kProfileLoading = "load_profiles:dmx_nodes|!led_nodes|!eth_switches";
constexpr int kRefreshIntervalMs = 1500;

} // namespace

Manager::Manager(Lua::I_Lua* lua, const Controllers& controllers) : lua(lua)
{
    // Device signals may come from other threads (the USB workers); they are queued to this
    // thread, where the Lua states live, and queuing needs the pointer types registered.
    qRegisterMetaType<KeltoManager::Zenthra::I_ZenthraDevice*>();
    qRegisterMetaType<KeltoManager::ArtNet::I_ArtNetDevice*>();
    qRegisterMetaType<KeltoManager::ArtNet::ArtRdmDevice*>("KeltoManager::ArtNet::ArtRdmDevice*");
    qRegisterMetaType<KeltoManager::DisplayFormat>();

    KM_CORE_LOG(spdlog::level::info, "Initializing Manager");

    // Only loaded: it gets no main() call, and its handle is not kept because no event is sent to
    // it.
    startScript(QStringLiteral("regex"), false);
    deviceListScript = startScript(QString::fromLatin1(Lua::MainScripts::kDeviceList), true);
    KM_CORE_LOG(spdlog::level::info, "Initializing Device List");
    sidePanelScript = startScript(QString::fromLatin1(Lua::MainScripts::kDeviceListSidePanel), true);
    KM_CORE_LOG(spdlog::level::info, "Initializing Device Side Panel");
    artnetListScript = startScript(QString::fromLatin1(Lua::MainScripts::kArtnetDeviceList), true);
    KM_CORE_LOG(spdlog::level::info, "Initializing Device ArtNetDeviceList");

    auto* refreshTimer = new QTimer(this);
    refreshTimer->setInterval(kRefreshIntervalMs);
    // The member is read at each tick; if the script could not be created it is null and sendEvent
    // does nothing.
    connect(refreshTimer, &QTimer::timeout, this, [this] { sendEvent(deviceListScript, "ZenthraListRefresh"); });
    refreshTimer->start();

    // Must stay last: the accessors may create the controllers, whose signals need the script
    // pointers set above.
    connectControllers(controllers);
}

Lua::I_LuaScript* Manager::startScript(const QString& name, bool callMain)
{
    Lua::I_LuaScript* script = lua->createScript(name);
    if (!script) {
        KM_CORE_LOG(spdlog::level::critical, "Script {0} could not be created; its events are dropped", name);
        return nullptr;
    }
    // The name is the file's base name in the Qt resources: "regex" loads ":/scripts/regex.lua".
    script->loadFile(QStringLiteral(":/scripts/") + name + QStringLiteral(".lua"));
    if (callMain)
        script->executeFunction(QStringLiteral("main"), [script] { script->pushString(kProfileLoading); }, 0);
    return script;
}

void Manager::connectControllers(const Controllers& controllers)
{
    // An empty accessor and one that returns null end the same way: that controller's signals are
    // not connected.
    Zenthra::I_Zenthra* zenthra = controllers.zenthra ? controllers.zenthra() : nullptr;
    ArtNet::I_ArtNet* artnet = controllers.artnet ? controllers.artnet() : nullptr;
    // Called only so that the controller gets created; its result is not needed, as no sACN signal
    // is connected.
    if (controllers.sacn)
        controllers.sacn();

    // Automatic connections: direct on the GUI thread, queued from any other.
    if (zenthra) {
        connect(zenthra, &Zenthra::I_Zenthra::deviceAdded, this, &I_Manager::zenthraDeviceAdded);
        connect(zenthra, &Zenthra::I_Zenthra::deviceOnline, this, &I_Manager::zenthraDeviceOnline);
        connect(zenthra, &Zenthra::I_Zenthra::deviceOffline, this, &I_Manager::zenthraDeviceOffline);
    }
    // Set before the connections, because handing over an RDM device passes this pointer along. As
    // a QPointer it turns null when the controller is destroyed.
    artnetController = artnet;
    if (artnet) {
        connect(artnet, &ArtNet::I_ArtNet::ArtDeviceAdded, this, &I_Manager::artnetDeviceAdded);
        connect(artnet, &ArtNet::I_ArtNet::ArtDeviceOnline, this, &I_Manager::artnetDeviceOnline);
        connect(artnet, &ArtNet::I_ArtNet::ArtDeviceOffline, this, &I_Manager::artnetDeviceOffline);
        connect(artnet, &ArtNet::I_ArtNet::ArtRDMDeviceAdded, this, &I_Manager::artnetRDMDeviceAdded);
        connect(artnet, &ArtNet::I_ArtNet::ArtRDMDeviceOnline, this, &I_Manager::artnetRDMDeviceOnline);
        connect(artnet, &ArtNet::I_ArtNet::ArtRDMDeviceOffline, this, &I_Manager::artnetRDMDeviceOffline);
    }
    if (zenthra)
        connect(zenthra, &Zenthra::I_Zenthra::deviceConfigChanged, this, &I_Manager::zenthraDeviceConfigChanged);
}

DisplayFormat Manager::displayFormat() const { return format; }

void Manager::setDisplayFormat(DisplayFormat newFormat)
{
    format = newFormat;
    // Emitted after the store, so a slot that asks displayFormat() already gets the new value.
    emit displayFormatChanged(newFormat);
}

// The pack may be empty: the timer's call registers nothing and pushes the event name alone. With
// two devices, as in artnetRDMDeviceAdded, the script receives EventHandler("_an_rdm_deviceAdded",
// device, artDevice), in the order of the arguments here.
template <typename... Devices>
void Manager::sendEvent(Lua::I_LuaScript* script, const char* event, Devices*... devices)
{
    if (!script)
        return;
    (handOver(devices), ...);
    // The event is captured as a bare pointer, so callers pass string literals. Each void pointer
    // is made from the static type in the slot's signature; whoever takes it back must cast to
    // that same type, as another base of the object may lie at a different address.
    script->executeFunction(QStringLiteral("EventHandler"), [script, event, devices...] {
        script->pushString(event);
        (script->pushPointer(static_cast<void*>(devices)), ...);
    }, 0);
}

void Manager::handOver(Zenthra::I_ZenthraDevice* node) { lua->handles().addZenthraNode(node); }

void Manager::handOver(ArtNet::I_ArtNetDevice* device) { lua->handles().addArtNetDevice(device); }

// Overload resolution on the static pointer type picks the registration; a new device type sent
// through sendEvent needs its own overload.
void Manager::handOver(ArtNet::ArtRdmDevice* responder) { lua->handles().addResponder(responder, artnetController); }

void Manager::artnetDeviceAdded(ArtNet::I_ArtNetDevice* device) { sendEvent(artnetListScript, "_an_deviceAdded", device); }

void Manager::artnetDeviceOnline(ArtNet::I_ArtNetDevice* device) { sendEvent(artnetListScript, "_an_deviceOnline", device); }

void Manager::artnetDeviceOffline(ArtNet::I_ArtNetDevice* device)
{
    sendEvent(artnetListScript, "_an_deviceOffline", device);
}

void Manager::artnetRDMDeviceAdded(ArtNet::ArtRdmDevice* device, ArtNet::I_ArtNetDevice* artDevice)
{
    sendEvent(artnetListScript, "_an_rdm_deviceAdded", device, artDevice);
}

void Manager::artnetRDMDeviceOnline(ArtNet::ArtRdmDevice* device, ArtNet::I_ArtNetDevice* artDevice)
{
    sendEvent(artnetListScript, "_an_rdm_deviceOnline", device, artDevice);
}

void Manager::artnetRDMDeviceOffline(ArtNet::ArtRdmDevice* device, ArtNet::I_ArtNetDevice* artDevice)
{
    sendEvent(artnetListScript, "_an_rdm_deviceOffline", device, artDevice);
}

void Manager::zenthraDeviceAdded(Zenthra::I_ZenthraDevice* device) { sendEvent(deviceListScript, "_zt_deviceAdded", device); }

void Manager::zenthraDeviceOnline(Zenthra::I_ZenthraDevice* device)
{
    sendEvent(deviceListScript, "_zt_deviceOnline", device);
}

void Manager::zenthraDeviceOffline(Zenthra::I_ZenthraDevice* device)
{
    sendEvent(deviceListScript, "_zt_deviceOffline", device);
}

void Manager::zenthraDeviceConfigChanged(Zenthra::I_ZenthraDevice* device)
{
    sendEvent(deviceListScript, "_zt_deviceConfigChanged", device);
}

} // namespace KeltoManager
