/*
 * Installs the dark theme once and checks what reaches the application: the registered fonts, the
 * joined style sheet, the images it names and the fonts that widgets end up with. main hides the
 * machine's fonts before the application object exists, then initTestCase builds the managers and
 * sets the theme. The later tests read that shared state through qApp, so they depend on
 * initTestCase having run and on the sheet staying in place. The last two tests pass other theme
 * numbers and names and compare the log lines.
 */
#include "Logging/Logging.h"
#include "Resource/ResourceManager.h"
#include "UI/ThemeManager/ThemeManager.h"
#include "common/GuiTestMain.h"
#include "common/LogCapture.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using KeltoManager::UI::ThemeManager;
using KeltoTest::LogCapture;

namespace {

const char* const kThemeFolder = ":/stylesheets/themes/dark/";

// Gives an empty string when the file can't be opened, so callers check for existence or for empty
// text themselves.
QString embeddedText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Kept at file scope because a Qt message handler is a plain function pointer and can't carry an
// object with it.
QStringList warnings;

void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Warnings, critical and fatal messages are kept. Nothing is printed while this handler is
    // installed, so the test shows the list itself when it fails.
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings.append(message);
}

} // namespace

// The dark theme as the program installs it, on a machine whose own fonts are hidden (see
// main), so only the fonts the theme manager registers can be found.
class TestThemeManager : public QObject {
    Q_OBJECT

    std::unique_ptr<KeltoManager::Resource::ResourceManager> resources;
    // Declared after resources, so it is destroyed first, while the pointer it was given is still
    // valid.
    std::unique_ptr<ThemeManager> theme;

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        // Listed before either manager exists: a family found here would come from the machine,
        // and the later font checks would prove nothing.
        const QStringList before = QFontDatabase().families();
        QVERIFY2(!before.contains(QStringLiteral("Noto Mono")) && !before.contains(QStringLiteral("Source Code Pro")),
                 qPrintable(before.join(QLatin1Char(','))));
        resources = std::make_unique<KeltoManager::Resource::ResourceManager>();
        theme = std::make_unique<ThemeManager>(resources.get());
        // Before a sheet is installed: with one, the application's style is the sheet's wrapper.
        QCOMPARE(qApp->style()->objectName(), QStringLiteral("fusion"));
        // Building the manager must leave the sheet empty, so the text compared later can be put
        // down to setTheme.
        QVERIFY(qApp->styleSheet().isEmpty());
        theme->setTheme(ThemeManager::Dark);
    }

    void embeddedFontsAreRegistered()
    {
        const QStringList families = QFontDatabase().families();
        QVERIFY2(families.contains(QStringLiteral("Source Code Pro")), qPrintable(families.join(QLatin1Char(','))));
        QVERIFY2(families.contains(QStringLiteral("Noto Mono")), qPrintable(families.join(QLatin1Char(','))));
        // QFontInfo names the font that was really matched, while QFont::family() would just echo
        // the request.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Source Code Pro"))).family(), QStringLiteral("Source Code Pro"));
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Droid Sans Mono"))).family(), QStringLiteral("Noto Mono"));
        // With two fonts only, a fallback could find Noto Mono by chance: the mapping must exist.
        QVERIFY(QFont::substitutes(QStringLiteral("Droid Sans Mono")).contains(QStringLiteral("Noto Mono"), Qt::CaseInsensitive));
    }

    void styleSheetIsMainFileThenCssFilesInNameOrderIgnoringCase()
    {
        // Case-sensitive order would put ui_theme_KeltoUIModularList.css first.
        const QStringList order = { "dark_CheckBox", "dark_ComboBox",   "dark_LineEdit",   "dark_ListWidget",
                                    "dark_Menu",     "dark_PushButton", "dark_QFrame",     "dark_QSpinBox",
                                    "dark_QToolTip", "dark_ScrollBar",  "dark_StackedWidget", "dark_Tab",
                                    "dark_TableWidget", "dark_ToolBar", "dark_TreeView",   "KeltoUIModularList" };
        // The parts are appended with no separator, and the comparison is exact. Order matters
        // because, of two equally specific rules in a Qt style sheet, the later one wins.
        QString expected = embeddedText(QString::fromLatin1(kThemeFolder) + "ui_theme_dark_Main.main_css");
        QVERIFY(!expected.isEmpty());
        for (const QString& part : order) {
            const QString path = QString::fromLatin1(kThemeFolder) + "ui_theme_" + part + ".css";
            QVERIFY2(QFile::exists(path), qPrintable(path));
            expected += embeddedText(path);
        }
        // The sixteen parts and the main file make 17. A file added to the folder fails here until
        // it is listed above.
        QCOMPARE(QDir(QString::fromLatin1(kThemeFolder)).entryList(QDir::Files).size(), order.size() + 1);
        QCOMPARE(qApp->styleSheet(), expected);
    }

    void everyImageTheStyleSheetNamesLoads()
    {
        // Captures whatever stands between the brackets, so url(:/img/a.png) gives :/img/a.png.
        // Quotes would become part of the path.
        static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        QStringList images;
        for (auto it = url.globalMatch(qApp->styleSheet()); it.hasNext();)
            images.append(it.next().captured(1));
        images.removeDuplicates();
        // Two known names guard against a pattern that matches nothing, which would let the loop
        // below pass without loading an image.
        QVERIFY(images.contains(QStringLiteral(":/img/CHECKBOX_ON_dark.png")));
        QVERIFY(images.contains(QStringLiteral(":/img/theme/Scroll_MID_V.png")));
        for (const QString& image : qAsConst(images))
            QVERIFY2(!QImage(image).isNull(), qPrintable(image));
    }

    // Widgets polished with the sheet: it parses, the lists take the monospace font at
    // 8 pt (found as Noto Mono), the tables at 10 pt, everything else Verdana.
    void widgetsTakeTheSheetsFonts()
    {
        warnings.clear();
        // No check stands between this line and the one that restores the handler, because a
        // failing QVERIFY returns at once and would leave recordWarnings installed.
        const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
        QWidget window;
        auto* list = new QTreeWidget(&window);
        // The accessible name is all that sets this tree apart from otherTree, so the different
        // fonts expected below hang on it.
        list->setAccessibleName(QStringLiteral("list"));
        auto* otherTree = new QTreeWidget(&window);
        auto* table = new QTableWidget(&window);
        window.show();
        // Polishing applies the sheet at once, so the fonts can be read without waiting for
        // events.
        list->ensurePolished();
        otherTree->ensurePolished();
        table->ensurePolished();
        qInstallMessageHandler(previous);

        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        QCOMPARE(QFontInfo(list->font()).family(), QStringLiteral("Noto Mono"));
        QCOMPARE(list->font().pointSize(), 8);
        QCOMPARE(QFontInfo(table->font()).family(), QStringLiteral("Noto Mono"));
        QCOMPARE(table->font().pointSize(), 10);
        // Compared as the requested name: with the machine's fonts hidden, QFontInfo would report
        // a substitute.
        QCOMPARE(otherTree->font().family(), QStringLiteral("Verdana"));
    }

    void otherThemesChangeNothing_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("light") << 0 << QStringList{ "warning: Light style not implemented yet" };
        QTest::newRow("two") << 2 << QStringList{};
        QTest::newRow("negative") << -1 << QStringList{};
    }

    void otherThemesChangeNothing()
    {
        QFETCH(int, number);
        QFETCH(QStringList, logged);
        const QString dark = qApp->styleSheet();
        // Without this, two empty sheets would compare as equal and the test would pass.
        QVERIFY(!dark.isEmpty());
        LogCapture log("THEMEMANAGER");
        theme->setTheme(number);
        QCOMPARE(qApp->styleSheet(), dark);
        QCOMPARE(log.lines(), logged);
    }

    void loadThemeReportsMissingThemes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("dark") << "dark" << true << QStringList{ "info: Loaded theme dark" };
        QTest::newRow("light") << "light" << false << QStringList{ "error: Failed to load theme \"light\"" };
    }

    void loadThemeReportsMissingThemes()
    {
        QFETCH(QString, name);
        QFETCH(bool, loaded);
        QFETCH(QStringList, logged);
        LogCapture log("THEMEMANAGER");
        QString text;
        QCOMPARE(theme->loadTheme(name, text), loaded);
        QCOMPARE(log.lines(), logged);
        // The text must be empty exactly when loading fails: for "light", loaded is false and an
        // empty text is expected.
        QCOMPARE(text.isEmpty(), !loaded);
    }
};

int main(int argc, char** argv)
{
    // Registers the compiled-in resources explicitly, as Qt requires when they are linked from a
    // static library.
    Q_INIT_RESOURCE(keltoresources);
    // An empty font configuration: the machine's fonts (Noto Mono may be installed) must not
    // stand in for the embedded ones.
    const QString config = QDir::temp().filePath(QStringLiteral("kelto-no-fonts-%1.conf").arg(QCoreApplication::applicationPid()));
    {
        // The inner scope closes the file, and so writes it out, before fontconfig reads it. The
        // process id in its name keeps parallel runs apart.
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n") < 0)
            return 1;
    }
    // Must come before the application object, since fontconfig reads this variable when it loads
    // its configuration.
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config));
    int status = 0;
    {
        // The scope destroys the test and its managers first, then the application, and the file
        // is removed after both.
        KeltoTest::GuiApplication app(argc, argv);
        TestThemeManager test;
        status = QTest::qExec(&test, argc, argv);
    }
    QFile::remove(config);
    return status;
}

#include "tst_ThemeManager.moc"
