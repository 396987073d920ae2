/*
 * Creates the universe window through ViewFactory on the software scene graph, drives it with
 * mouse clicks and checks what the controller, the window model and the drawn items then report.
 * initTestCase sets up the QML engine and resource manager that later tests share; a test that
 * needs a window opens it with openWindow and ends with closeWindow. The controller and
 * WindowModel outlive the windows, so a selection made in one test is still there in the next.
 * Items are looked up by objectName among those built so far, so a lookup may have to wait for a
 * view to create its delegates.
 */
#include "Application/Application.h"
#include "Logging/Logging.h"
#include "QML/UniverseViewController.h"
#include "QML/ViewFactory.h"
#include "QML/WindowModel.h"
#include "Resource/ResourceManager.h"
#include "common/FakeResourceManager.h"
#include "common/GuiTestMain.h"
#include "common/LogCapture.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using KeltoManager::UniverseViewController;
using KeltoManager::ViewFactory;
using KeltoManager::WindowModel;

namespace {

// Filled by the message handler and by the engine's warnings signal, so one QML warning may be
// listed twice; the tests ask only whether the list is empty.
QStringList qtWarnings;

// Takes the place of the previous handler without calling it, so while it is installed messages
// are not printed: warnings and worse are kept here, debug and info messages are dropped.
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        qtWarnings.append(message);
}

UniverseViewController* controller()
{
    return static_cast<UniverseViewController*>(UniverseViewController::provide(nullptr, nullptr));
}

// Every item drawn below root (views parent their delegates as items only).
QList<QQuickItem*> itemsBelow(QQuickItem* root)
{
    // Depth first, each parent ahead of its own children. Hidden items are listed too, so a caller
    // that cares must test visibility itself.
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        found.append(child);
        found.append(itemsBelow(child));
    }
    return found;
}

// Returns the first match, or null; root itself is not tested. Names such as universeNumber occur
// in several tiles, so the search has to start at the tile that is meant.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    for (QQuickItem* candidate : itemsBelow(root)) {
        if (candidate->objectName() == name)
            return candidate;
    }
    return nullptr;
}

QQuickItem* item(QQuickWindow* window, const QString& name) { return findItem(window->contentItem(), name); }

int itemsNamedLike(QQuickWindow* window, const QString& prefix)
{
    int count = 0;
    for (const QQuickItem* candidate : itemsBelow(window->contentItem())) {
        if (candidate->objectName().startsWith(prefix))
            ++count;
    }
    return count;
}

// The item lies inside the window, where the user can see it.
bool inView(QQuickWindow* window, QQuickItem* target)
{
    // Null counts as not in view, so the result of item() can be passed straight in while a
    // delegate does not exist yet.
    if (!target || !target->isVisible())
        return false;
    const QRectF onWindow = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
    // The whole rectangle must fit: in a window 1280 wide, an item 100 wide at x = 1200 ends at
    // 1300 and fails.
    return QRectF(0, 0, window->width(), window->height()).contains(onWindow);
}

// The event goes to the window at the target's centre, not to the target itself, so the target
// must be in view and uncovered to receive it.
void click(QQuickWindow* window, QQuickItem* target)
{
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// A resource tree whose window file is missing.
class MissingWindowResources : public KeltoTest::FakeResourceManager {
public:
    QString resolvePath(const QString& path) override
    {
        // Only the window's own file is redirected; other paths pass unchanged, so the load fails
        // for that one reason.
        return path.endsWith(QStringLiteral("UniverseView.qml")) ? QStringLiteral(":/QML/UniverseView/Missing.qml") : path;
    }
};

} // namespace

// The universe window as the program makes it, drawn by the software renderer.
class TestUniverseView : public QObject {
    Q_OBJECT

    std::unique_ptr<KeltoManager::Resource::ResourceManager> resources;

    QQuickWindow* openWindow()
    {
        // Cleared before the window is made, so that warnings raised while it loads still count.
        qtWarnings.clear();
        auto* window = qobject_cast<QQuickWindow*>(ViewFactory::CreateWindowComponent(KeltoManager::qmlEngine, resources.get()));
        if (window)
            (void)QTest::qWaitForWindowExposed(window);
        return window;
    }

    void closeWindow(QQuickWindow* window)
    {
        // The guard turns null once the window is destroyed. The wait runs the event loop, which a
        // deferred deletion needs; afterwards the caller's pointer dangles.
        QPointer<QQuickWindow> guard(window);
        window->close();
        QTRY_VERIFY(guard.isNull());
    }

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        Q_INIT_RESOURCE(keltoresources);
        // Has to come before the first QQuickWindow is created, since the backend cannot be
        // changed after that.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        qInstallMessageHandler(recordWarnings);
        KeltoManager::qmlEngine = new QQmlApplicationEngine(qApp);
        // Set before any QML is loaded, so that bindings that read __DEBUG find it from the start.
        KeltoManager::qmlEngine->rootContext()->setContextProperty(QStringLiteral("__DEBUG"), false);
        connect(KeltoManager::qmlEngine, &QQmlEngine::warnings, this, [](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qtWarnings.append(error.toString());
        });
        resources = std::make_unique<KeltoManager::Resource::ResourceManager>();
        ViewFactory::registerQmlTypes(*resources);
    }

    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void tabsOfSixtyFourUniverses()
    {
        const QStringList tabs = controller()->universeTabList();
        // 1000 tabs of 64 make 64,000 universes. Tab i starts at 64 * i, so the last one starts at
        // 999 * 64 = 63936 and ends 63 later.
        QCOMPARE(tabs.size(), 1000);
        QCOMPARE(tabs.first(), QStringLiteral("0 - 63"));
        QCOMPARE(tabs.at(1), QStringLiteral("64 - 127"));
        QCOMPARE(tabs.last(), QStringLiteral("63936 - 63999"));
        QCOMPARE(int(controller()->universesPerTab()), 64);
        QCOMPARE(controller(), UniverseViewController::provide(nullptr, nullptr));
    }

    void writingAPropertyItAlreadyHoldsEmitsNothing()
    {
        QSignalSpy selected(controller(), &UniverseViewController::SelectedUniverseChanged);
        const int before = controller()->selectedUniverse();
        controller()->setSelectedUniverse(before);
        QCOMPARE(selected.count(), 0);
        controller()->setSelectedUniverse(before + 1);
        QCOMPARE(selected.count(), 1);
        // Put back, because the selection outlives this test.
        controller()->setSelectedUniverse(before);

        QList<const WindowModel*> titleChanges;
        const QMetaObject::Connection connection = connect(&WindowModel::instance(), &WindowModel::WindowTitleChanged, this,
                                                           [&titleChanges](const WindowModel* model) { titleChanges.append(model); });
        WindowModel::instance().setWindowTitle(WindowModel::instance().windowTitle());
        QCOMPARE(titleChanges.size(), 0);
        WindowModel::instance().setWindowTitle(QStringLiteral("Universes"));
        QCOMPARE(titleChanges, QList<const WindowModel*>{ &WindowModel::instance() });
        // The lambda writes to a local list by reference, so it must be disconnected before the
        // list goes out of scope; later title changes would otherwise write to a dead object.
        disconnect(connection);
        WindowModel::instance().setWindowTitle(QString());
    }

    // The window loads cleanly and makes only the tab buttons and pages in view.
    void windowLoadsWithoutWarnings()
    {
        QQuickWindow* window = openWindow();
        QVERIFY(window);
        QCOMPARE(WindowModel::instance().window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("Universe View"));
        QCOMPARE(window->size(), QSize(1280, 720));
        QVERIFY2(qtWarnings.isEmpty(), qPrintable(qtWarnings.join(QLatin1Char('\n'))));

        QVERIFY(item(window, QStringLiteral("tabButton_0")));
        const int buttons = itemsNamedLike(window, QStringLiteral("tabButton_"));
        // A view that built all its delegates would show 1000 buttons here. The bound leaves room
        // for those just outside the visible part.
        QVERIFY2(buttons < 50, qPrintable(QString::number(buttons)));
        QVERIFY2(itemsNamedLike(window, QStringLiteral("universeTab_")) <= 2, "pages away from the current one were built");
        QVERIFY(inView(window, item(window, QStringLiteral("universeTile_0"))));
        closeWindow(window);
    }

    // Clicking the tab of 960 - 1023 brings universe 999 into view, and clicking its tile
    // selects it.
    void switchingToUniverse999ShowsIt()
    {
        QQuickWindow* window = openWindow();
        QVERIFY(window);
        QQuickItem* tabList = item(window, QStringLiteral("tabList"));
        // Universe 999 is on tab 999 / 64 = 15, which starts at 15 * 64 = 960. Its button may not
        // exist until the list is scrolled there.
        QVERIFY(QMetaObject::invokeMethod(tabList, "positionViewAtIndex", Q_ARG(int, 15), Q_ARG(int, 2 /* Contain */)));
        QQuickItem* button = nullptr;
        // Looked up again on each try, because the button may be created only after the list has
        // moved.
        QTRY_VERIFY((button = item(window, QStringLiteral("tabButton_15"))) && inView(window, button));
        QCOMPARE(button->property("text").toString(), QStringLiteral("960 - 1023"));
        click(window, button);

        QQuickItem* pageList = item(window, QStringLiteral("pageList"));
        QTRY_COMPARE(pageList->property("currentIndex").toInt(), 15);
        QTRY_VERIFY(inView(window, item(window, QStringLiteral("universeTile_999"))));
        QQuickItem* tile = item(window, QStringLiteral("universeTile_999"));
        QCOMPARE(findItem(tile, QStringLiteral("universeNumber"))->property("text").toString(),
                 QStringLiteral("999"));
        // The view may have destroyed the first page or kept it outside the window; either is
        // accepted.
        QVERIFY(!item(window, QStringLiteral("universeTile_0")) || !inView(window, item(window, QStringLiteral("universeTile_0"))));

        click(window, tile);
        QCOMPARE(controller()->selectedUniverse(), 999);
        QVERIFY2(qtWarnings.isEmpty(), qPrintable(qtWarnings.join(QLatin1Char('\n'))));
        closeWindow(window);
    }

    // The sample figures: tile 14 of the first tab counts as active.
    void detailTileShowsTheSelectedUniverse()
    {
        QQuickWindow* window = openWindow();
        QVERIFY(window);
        // Universe 14 lies on the first tab, so no tab is clicked. The new window must open on
        // that page even when an earlier test left universe 999 selected.
        QQuickItem* tile = item(window, QStringLiteral("universeTile_14"));
        QVERIFY(inView(window, tile));
        click(window, tile);
        QCOMPARE(controller()->selectedUniverse(), 14);

        QQuickItem* detail = item(window, QStringLiteral("detailTile"));
        QVERIFY(detail);
        // Searched below the detail tile, since the clicked tile has a universeNumber of its own.
        QCOMPARE(findItem(detail, QStringLiteral("universeNumber"))->property("text").toString(),
                 QStringLiteral("14"));
        QCOMPARE(detail->property("activeUniverse").toBool(), true);
        const QList<int> counts = { detail->property("sacnCount").toInt(), detail->property("artnetCount").toInt(),
                                    detail->property("rttrplCount").toInt(), detail->property("rdmCount").toInt() };
        QCOMPARE(counts, (QList<int>{ 42, 28, 14, 14 }));
        closeWindow(window);
    }

    // Closing deletes the window; the next one is new and keeps the selected universe.
    void closingAndOpeningAgain()
    {
        // Chosen while no window is open, so the value has to survive in the controller through
        // two windows.
        controller()->setSelectedUniverse(77);
        QQuickWindow* first = openWindow();
        QVERIFY(first);
        closeWindow(first);
        QCOMPARE(WindowModel::instance().window(), nullptr);

        QQuickWindow* second = openWindow();
        QVERIFY(second);
        // Compared with the model and not with the first window, whose address may be used again
        // after its deletion.
        QCOMPARE(WindowModel::instance().window(), second);
        QCOMPARE(controller()->selectedUniverse(), 77);
        closeWindow(second);
    }

    void missingQmlLeavesNoWindowAndIsLogged()
    {
        MissingWindowResources missing;
        // Must exist before the window is requested, so that it catches the messages of the failed
        // load.
        KeltoTest::LogCapture capture(KeltoManager::Logging::kCoreLoggerName);
        QCOMPARE(ViewFactory::CreateWindowComponent(KeltoManager::qmlEngine, &missing), nullptr);
        QCOMPARE(WindowModel::instance().window(), nullptr);
        QCOMPARE(capture.messages(spdlog::level::warn), QStringList{ QStringLiteral("COMPONENT WAS NOT READY") });
        const QStringList errors = capture.messages(spdlog::level::err);
        // One error is expected beside the warning, and it must name the file that could not be
        // loaded.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("Missing.qml")), qPrintable(errors.first()));
    }
};

KELTO_GUI_TEST_MAIN(TestUniverseView)
#include "tst_UniverseView.moc"
