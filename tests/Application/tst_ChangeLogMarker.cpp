/*
 * Checks that claimShowing() says yes once per version and folder, with an empty file as its
 * memory. Each test works in its own temporary folder, apart from the one that needs a folder that
 * does not exist.
 */
#include "Application/ChangeLogMarker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using KeltoManager::ChangeLogMarker;

class TestChangeLogMarker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownOnceUntilTheVersionChanges()
    {
        QTemporaryDir temp;
        const ChangeLogMarker marker(temp.path(), QStringLiteral("2.1.0.2"));
        QCOMPARE(marker.path(), temp.path() + QStringLiteral("/2.1.0.2.zt2"));
        QVERIFY(marker.claimShowing());
        QVERIFY(QFile::exists(marker.path()));
        QCOMPARE(QFileInfo(marker.path()).size(), 0);
        QVERIFY(!marker.claimShowing());
        // Another version shows its change log again.
        QVERIFY(ChangeLogMarker(temp.path(), QStringLiteral("2.1.0.3")).claimShowing());
    }

    // A link at the marker's path counts as a marker already there, whether or not its target
    // exists, and the target is neither created nor changed.
    void plantedSymlinkIsNeverFollowed()
    {
        QTemporaryDir temp;
        const QString victim = temp.filePath(QStringLiteral("victim"));
        const ChangeLogMarker marker(temp.path(), QStringLiteral("2.1.0.2"));
        QVERIFY(QFile::link(victim, marker.path())); // dangling: opening it for reading fails
        QVERIFY(!marker.claimShowing());
        QVERIFY(!QFile::exists(victim));

        QFile target(victim);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("keep");
        target.close();
        QVERIFY(!marker.claimShowing());
        // Still the 4 bytes of "keep": the claim has not truncated the target.
        QCOMPARE(QFileInfo(victim).size(), 4);
    }

    void runningVersionInTheTempFolder()
    {
        QTemporaryDir temp;
        // qgetenv returns an empty array for both an unset and an empty variable, so this flag
        // decides how to restore it.
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        const ChangeLogMarker marker = ChangeLogMarker::forRunningVersion();
        // Restored before the comparison, which would return on failure and leave the changed
        // folder to later tests.
        if (wasSet)
            qputenv("TMPDIR", previous);
        else
            qunsetenv("TMPDIR");
        QCOMPARE(marker.path(), temp.path() + QStringLiteral("/2.1.0.2.zt2"));
    }

    void uncreatableMarkerShowsEveryTime()
    {
        // With no place for a marker the answer stays yes, so the change log is shown again rather
        // than lost.
        const ChangeLogMarker marker(QStringLiteral("/nonexistent-folder-of-kelto"), QStringLiteral("2.1.0.2"));
        QVERIFY(marker.claimShowing());
        QVERIFY(marker.claimShowing());
    }
};

QTEST_GUILESS_MAIN(TestChangeLogMarker)
#include "tst_ChangeLogMarker.moc"
