/*
 * Checks that the change log window puts its pages in number order, joins them into one read-only
 * document, opens on the newest and appears once per version. Pages come either from a fake
 * resource manager filled by the test or, in one test, from the resources embedded in the program.
 * The helpers find the text view and the scroll timer as child objects of the window, so the
 * view's object name and the timer's settings are part of what is tested. Version strings and page
 * counts are written into the tests and have to change together with the embedded log.
 */
#include "Application/ChangeLogMarker.h"
#include "Logging/Logging.h"
#include "Resource/ResourceManager.h"
#include "UI/ChangeLog/ChangeLogWindow.h"
#include "common/FakeResourceManager.h"
#include "common/GuiTestMain.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using KeltoManager::ChangeLogMarker;
using KeltoManager::UI::ChangeLogWindow;

namespace {

// Null when the window has no text edit of this object name.
QTextEdit* viewOf(ChangeLogWindow& window) { return window.findChild<QTextEdit*>(QStringLiteral("textEdit")); }

// The horizontal rules of the shown document.
int ruleCount(QTextEdit* view)
{
    int rules = 0;
    // Qt keeps a horizontal rule as a block property, not as text, so the rules can only be
    // counted by walking the blocks. The property's presence marks a rule; its value does not
    // matter here.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            ++rules;
    }
    return rules;
}

// Fires the window's scroll timer as the event loop would.
// The window's one-shot scroll timer, held back so that the test decides when it fires: a slow
// build could otherwise see it fire while the window is still being shown.
QTimer* heldScrollTimer(ChangeLogWindow& window)
{
    // Takes the first QTimer found below the window. The checks that follow make sure it is the
    // pending 20 ms one-shot, and a null result fails the calling test.
    QTimer* timer = window.findChild<QTimer*>();
    if (!timer || !timer->isActive() || !timer->isSingleShot() || timer->interval() != 20)
        return nullptr;
    timer->stop();
    return timer;
}

} // namespace

class TestChangeLogWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        // The macro must be used outside any namespace, which is why this class sits at global
        // scope. It registers the embedded files that the test with the real resource manager
        // reads.
        Q_INIT_RESOURCE(keltoresources);
    }

    void pagesInTheOrderOfTheirNumbers_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("order");

        // Sorting as text would put 10_k between 1_b and 2_c; the number in front has to decide.
        QTest::newRow("ten after nine") << QStringList{ "0_a", "1_b", "10_k", "2_c", "9_j" }
                                        << QStringList{ "0_a", "1_b", "2_c", "9_j", "10_k" };
        QTest::newRow("a gap drops nothing") << QStringList{ "0_a", "3_d", "12_m" } << QStringList{ "0_a", "3_d", "12_m" };
        QTest::newRow("names without a leading number are no pages")
            << QStringList{ "notes.txt", "v2_x", "_1", "1_b", "0_a" } << QStringList{ "0_a", "1_b" };
        QTest::newRow("leading zeros count as the number") << QStringList{ "02_c", "1_b" } << QStringList{ "1_b", "02_c" };
        // Two names share the number 1 and one survives. 1_old wins although it comes first in the
        // list; in alphabetical order it is the later of the two.
        QTest::newRow("the later name of one number stays") << QStringList{ "1_old", "1_new", "0_a" }
                                                            << QStringList{ "0_a", "1_old" };
        QTest::newRow("no pages") << QStringList() << QStringList();
    }

    void pagesInTheOrderOfTheirNumbers()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, order);
        QCOMPARE(ChangeLogWindow::pageOrder(names), order);
    }

    // The pages are joined oldest first with a rule between each two, the placeholders are
    // filled in, and files that are no pages stay out.
    void joinsThePagesOfTheFolder()
    {
        KeltoTest::FakeResourceManager resources;
        // Listed in the order expected on screen. By name the pages would come as 0, 1, 10, 12, 2,
        // 9, so a plain text sort fails the comparison below.
        const QStringList numbers = { "0", "1", "2", "9", "10", "12" };
        for (const QString& number : numbers)
            resources.files.insert(QStringLiteral(":/changelog/%1_v.kelto").arg(number),
                                   QStringLiteral("<p>Page %1 of __PRODUCT__ nodes, run __PROGRAM_NAME__</p>\r\n").arg(number));
        resources.files.insert(QStringLiteral(":/changelog/readme.kelto"), QStringLiteral("<p>Not a page</p>"));

        ChangeLogWindow window(&resources);
        QTextEdit* view = viewOf(window);
        QVERIFY(view);
        QVERIFY(view->isReadOnly());
        QCOMPARE(view->textInteractionFlags(), Qt::NoTextInteraction);

        const QString text = view->toPlainText();
        QVERIFY2(!text.contains(QStringLiteral("Not a page")), qPrintable(text));
        // A double underscore stands in the page source only around placeholders, so one left in
        // the text means a placeholder was not replaced.
        QVERIFY2(!text.contains(QStringLiteral("__")), qPrintable(text));
        static const QRegularExpression page(QStringLiteral("Page (\\d+) of Veranto Kelto nodes, run Veranto Kelto Manager 2\\.exe"));
        QStringList shown;
        auto matches = page.globalMatch(text);
        while (matches.hasNext())
            shown.append(matches.next().captured(1));
        // The captured numbers are in document order, so this one comparison catches a missing,
        // doubled or misplaced page.
        QCOMPARE(shown, numbers);
        // Rules stand between pages only, not before the first or after the last: six pages give
        // five.
        QCOMPARE(ruleCount(view), numbers.size() - 1);
    }

    void titleNamesVersionAndBuild()
    {
        KeltoTest::FakeResourceManager resources;
        ChangeLogWindow window(&resources);
        // The day may be padded with a space instead of a zero, the form in which the compiler's
        // __DATE__ writes one-digit days. The version is matched literally.
        QVERIFY2(QRegularExpression(QStringLiteral("^Veranto Kelto Manager Changelog 2\\.1\\.0\\.2 \\[build_time: "
                                                   "[A-Z][a-z]{2} [ 0-9]\\d \\d{4} @ \\d{2}:\\d{2}:\\d{2}\\]$"))
                     .match(window.windowTitle())
                     .hasMatch(),
                 qPrintable(window.windowTitle()));
        QVERIFY(!window.parent());
        QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                          | Qt::WindowContextHelpButtonHint)));
        QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    }

    // The program's own pages: fifteen versions, the oldest at the top, and the view opens
    // on the newest once its scroll timer fires.
    void embeddedLogOpensOnTheNewestVersion()
    {
        KeltoManager::Resource::ResourceManager resources;
        ChangeLogWindow window(&resources);
        // The timer has to be held before the window is shown: showing and waiting for exposure
        // run the event loop, where 20 ms can easily pass.
        QTimer* scrollTimer = heldScrollTimer(window);
        QVERIFY(scrollTimer);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTextEdit* view = viewOf(window);

        const QString text = view->toPlainText();
        static const QRegularExpression version(QStringLiteral("Version (\\S+)"));
        QStringList versions;
        auto matches = version.globalMatch(text);
        while (matches.hasNext())
            versions.append(matches.next().captured(1));
        // One "Version" heading is expected per page, so the count, the last version and the 14
        // rules below all move when a page is added.
        QCOMPARE(versions.size(), 15);
        QCOMPARE(versions.first(), QStringLiteral("2.0.0.0-beta"));
        QCOMPARE(versions.last(), QStringLiteral("2.1.0.2"));
        QCOMPARE(ruleCount(view), 14);
        QVERIFY2(!text.contains(QStringLiteral("__")), "a placeholder was left");

        QScrollBar* bar = view->verticalScrollBar();
        // Without something to scroll, the start and the end would be the same position and the
        // check after the timer would prove nothing.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        // QTimer's timeout is a private signal that other code cannot emit, so it is invoked by
        // name. In the same thread this runs the connected slots before returning, and the scroll
        // bar can be read right away.
        QMetaObject::invokeMethod(scrollTimer, "timeout");
        QCOMPARE(bar->value(), bar->maximum());
    }

    // Once per version: the first start shows a window that frees itself when closed, the
    // next start of the same version shows none, a new version shows it again.
    void shownOncePerVersion()
    {
        QTemporaryDir temp;
        KeltoTest::FakeResourceManager resources;
        const ChangeLogMarker marker(temp.path(), QStringLiteral("2.1.0.2"));

        // The QPointer turns null when the window is deleted, which is how the test sees that
        // closing also frees it.
        QPointer<ChangeLogWindow> first = ChangeLogWindow::showOncePerVersion(marker, &resources);
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QVERIFY(!first->isModal());
        QVERIFY(QFile::exists(marker.path()));
        first->close();
        // A deferred delete normally waits for the event loop to come round; this delivers it now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(first.isNull(), "a closed change log stays in memory");

        QVERIFY(!ChangeLogWindow::showOncePerVersion(marker, &resources));
        // Same folder, higher version: the marker left by the earlier version must not hold this
        // window back. The scoped pointer deletes it, as nothing here closes it.
        QScopedPointer<ChangeLogWindow> next(
            ChangeLogWindow::showOncePerVersion(ChangeLogMarker(temp.path(), QStringLiteral("2.1.0.3")), &resources));
        QVERIFY(next);
    }
};

KELTO_GUI_TEST_MAIN(TestChangeLogWindow)
#include "tst_ChangeLogWindow.moc"
