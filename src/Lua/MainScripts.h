#pragma once

// The scripts the Manager starts for the main window's lists; the widgets send their events
// to them by these names.
namespace KeltoManager::Lua::MainScripts {

constexpr const char* kDeviceList = "main_deviceList";
constexpr const char* kDeviceListSidePanel = "main_deviceListSidePanel";
constexpr const char* kArtnetDeviceList = "main_artnetDeviceList";

} // namespace KeltoManager::Lua::MainScripts
