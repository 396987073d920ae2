#include "Application/ChangeLogMarker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using KeltoManager::ChangeLogMarker;

class TestChangeLogMarker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartOnlyOnce()
    {
        QTemporaryDir temp;
        const ChangeLogMarker marker(temp.path(), QStringLiteral("2.1.0.2"));
        QCOMPARE(marker.path(), temp.path() + QStringLiteral("/2.1.0.2.zt2"));
        QVERIFY(marker.claimFirstStart());
        QVERIFY(QFile::exists(marker.path()));
        QCOMPARE(QFileInfo(marker.path()).size(), 0);
        QVERIFY(!marker.claimFirstStart());
        // Another version shows its change log again.
        QVERIFY(ChangeLogMarker(temp.path(), QStringLiteral("2.1.0.3")).claimFirstStart());
    }

    void plantedSymlinkIsNeverFollowed()
    {
        QTemporaryDir temp;
        const QString victim = temp.filePath(QStringLiteral("victim"));
        const ChangeLogMarker marker(temp.path(), QStringLiteral("2.1.0.2"));
        QVERIFY(QFile::link(victim, marker.path())); // dangling: opening it for reading fails
        QVERIFY(!marker.claimFirstStart());
        QVERIFY(!QFile::exists(victim));

        QFile target(victim);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("keep");
        target.close();
        QVERIFY(!marker.claimFirstStart());
        QCOMPARE(QFileInfo(victim).size(), 4);
    }

    void uncreatableMarkerShowsEveryTime()
    {
        const ChangeLogMarker marker(QStringLiteral("/nonexistent-folder-of-kelto"), QStringLiteral("2.1.0.2"));
        QVERIFY(marker.claimFirstStart());
        QVERIFY(marker.claimFirstStart());
    }
};

QTEST_GUILESS_MAIN(TestChangeLogMarker)
#include "tst_ChangeLogMarker.moc"
