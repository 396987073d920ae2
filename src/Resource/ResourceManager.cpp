/*
 * Answers file and folder questions through Qt's file classes and reads text files whole. The text
 * loaders all go through readText, which does the opening, the logging of a failure and the UTF-8
 * decoding; they differ in what they do with line ends and failures. Folder listings share one
 * sorted order, so joined files come out in the same sequence each time.
 */
#include "Resource/ResourceManager.h"

#include "Logging/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace KeltoManager::Resource {
namespace {

const char* const kChannel = "RESOURCE";

QStringList sortedFiles(const QDir& dir)
{
    return dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace

ResourceManager& ResourceManager::instance()
{
    static ResourceManager manager;
    return manager;
}

ResourceManager::ResourceManager()
{
    KM_CORE_LOG(spdlog::level::info, "Initializing ResourceManager!");
    KM_TRACE(kChannel, "Resource_PATH: qrc");
}

bool ResourceManager::fileExists(const QString& path) { return QFileInfo(path).isFile(); }

bool ResourceManager::folderExists(const QString& path) { return QFileInfo(path).isDir(); }

// Counts files only: a folder that holds just subfolders, or one that does not exist, is empty
// too.
bool ResourceManager::isFolderEmpty(const QString& path) { return sortedFiles(QDir(path)).isEmpty(); }

QStringList ResourceManager::getFiles(const QString& path)
{
    const QDir dir(path);
    if (!dir.exists())
        return {};
    return sortedFiles(dir);
}

bool ResourceManager::readText(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        KM_CRITICAL(kChannel, "Failed to load file: {0} - {1}", path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // -1 when there is no NUL byte; the whole file is taken then.
    const int end = bytes.indexOf('\0');
    text = QString::fromUtf8(bytes.constData(), end < 0 ? bytes.size() : end);
    return true;
}

bool ResourceManager::loadString(const QString& path, QString& out)
{
    QString text;
    if (!readText(path, text))
        return false;
    // Pairs go first: with the single "\r" replaced before them, "\r\n" would turn into two line
    // ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out = text;
    return true;
}

QString ResourceManager::loadString(const QString& path)
{
    QString text;
    if (!readText(path, text))
        return QString();
    // Unlike the other overload, a lone "\r" is dropped and not turned into a line end: "a\rb"
    // gives "ab".
    text.remove(QLatin1Char('\r'));
    return text;
}

bool ResourceManager::loadStrings(const QString& directory, const QString& nameFilter, QString& out)
{
    QDir dir(directory);
    if (!dir.exists()) {
        KM_CRITICAL(kChannel, "Directory does not exist: {0}", directory);
        return false;
    }
    dir.setNameFilters({ nameFilter });
    // Texts are appended to what `out` already holds, with nothing between them. A file that
    // cannot be read is logged and left out, and the result is still true.
    for (const QString& name : sortedFiles(dir)) {
        QString text;
        if (readText(dir.filePath(name), text))
            out.append(text);
    }
    return true;
}

QString ResourceManager::resolvePath(const QString& path) { return path; }

} // namespace KeltoManager::Resource
