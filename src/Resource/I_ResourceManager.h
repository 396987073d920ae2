#pragma once

#include <QString>
#include <QStringList>

namespace KeltoManager::Resource {

// Reads the embedded resource tree (paths beginning with ":/").
class I_ResourceManager {
public:
    virtual bool fileExists(const QString& path) = 0;
    virtual bool folderExists(const QString& path) = 0;
    virtual bool isFolderEmpty(const QString& path) = 0;
    virtual QStringList getFiles(const QString& path) = 0;
    // Line ends normalised to "\n"; false (and `out` unchanged) on failure.
    virtual bool loadString(const QString& path, QString& out) = 0;
    // Carriage returns removed; empty on failure.
    virtual QString loadString(const QString& path) = 0;
    virtual bool loadStrings(const QString& directory, const QString& nameFilter, QString& out) = 0;
    virtual QString resolvePath(const QString& path) = 0;
    virtual ~I_ResourceManager() = default;
};

} // namespace KeltoManager::Resource
