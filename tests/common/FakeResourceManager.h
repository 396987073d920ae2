/*
 * Serves text resources from a map, so code that loads files can run against content a test sets
 * up. Folders are not stored: one exists only as long as some file path lies directly in it, which
 * getFiles() works out from the keys. Aliases affect resolvePath() alone; the loading methods look
 * up the path exactly as given.
 */
#pragma once

#include "Resource/I_ResourceManager.h"

#include <QMap>
#include <QStringList>

namespace KeltoTest {

// An in-memory resource tree: path to text. Records every path asked about.
class FakeResourceManager : public KeltoManager::Resource::I_ResourceManager {
public:
    bool fileExists(const QString& path) override
    {
        asked.append(path);
        return files.contains(path);
    }
    bool folderExists(const QString& path) override
    {
        asked.append(path);
        return !getFiles(path).isEmpty();
    }
    bool isFolderEmpty(const QString& path) override { return getFiles(path).isEmpty(); }
    QStringList getFiles(const QString& path) override
    {
        // The closing slash keeps sibling names apart: "a/b" must match "a/b/x" but not "a/bc/x".
        const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        QStringList names;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString rest = it.key().mid(prefix.size());
            if (it.key().startsWith(prefix) && !rest.contains(QLatin1Char('/')))
                names.append(rest);
        }
        return names;
    }
    bool loadString(const QString& path, QString& out) override
    {
        asked.append(path);
        // On a missing path, out keeps its old value.
        if (!files.contains(path))
            return false;
        out = files.value(path);
        return true;
    }
    QString loadString(const QString& path) override
    {
        asked.append(path);
        return files.value(path);
    }
    bool loadStrings(const QString& directory, const QString&, QString& out) override
    {
        // Texts are appended to out in the sorted order of the map's keys, and an empty folder
        // still returns true.
        for (const QString& name : getFiles(directory))
            out.append(files.value(directory + QLatin1Char('/') + name));
        return true;
    }
    QString resolvePath(const QString& path) override { return aliases.value(path, path); }

    QMap<QString, QString> files;
    // Paths that resolve to another one (a picture of the embedded tree, say).
    QMap<QString, QString> aliases;
    QStringList asked;
};

} // namespace KeltoTest
