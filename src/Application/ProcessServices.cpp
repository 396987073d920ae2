/*
 * Builds the program's shared objects on demand and wires them together. Accessors that return a
 * reference hold a function-local static: the first call constructs it, and later calls return the
 * same object. Functions that return a struct fill a new bundle of pointers and callbacks on each
 * call, all leading to those same objects. mainWindowServices() draws on nearly all the others and
 * needs the QML engine to exist first.
 */
#include "Application/ProcessServices.h"

#include "Application/Application.h"
#include "ArtNet/ArtNet.h"
#include "DMX/DmxOutputBuffer.h"
#include "DMX/GeneratorStreams.h"
#include "Lua/HostServices.h"
#include "Lua/Lua.h"
#include "Manager/Manager.h"
#include "Network/InterfaceController.h"
#include "Network/SystemInterfaceList.h"
#include "Resource/ResourceManager.h"
#include "Shutdown/ShutdownRegistry.h"
#include "UI/DMXView/DmxMergeFeeder.h"
#include "UI/MessageBoxes/Dialogs.h"
#include "UI/MessageBoxes/ErrorReporter.h"
#include "UI/ThemeManager/ThemeManager.h"
#include "UI/USBList/USBListRows.h"
#include "USB/SerialAPI/SystemPortEnumerator.h"
#include "USB/USBSettings.h"
#include "Zenthra/Zenthra.h"
#include "sACN/sACN.h"

#include <QQmlApplicationEngine>

namespace KeltoManager::ProcessServices {

Network::I_InterfaceList& interfaceList()
{
    static Network::SystemInterfaceList interfaces;
    return interfaces;
}

Lua::HostServices hostServices()
{
    Lua::HostServices services;
    // Callbacks rather than pointers, so building this struct creates no controller; that waits
    // until a callback runs.
    services.zenthra = [] { return Zenthra::Zenthra::instance(); };
    services.artnet = [] { return &ArtNet::ArtNet::instance(); };
    services.interfaces = [] {
        using Network::InterfaceController;
        // A copied vector, so the caller holds no iterators into the controller's own list.
        return std::vector<Network::InterfaceEntry>(InterfaceController::InterfacesBegin(),
                                                    InterfaceController::InterfacesEnd());
    };
    return services;
}

Lua::Lua& luaHost()
{
    // Declared before the host that receives it, so it is destroyed after the host.
    static UI::ErrorReporter reporter(UI::Dialogs::get());
    static Lua::Lua host(&Resource::ResourceManager::instance(), reporter, hostServices());
    return host;
}

Manager& manager()
{
    // Filled on every call but used by the first alone, when the static below is initialised.
    Manager::Controllers controllers;
    controllers.zenthra = [] { return Zenthra::Zenthra::instance(); };
    controllers.artnet = [] { return &ArtNet::ArtNet::instance(); };
    controllers.sacn = [] { return &sACN::sACN::instance(); };
    static Manager manager(&luaHost(), controllers);
    return manager;
}

UI::ListServices listServices()
{
    UI::ListServices services;
    services.lua = &luaHost();
    services.manager = &manager();
    services.resources = &Resource::ResourceManager::instance();
    services.zenthra = [] { return Zenthra::Zenthra::instance(); };
    // The address, not the value, so readers see the flag as it currently stands.
    services.readOnly = &readOnlyMode;
    return services;
}

UI::ThemeManager& themeManager()
{
    static UI::ThemeManager manager(&Resource::ResourceManager::instance());
    return manager;
}

ShutdownRegistry& shutdownRegistry()
{
    static ShutdownRegistry registry;
    return registry;
}

DMX::DmxOutputBuffer& dmxOutputBuffer()
{
    static DMX::DmxOutputBuffer buffer;
    return buffer;
}

DMX::GeneratorStreams& generatorStreams()
{
    static DMX::GeneratorStreams streams;
    return streams;
}

USB::USBSettings& usbSettings()
{
    // As arguments, the Art-Net controller, the registry and the buffer are complete before the
    // settings are, and so outlive them at exit.
    static USB::USBSettings settings(ArtNet::ArtNet::instance(), USB::SystemPortEnumerator::instance(),
                                     shutdownRegistry(), dmxOutputBuffer());
    return settings;
}

UI::USBListRows& usbListRows()
{
    static UI::USBListRows rows(usbSettings());
    return rows;
}

UI::DmxMergeFeeder& dmxMergeFeeder()
{
    static UI::DmxMergeFeeder feeder(generatorStreams());
    return feeder;
}

UI::DMXGeneratorWindow::Outputs generatorOutputs()
{
    UI::DMXGeneratorWindow::Outputs outputs;
    outputs.artNet = &ArtNet::ArtNet::instance();
    outputs.sacn = &sACN::sACN::instance();
    outputs.usb = &usbSettings();
    // The buffer usbSettings() was built with, which is how a generator's values reach the USB
    // side.
    outputs.usbBuffer = &dmxOutputBuffer();
    outputs.published = &generatorStreams();
    return outputs;
}

UI::MainWindow::Services mainWindowServices()
{
    UI::MainWindow::Services services;
    services.lists = listServices();
    services.zenthra = Zenthra::Zenthra::instance();
    services.artnet = &ArtNet::ArtNet::instance();
    services.sacn = &sACN::sACN::instance();
    services.interfaces = &interfaceList();
    services.generatorOutputs = generatorOutputs();
    services.usbRows = &usbListRows();
    services.dmxFeeder = &dmxMergeFeeder();
    // Copied as it stands: before the Application constructor has set it, this would be null.
    services.qmlEngine = qmlEngine;
    ShutdownRegistry& shutdown = shutdownRegistry();
    services.shutdown = &shutdown;
    // The lambda binds to the static registry behind the local reference, so it stays valid after
    // this function returns.
    services.endProgram = [&shutdown] { KeltoManager::endProgram(shutdown); };
    return services;
}

} // namespace KeltoManager::ProcessServices
