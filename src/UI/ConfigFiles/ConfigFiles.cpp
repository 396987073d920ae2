/*
 * Writes node configurations to .cfg files and loads them back, for one node or for the whole
 * list. Saving turns a node's record into text, names the file with the node's MAC, checks that it
 * lands in the chosen folder and writes it. Loading parses a file into a separate record, strips
 * or asks about the fields that tell nodes apart, then copies the rest into the node's own record
 * and sends it. loadAllConfigurations matches files to nodes by MAC and reports the outcomes in
 * one box.
 */
#include "UI/ConfigFiles/ConfigFiles.h"

#include "Config/DynamicConfig.h"
#include "Logging/Logging.h"
#include "UI/MessageBoxes/Dialogs.h"
#include "Zenthra/Device/ZenthraDeviceType.h"
#include "Zenthra/I_Zenthra.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace KeltoManager::UI {
namespace {

const char* const kChannel = "MAIN";
const char* const kTranslationContext = "MainWindow";

// A free function for code outside any QObject; the fixed context makes it find the texts filed
// under MainWindow.
QString tr(const char* text) { return QCoreApplication::translate(kTranslationContext, text); }

// A field's text without adding the field to a record that lacks it.
QString fieldText(Config::I_DynamicConfig& record, const QString& name)
{
    return record.hasField(name) ? record.getField(name)->getValueString() : QString();
}

// Names come from the network: nothing in them may pick another folder or a device.
QString safeNamePart(QString name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // One character for one, so the length stays the same: "Hall/1:A" becomes "Hall_1_A". Dots
    // pass, which the MAC part of a file name needs.
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            c = QLatin1Char('_');
    }
    return name;
}

// What tells a node from the others on its network. A file saved from another node brings
// these along only when the user says so: cloning settings must not give two nodes one address.
struct IdentityField {
    const char* name;
    const char* label;
};
// The first text is the field's key in a record, the second its label. Labels are only marked for
// translation here and are translated when the question is put together.
const IdentityField kIdentityFields[] = {
    { "Node_Name", QT_TRANSLATE_NOOP("MainWindow", "Name") },
    { "IPAddress", QT_TRANSLATE_NOOP("MainWindow", "IP address") },
    { "IPAddress_Secondary", QT_TRANSLATE_NOOP("MainWindow", "IP address #2") },
    { "Network_Mask", QT_TRANSLATE_NOOP("MainWindow", "Network mask") },
    { "Network_Gateway", QT_TRANSLATE_NOOP("MainWindow", "Gateway") },
};

// Used to tell a MAC that matches no node from a value that is no MAC at all.
constexpr int kMacSize = 6;

// At most this many files are named per part of the "Load all" summary; the log names them all.
constexpr int kListedFiles = 20;

// The raw bytes, for comparing MACs; a missing field gives an empty array, just as an empty field
// does.
QByteArray fieldValue(Config::I_DynamicConfig& record, const QString& name)
{
    return record.hasField(name) ? record.getField(name)->getValue() : QByteArray();
}

// For the user's eyes, with colons: bytes 02 1A give "02:1A". File names use the dotted form of
// configMacText.
QString macDisplay(const QByteArray& mac) { return QString::fromLatin1(mac.toHex(':').toUpper()); }

// A field as the user reads it: addresses as dotted numbers, texts without control characters.
QString shownValue(const Config::Field& field)
{
    switch (field.type) {
    case Config::ByteArray: {
        QStringList numbers;
        for (const char byte : field.getValue())
            numbers.append(QString::number(uchar(byte)));
        return numbers.join(QLatin1Char('.'));
    }
    case Config::Int:
        return QString::number(field.getValueInt());
    case Config::String:
        break;
    }
    return Logging::escapeControl(field.getValueString());
}

QString nodeText(Zenthra::I_ZenthraDevice& node)
{
    return QStringLiteral("%1 (%2)").arg(Logging::escapeControl(fieldText(*node.config(), QStringLiteral("Node_Name"))),
                                         macDisplay(node.mac()));
}

// A record loaded for a node with another MAC: unless the user takes them, the name and
// addresses that would change the node's are left out of the record.
void askForIdentity(Zenthra::I_ZenthraDevice& node, Config::I_DynamicConfig& record, const QByteArray& fileMac,
                    QWidget* questionParent, const char* channel)
{
    // Both sides are compared as the text the user would see. Only fields that both records hold
    // are asked about, and equal ones are passed over, so the question lists real changes.
    Config::I_DynamicConfig& own = *node.config();
    QStringList changing;
    QStringList lines;
    for (const IdentityField& identity : kIdentityFields) {
        const QString name = QLatin1String(identity.name);
        if (!record.hasField(name) || !own.hasField(name))
            continue;
        const QString theirs = shownValue(*record.getField(name));
        const QString mine = shownValue(*own.getField(name));
        if (theirs == mine)
            continue;
        changing.append(name);
        lines.append(tr("%1: %2 (this node: %3)").arg(tr(identity.label), theirs, mine));
    }
    // Nothing would change the node's identity, so the user is not asked.
    if (changing.isEmpty())
        return;
    const QString origin = fileMac.isEmpty() ? tr("This configuration names no node; it may have been saved from another one.")
                                             : tr("This configuration was saved from another node (%1).").arg(macDisplay(fileMac));
    const QString text = origin + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'))
                         + QStringLiteral("\n\n")
                         + tr("Take its name and addresses too? No keeps this node's own; the other settings are loaded either way.");
    // No is the default button, so a hasty Enter keeps the node's own name and addresses.
    const auto answer = Dialogs::get().question(questionParent, QStringLiteral("Load Device Config"), text,
                                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        return;
    // Taken out of the caller's record, which loadDeviceConfig copies into the node right after;
    // what is missing there cannot overwrite the node's value.
    for (const QString& name : changing)
        record.removeField(name);
    KM_INFO(channel, "Config from another node: {0} kept its own {1}", nodeText(node), changing.join(QStringLiteral(", ")));
}

// What "Load all" did with each file, shown in one box at its end.
class LoadSummary {
public:
    // Expects `file` already escaped, as it goes into the box unchanged; skip() escapes the path
    // itself.
    void applied(const QString& file, Zenthra::I_ZenthraDevice& node)
    {
        loaded.append(tr("%1 → %2").arg(file, nodeText(node)));
    }
    void skip(const QString& path, const QString& reason)
    {
        // The log gets the full path, the box below only the file name.
        KM_WARN(kChannel, "Config file skipped: {0}: {1}", Logging::escapeControl(path), reason);
        skipped.append(tr("%1: %2").arg(Logging::escapeControl(QFileInfo(path).fileName()), reason));
    }

    void show() const
    {
        QString text = tr("%1 of %2 configuration files loaded.").arg(loaded.size()).arg(loaded.size() + skipped.size());
        if (!loaded.isEmpty())
            text += QStringLiteral("\n\n") + tr("Loaded:") + QLatin1Char('\n') + listed(loaded);
        if (!skipped.isEmpty())
            text += QStringLiteral("\n\n") + tr("Skipped:") + QLatin1Char('\n') + listed(skipped);
        const QString title = tr("Load multiple configurations");
        // One skipped file is enough to make the box a warning.
        if (skipped.isEmpty())
            Dialogs::get().information(title, text);
        else
            Dialogs::get().warning(title, text);
    }

private:
    static QString listed(const QStringList& lines)
    {
        // With 25 lines the first 20 are shown, followed by "… and 5 more (see the log)".
        QStringList shown = lines.mid(0, kListedFiles);
        if (lines.size() > kListedFiles)
            shown.append(tr("… and %1 more (see the log)").arg(lines.size() - kListedFiles));
        return shown.join(QLatin1Char('\n'));
    }

    QStringList loaded;
    QStringList skipped;
};

bool parentIsFolder(const QString& path, const QString& folder)
{
    // Canonical paths resolve links and "..", so two spellings of one folder compare equal. For a
    // path that does not exist the result is empty, and an empty folder is refused here because
    // two empty strings would otherwise match. The file's parent is compared, not the file, which
    // need not exist yet.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return !canonicalFolder.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == canonicalFolder;
}

// Writes the text as `fileName` into the folder, unless the file would land elsewhere.
bool saveConfigText(const QString& folder, const QString& fileName, const QString& text, const char* channel)
{
    const QString path = folder + QLatin1Char('/') + fileName;
    // Has to stand before the write: a name with "../" in it would have its parent outside the
    // folder and is turned down while nothing has been touched.
    if (!parentIsFolder(path, folder)) {
        KM_ERROR(channel, "Config file would not land in the chosen folder, node skipped: {0}", Logging::escapeControl(path));
        return false;
    }
    if (!writeConfigFile(path, text)) {
        // Cuts off ".cfg", four characters; both callers end their file names with it.
        const QString base = path.chopped(4);
        KM_CRITICAL(channel, "ERROR WRITING CONFIG FILE: {0}", Logging::escapeControl(base));
        return false;
    }
    return true;
}

} // namespace

QString configMacText(const QByteArray& mac)
{
    QStringList bytes;
    // Always six pairs: bytes 02 1A FF 00 10 07 give "02.1A.FF.00.10.07". A shorter MAC is filled
    // up with "00" and a longer one is cut, so an empty one gives six zero pairs.
    for (int i = 0; i < 6; ++i)
        bytes.append(QStringLiteral("%1").arg(i < mac.size() ? uchar(mac[i]) : 0, 2, 16, QLatin1Char('0')).toUpper());
    return bytes.join(QLatin1Char('.'));
}

QString configNodeName(Zenthra::I_ZenthraDevice& node)
{
    // A node without the name field gives an empty string; its file name then starts with "_".
    return safeNamePart(fieldText(*node.config(), QStringLiteral("Node_Name")));
}

QString configFileName(Zenthra::I_ZenthraDevice& node)
{
    // The MAC keeps nodes that share a name from writing over each other's files.
    return configNodeName(node) + QLatin1Char('_') + configMacText(node.mac()) + QStringLiteral(".cfg");
}

bool writeConfigFile(const QString& path, const QString& text)
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so an existing file
    // survives a failed write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    // A short write returns before commit, and the temporary file is then discarded.
    return file.write(bytes) == bytes.size() && file.commit();
}

bool readConfigFile(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An empty file counts as read and gives an empty text; `text` stays unchanged only when the
    // file cannot be opened.
    const QByteArray bytes = file.readAll();
    const int end = bytes.indexOf('\0');
    text = QString::fromUtf8(bytes.constData(), end < 0 ? bytes.size() : end);
    return true;
}

bool saveDeviceConfig(Zenthra::I_ZenthraDevice& node, const QString& folder)
{
    return saveConfigText(folder, configFileName(node), node.config()->toString(), kChannel);
}

bool saveDeviceConfigAs(Zenthra::I_ZenthraDevice& node, const QString& chosenPath, const char* channel)
{
    const QFileInfo chosen(chosenPath);
    const QString name = chosen.fileName();
    const QString suffix = chosen.suffix();
    // The extra 1 is the dot: "stage.cfg" has the suffix "cfg" and leaves "stage". Only the last
    // suffix goes, so "stage.v1.cfg" leaves "stage.v1".
    const QString base = suffix.isEmpty() ? name : name.chopped(suffix.size() + 1);
    // The MAC is added to the chosen name as well, so "stage.cfg" is written as "stage_" with the
    // dotted MAC and ".cfg" after it.
    const QString fileName = safeNamePart(base + QLatin1Char('_') + configMacText(node.mac())) + QStringLiteral(".cfg");
    return saveConfigText(chosen.absolutePath(), fileName, node.config()->toString(), channel);
}

// Works on the caller's record and removes fields from it, so the record no longer matches the
// file afterwards, whatever the result. The node's own record is changed only after all questions
// are answered; NoLayout and Declined leave it as it was.
ConfigApplied loadDeviceConfig(Zenthra::I_Zenthra& zenthra, Zenthra::I_ZenthraDevice& node,
                               Config::I_DynamicConfig& record, QWidget* questionParent, const char* channel)
{
    Config::I_DynamicConfig& own = *node.config();
    // Checked first, so the user is not asked about a configuration that could not be loaded
    // anyway.
    if (Zenthra::layoutKindOf(node.deviceType()) == Zenthra::kNoLayout) {
        KM_WARN(channel, "No configuration layout for device type {0}; config not loaded into {1} ({2})", node.deviceType(),
                Logging::escapeControl(fieldText(own, QStringLiteral("Node_Name"))), configMacText(node.mac()));
        return ConfigApplied::NoLayout;
    }
    // Must be read before the loop below removes the field; it decides later whether the file came
    // from this node.
    const QByteArray fileMac = fieldValue(record, QStringLiteral("MACAddress"));
    // These stay the node's own in any case, without a question.
    for (const char* name : { "MAC", "MACAddress", "NetworkInterfaceName", "DEVICE_CLASS" })
        record.removeField(QLatin1String(name));

    const QString deviceType = QStringLiteral("DEVICE_TYPE");
    const QString fileType = fieldText(record, deviceType);
    const QString nodeType = fieldText(own, deviceType);
    // Upper and lower case do not matter. A type missing on both sides counts as equal, one
    // missing on a single side leads to the question.
    if (fileType.toLower() == nodeType.toLower()) {
        record.removeField(deviceType);
    } else {
        const QString text = tr("Config device type does not match\nConfig type: %1\nDevice type: %2\n\nAttempt to load config?")
                                 .arg(fileType.toUpper(), nodeType.toUpper());
        const auto answer = Dialogs::get().question(questionParent, QStringLiteral("Load Device Config"), text,
                                                    QMessageBox::Yes | QMessageBox::No);
        // Any answer but Yes, closing the box included, ends the load.
        if (answer != QMessageBox::Yes)
            return ConfigApplied::Declined;
    }
    // A file that carries this node's MAC restores its name and addresses without asking. A file
    // without a MAC differs too, so it leads to the question.
    if (fileMac != node.mac())
        askForIdentity(node, record, fileMac, questionParent, channel);
    // Copy first, then send: the send is given only the node, not the record from the file.
    own.copyFields(&record);
    zenthra.sendDeviceConfig(&node);
    KM_INFO(channel, "Config loaded");
    // Means copied and passed on for sending; no answer from the node is awaited here.
    return ConfigApplied::Applied;
}

void saveAllConfigurations(Zenthra::I_Zenthra& zenthra, QWidget* parent)
{
    // A copy taken before the dialog opens, so the loop below does not walk a list that changes
    // meanwhile. Nodes that turn up while the dialog is open are not saved.
    const Zenthra::DeviceList nodes = *zenthra.devices();
    const QString folder = Dialogs::get().existingDirectory(parent, tr("Choose Save Directory"), QString(),
                                                            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // Empty when the user cancels.
    if (folder.isEmpty())
        return;
    QStringList unsaved;
    for (Zenthra::I_ZenthraDevice* node : nodes) {
        // A failed node does not stop the rest; its file name is collected for a single box at the
        // end. When all are written, no box appears.
        if (!saveDeviceConfig(*node, folder))
            unsaved.append(configFileName(*node));
    }
    if (!unsaved.isEmpty())
        Dialogs::get().critical(tr("Save all configurations"),
                                tr("These configuration files could not be written to %1:\n%2").arg(folder, unsaved.join(QLatin1Char('\n'))));
}

void loadAllConfigurations(Zenthra::I_Zenthra& zenthra, QWidget* parent)
{
    const Zenthra::DeviceList nodes = *zenthra.devices();
    const QStringList files = Dialogs::get().openFileNames(nullptr, tr("Load Zenthra Configs"), QString(), tr("Config (*.cfg)"));
    if (files.isEmpty())
        return;
    LoadSummary summary;
    for (const QString& path : files) {
        QString text;
        // A file that cannot be read is noted and the loop goes on with the next one.
        if (!readConfigFile(path, text)) {
            KM_CRITICAL(kChannel, "ERROR LOADING CONFIG FILE: {0}", Logging::escapeControl(path));
            summary.skip(path, tr("cannot be read"));
            continue;
        }
        // A new record for each file, so no field carries over from the file before.
        Config::DynamicConfig record;
        record.fromString(text);
        const QByteArray mac = fieldValue(record, QStringLiteral("MACAddress"));
        // The MAC is the only link between a file and a node here; the file's name plays no part.
        if (mac.isEmpty()) {
            summary.skip(path, tr("holds no MAC address"));
            continue;
        }
        // Set as soon as a node has the MAC, even if the load is then declined, so that such a
        // file is not also reported as belonging to no node.
        bool matched = false;
        for (Zenthra::I_ZenthraDevice* node : nodes) {
            if (node->mac() != mac)
                continue;
            matched = true;
            switch (loadDeviceConfig(zenthra, *node, record, parent, kChannel)) {
            case ConfigApplied::Applied:
                summary.applied(Logging::escapeControl(QFileInfo(path).fileName()), *node);
                break;
            case ConfigApplied::Declined:
                summary.skip(path, tr("device type differs from that of %1; not loaded").arg(nodeText(*node)));
                break;
            case ConfigApplied::NoLayout:
                summary.skip(path, tr("%1 takes no configuration (device type without layout)").arg(nodeText(*node)));
                break;
            }
        }
        // Six bytes make a MAC that can be shown, so the user learns which node is absent; a value
        // of another length, say four bytes, is reported as not valid.
        if (!matched && mac.size() == kMacSize)
            summary.skip(path, tr("no listed node has its MAC address %1").arg(macDisplay(mac)));
        else if (!matched)
            summary.skip(path, tr("holds no valid MAC address"));
    }
    // After the last file, so loading many files ends in one box and not one for each.
    summary.show();
}

} // namespace KeltoManager::UI
