#pragma once

namespace KeltoTest::ScriptSettings {

// Settings of the device-list scripts, read from their one place, the script
// keltomanager/ZenthraSettings.lua of the embedded tree, so simulated nodes carry what the
// scripts expect. 0 when the file cannot be read.
int zenthraT4TypeNumber();
int zenthraT16TypeNumber();

} // namespace KeltoTest::ScriptSettings
