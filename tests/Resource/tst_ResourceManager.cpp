/*
 * Runs the resource manager's text loading and folder queries against a small tree in a temporary
 * folder. initTestCase writes that tree once and the later slots only read it, so a file added
 * there can also change the exact listings and joined text they compare.
 */
#include "Logging/Logging.h"
#include "Resource/ResourceManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using KeltoManager::Resource::ResourceManager;

class TestResourceManager : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    // A failed QVERIFY returns from this helper only, not from its caller, but it still fails
    // initTestCase, and Qt Test then skips the tests that need the files.
    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = folder.filePath(relative);
        // QFile creates a missing file but not its missing parent folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        QVERIFY(folder.isValid());
        write(QStringLiteral("css/b.css"), "b{}\r\n");
        write(QStringLiteral("css/A.css"), "a{}\r\n");
        write(QStringLiteral("css/c.txt"), "not css");
        write(QStringLiteral("css/sub/d.css"), "nested");
        write(QStringLiteral("crlf.css"), "line1\r\nline2\rline3\n");
        // The explicit length keeps the bytes behind the NUL: 6 + 1 + 5 = 12. Without it the array
        // would already end at "before".
        write(QStringLiteral("nul.txt"), QByteArray("before\0after", 12));
        write(QStringLiteral("utf8.txt"), "gr\xc3\xbc\xc3\x9f");
        QDir().mkpath(folder.filePath(QStringLiteral("onlydirs/sub")));
    }

    void loadStringNormalisesLineEnds()
    {
        ResourceManager& resources = ResourceManager::instance();
        QString out = QStringLiteral("unchanged");
        QVERIFY(resources.loadString(folder.filePath(QStringLiteral("crlf.css")), out));
        QCOMPARE(out, QStringLiteral("line1\nline2\nline3\n"));
        // This overload drops carriage returns, so "line2\rline3" joins up, while the one with an
        // output string turns a lone one into a line feed.
        QCOMPARE(resources.loadString(folder.filePath(QStringLiteral("crlf.css"))), QStringLiteral("line1\nline2line3\n"));
    }

    void textEndsAtNulAndIsUtf8()
    {
        ResourceManager& resources = ResourceManager::instance();
        QCOMPARE(resources.loadString(folder.filePath(QStringLiteral("nul.txt"))), QStringLiteral("before"));
        QCOMPARE(resources.loadString(folder.filePath(QStringLiteral("utf8.txt"))), QStringLiteral("gr\u00fc\u00df"));
    }

    void missingFile()
    {
        ResourceManager& resources = ResourceManager::instance();
        QString out = QStringLiteral("unchanged");
        // Failure is told by the return value and leaves the output as it was; the other overload
        // can only give an empty string.
        QVERIFY(!resources.loadString(folder.filePath(QStringLiteral("missing")), out));
        QCOMPARE(out, QStringLiteral("unchanged"));
        QCOMPARE(resources.loadString(folder.filePath(QStringLiteral("missing"))), QString());
    }

    void loadStringsInNameOrderIgnoringCase()
    {
        ResourceManager& resources = ResourceManager::instance();
        QString out = QStringLiteral(">");
        QVERIFY(resources.loadStrings(folder.filePath(QStringLiteral("css")), QStringLiteral("*.css"), out));
        // Text is added behind what the string already holds, and unlike in loadString the CR LF
        // pairs stay. The nested d.css is not picked up.
        QCOMPARE(out, QStringLiteral(">a{}\r\nb{}\r\n"));

        QString untouched = QStringLiteral("same");
        // A pattern without matches still succeeds; a missing folder does not.
        QVERIFY(resources.loadStrings(folder.filePath(QStringLiteral("css")), QStringLiteral("*.none"), untouched));
        QCOMPARE(untouched, QStringLiteral("same"));
        QVERIFY(!resources.loadStrings(folder.filePath(QStringLiteral("nowhere")), QStringLiteral("*.css"), untouched));
    }

    void foldersAndListings()
    {
        ResourceManager& resources = ResourceManager::instance();
        QCOMPARE(resources.getFiles(folder.filePath(QStringLiteral("css"))),
                 (QStringList{ "A.css", "b.css", "c.txt" }));
        QCOMPARE(resources.getFiles(folder.filePath(QStringLiteral("nowhere"))), QStringList());
        // Only files count here: onlydirs holds a subfolder and is still reported as empty.
        QVERIFY(resources.isFolderEmpty(folder.filePath(QStringLiteral("onlydirs"))));
        QVERIFY(!resources.isFolderEmpty(folder.filePath(QStringLiteral("css"))));
        QVERIFY(resources.folderExists(folder.filePath(QStringLiteral("css"))));
        QVERIFY(!resources.folderExists(folder.filePath(QStringLiteral("crlf.css"))));
        QVERIFY(resources.fileExists(folder.filePath(QStringLiteral("crlf.css"))));
        QVERIFY(!resources.fileExists(folder.filePath(QStringLiteral("css"))));
        // A Qt resource path, marked by its leading ":/", comes back unchanged.
        QCOMPARE(resources.resolvePath(QStringLiteral(":/scripts/x.lua")), QStringLiteral(":/scripts/x.lua"));
    }
};

QTEST_GUILESS_MAIN(TestResourceManager)
#include "tst_ResourceManager.moc"
