#include "UI/ConfigFiles/ConfigFiles.h"

#include "Config/DynamicConfig.h"
#include "Logging/Logging.h"
#include "UI/MessageBoxes/Dialogs.h"
#include "UI/MessageBoxes/MessageBoxes.h"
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
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            c = QLatin1Char('_');
    }
    return name;
}

bool parentIsFolder(const QString& path, const QString& folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return !canonicalFolder.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == canonicalFolder;
}

// Writes the text as `fileName` into the folder, unless the file would land elsewhere.
bool saveConfigText(const QString& folder, const QString& fileName, const QString& text, const char* channel)
{
    const QString path = folder + QLatin1Char('/') + fileName;
    if (!parentIsFolder(path, folder)) {
        KM_ERROR(channel, "Config file would not land in the chosen folder, node skipped: {0}", Logging::escapeControl(path));
        return false;
    }
    if (!writeConfigFile(path, text)) {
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
    for (int i = 0; i < 6; ++i)
        bytes.append(QStringLiteral("%1").arg(i < mac.size() ? uchar(mac[i]) : 0, 2, 16, QLatin1Char('0')).toUpper());
    return bytes.join(QLatin1Char('.'));
}

QString configNodeName(Zenthra::I_ZenthraDevice& node)
{
    return safeNamePart(fieldText(*node.config(), QStringLiteral("Node_Name")));
}

QString configFileName(Zenthra::I_ZenthraDevice& node)
{
    return configNodeName(node) + QLatin1Char('_') + configMacText(node.mac()) + QStringLiteral(".cfg");
}

bool writeConfigFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.commit();
}

bool readConfigFile(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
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
    const QString base = suffix.isEmpty() ? name : name.chopped(suffix.size() + 1);
    const QString fileName = safeNamePart(base + QLatin1Char('_') + configMacText(node.mac())) + QStringLiteral(".cfg");
    return saveConfigText(chosen.absolutePath(), fileName, node.config()->toString(), channel);
}

ConfigApplied loadDeviceConfig(Zenthra::I_Zenthra& zenthra, Zenthra::I_ZenthraDevice& node,
                               Config::I_DynamicConfig& record, QWidget* questionParent, const char* channel)
{
    Config::I_DynamicConfig& own = *node.config();
    if (Zenthra::layoutKindOf(node.deviceType()) == Zenthra::kNoLayout) {
        KM_WARN(channel, "No configuration layout for device type {0}; config not loaded into {1} ({2})", node.deviceType(),
                Logging::escapeControl(fieldText(own, QStringLiteral("Node_Name"))), configMacText(node.mac()));
        return ConfigApplied::NoLayout;
    }
    for (const char* name : { "MAC", "MACAddress", "NetworkInterfaceName", "DEVICE_CLASS" })
        record.removeField(QLatin1String(name));

    const QString deviceType = QStringLiteral("DEVICE_TYPE");
    const QString fileType = fieldText(record, deviceType);
    const QString nodeType = fieldText(own, deviceType);
    if (fileType.toLower() == nodeType.toLower()) {
        record.removeField(deviceType);
    } else {
        const QString text = tr("Config device type does not match\nConfig type: %1\nDevice type: %2\n\nAttempt to load config?")
                                 .arg(fileType.toUpper(), nodeType.toUpper());
        const auto answer = Dialogs::get().question(questionParent, QStringLiteral("Load Device Config"), text,
                                                    QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return ConfigApplied::Declined;
    }
    own.copyFields(&record);
    zenthra.sendDeviceConfig(&node);
    KM_INFO(channel, "Config loaded");
    return ConfigApplied::Applied;
}

void saveAllConfigurations(Zenthra::I_Zenthra& zenthra, QWidget* parent)
{
    const Zenthra::DeviceList nodes = *zenthra.devices();
    const QString folder = Dialogs::get().existingDirectory(parent, tr("Choose Save Directory"), QString(),
                                                            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    QStringList unsaved;
    for (Zenthra::I_ZenthraDevice* node : nodes) {
        if (!saveDeviceConfig(*node, folder))
            unsaved.append(configFileName(*node));
    }
    if (!unsaved.isEmpty())
        MessageBoxes::critical(tr("Save all configurations"),
                               tr("These configuration files could not be written to %1:\n%2").arg(folder, unsaved.join(QLatin1Char('\n'))));
}

void loadAllConfigurations(Zenthra::I_Zenthra& zenthra, QWidget* parent)
{
    const Zenthra::DeviceList nodes = *zenthra.devices();
    const QStringList files = Dialogs::get().openFileNames(nullptr, tr("Load Zenthra Configs"), QString(), tr("Config (*.cfg)"));
    for (const QString& path : files) {
        QString text;
        if (!readConfigFile(path, text))
            KM_CRITICAL(kChannel, "ERROR LOADING CONFIG FILE: {0}", Logging::escapeControl(path));
        Config::DynamicConfig record;
        record.fromString(text);
        const QByteArray mac = record.hasField(QStringLiteral("MACAddress")) ? record.getField(QStringLiteral("MACAddress"))->getValue() : QByteArray();
        if (mac.isEmpty())
            continue;
        for (Zenthra::I_ZenthraDevice* node : nodes) {
            if (node->mac() == mac)
                loadDeviceConfig(zenthra, *node, record, parent, kChannel);
        }
    }
}

} // namespace KeltoManager::UI
