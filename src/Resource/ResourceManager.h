#pragma once

#include "Resource/I_ResourceManager.h"

namespace KeltoManager::Resource {

class ResourceManager final : public I_ResourceManager {
public:
    static ResourceManager& instance();

    ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    bool fileExists(const QString& path) override;
    bool folderExists(const QString& path) override;
    bool isFolderEmpty(const QString& path) override;
    QStringList getFiles(const QString& path) override;
    bool loadString(const QString& path, QString& out) override;
    QString loadString(const QString& path) override;
    bool loadStrings(const QString& directory, const QString& nameFilter, QString& out) override;
    QString resolvePath(const QString& path) override;

private:
    // Opens and reads the file as UTF-8 up to its first NUL byte; logs a failure.
    static bool readText(const QString& path, QString& text);
};

} // namespace KeltoManager::Resource
