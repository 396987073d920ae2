#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace KeltoManager::Config {
class I_DynamicConfig;
}

namespace KeltoManager::Zenthra {
class I_Zenthra;
class I_ZenthraDevice;
} // namespace KeltoManager::Zenthra

// Node configurations in ".cfg" files: the record's text form, one file per node, named
// after the node's name and MAC. The main window's "Save all"/"Load all" and the device
// list's context menu share these. GUI thread only.
namespace KeltoManager::UI {

// The first six MAC bytes as "%02X.%02X.%02X.%02X.%02X.%02X"; a missing byte counts as 0.
QString configMacText(const QByteArray& mac);

// The node's "Node_Name" up to its first NUL, with every character a file name may not hold
// replaced by "_"; "" for a node without one.
QString configNodeName(Zenthra::I_ZenthraDevice& node);

// configNodeName, "_", the MAC text and ".cfg".
QString configFileName(Zenthra::I_ZenthraDevice& node);

// Writes the text as UTF-8 through a temporary file that replaces `path` only when whole.
bool writeConfigFile(const QString& path, const QString& text);

// The file's text, decoded as UTF-8 up to its first NUL byte; false when it cannot be read.
bool readConfigFile(const QString& path, QString& text);

// Writes the node's file into the folder. False (logged on "MAIN") when the file would land
// outside the folder or cannot be written.
bool saveDeviceConfig(Zenthra::I_ZenthraDevice& node, const QString& folder);

// Saves the node's file under a name the user chose: that name without its extension (whole
// when it has none), "_", the MAC text and ".cfg", in the chosen folder. False (logged on
// `channel`) as for saveDeviceConfig.
bool saveDeviceConfigAs(Zenthra::I_ZenthraDevice& node, const QString& chosenPath, const char* channel);

enum class ConfigApplied {
    Applied,
    Declined, // the device types differ and the user said no
    NoLayout, // the node's type has no layout, so its configuration cannot be written
};

// Merges a loaded record into the node's record and sends it. The record loses "MAC",
// "MACAddress", "NetworkInterfaceName" and "DEVICE_CLASS", and "DEVICE_TYPE" unless the
// user accepted a differing type in the question box (parent `questionParent`). A record
// whose MAC is not the node's (saved from another node) also loses the name and addresses
// that would change the node's, unless the user takes them in a second question, whose
// default keeps the node's own. "Config loaded" and failures are logged on `channel`.
ConfigApplied loadDeviceConfig(Zenthra::I_Zenthra& zenthra, Zenthra::I_ZenthraDevice& node,
                               Config::I_DynamicConfig& record, QWidget* questionParent, const char* channel);

// Asks for a folder and saves the record of every node known this run into it. The records
// are taken at once; the files of a long list are written a batch per event-loop turn after
// this returns. Nodes that could not be saved are logged and listed in one box at the end.
// A cancelled dialog saves nothing.
void saveAllConfigurations(Zenthra::I_Zenthra& zenthra, QWidget* parent);

// Asks for ".cfg" files and applies each, in the dialog's order, to the node with its MAC.
// One box at the end names the files loaded (and into which node) and those skipped, with why.
void loadAllConfigurations(Zenthra::I_Zenthra& zenthra, QWidget* parent);

} // namespace KeltoManager::UI
