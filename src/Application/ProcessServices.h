#pragma once

#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "UI/Main/MainWindow.h"

namespace KeltoManager {
class Manager;
class ShutdownRegistry;
} // namespace KeltoManager

namespace KeltoManager::Lua {
class Lua;
struct HostServices;
} // namespace KeltoManager::Lua

namespace KeltoManager::DMX {
class DmxOutputBuffer;
struct GeneratorStreams;
} // namespace KeltoManager::DMX

namespace KeltoManager::Network {
class I_InterfaceList;
}

namespace KeltoManager::USB {
class USBSettings;
}

namespace KeltoManager::UI {
class DmxMergeFeeder;
class ThemeManager;
class USBListRows;
} // namespace KeltoManager::UI

namespace KeltoManager::ProcessServices {

// The process-wide services the application builds and hands down. Each is made by its first
// use, so they come up in the order the start needs them, and go at exit in reverse.

// The interface list with the user's enabled flags.
Network::I_InterfaceList& interfaceList();
// What the host functions reach: the process-wide controllers (each made by its first use)
// and the interface list.
Lua::HostServices hostServices();
// The Lua host, its failures shown in boxes and logged.
Lua::Lua& luaHost();
// The Manager on the Lua host, with the process-wide controllers.
Manager& manager();
// What the script-built lists reach; the host and the Manager come up with them.
UI::ListServices listServices();
UI::ThemeManager& themeManager();
// What must stop before the process ends.
ShutdownRegistry& shutdownRegistry();
// The DMX generator's values that the USB interfaces send.
DMX::DmxOutputBuffer& dmxOutputBuffer();
// The open generator's streams, for the DMX monitors to link to.
DMX::GeneratorStreams& generatorStreams();
// The USB interfaces on the system's serial ports, listed with the Art-Net controller.
USB::USBSettings& usbSettings();
UI::USBListRows& usbListRows();
// The merge table every DMX monitor shows.
UI::DmxMergeFeeder& dmxMergeFeeder();
// Where a DMX generator sends its values.
UI::DMXGeneratorWindow::Outputs generatorOutputs();
// What the main window reaches; the Lua host and the Manager must exist already.
UI::MainWindow::Services mainWindowServices();

} // namespace KeltoManager::ProcessServices
