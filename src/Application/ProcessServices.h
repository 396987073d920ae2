#pragma once

#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "UI/Main/MainWindow.h"

namespace KeltoManager {
class ShutdownRegistry;
}

namespace KeltoManager::DMX {
class DmxOutputBuffer;
struct GeneratorStreams;
} // namespace KeltoManager::DMX

namespace KeltoManager::USB {
class USBSettings;
}

namespace KeltoManager::UI {
class DmxMergeFeeder;
class USBListRows;
} // namespace KeltoManager::UI

namespace KeltoManager::ProcessServices {

// The process-wide services the application builds and hands down. Each is made by its first
// use, so they come up in the order the start needs them, and go at exit in reverse.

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
