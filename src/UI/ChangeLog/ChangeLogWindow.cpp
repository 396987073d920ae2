/*
 * Joins the numbered change log pages into one HTML document and shows it read-only. The
 * constructor does all the loading: it lists the folder, lets pageOrder choose and sort the names,
 * fills in the placeholders and starts a one-shot timer that scrolls to the end.
 * showOncePerVersion is the entry that asks the marker first and creates a window only when the
 * marker agrees.
 */
#include "UI/ChangeLog/ChangeLogWindow.h"

#include "Application/Application.h"
#include "Application/ChangeLogMarker.h"
#include "Logging/Logging.h"
#include "Resource/I_ResourceManager.h"

#include <QGridLayout>
#include <QMap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace KeltoManager::UI {
namespace {

// Needs its final slash: page names are appended to it directly.
const char* const kFolder = ":/changelog/";
// The layout must settle before the scroll bar knows its range.
const int kScrollDelayMs = 20;

} // namespace

ChangeLogWindow::ChangeLogWindow(Resource::I_ResourceManager* resources)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      textEdit(new QTextEdit(this)),
      scrollTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("ChangeLogWindow"));
    resize(627, 578);
    auto* layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    layout->setContentsMargins(2, 2, 2, 2);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setReadOnly(true);
    textEdit->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(textEdit, 0, 0);
    setWindowTitle(tr("Veranto Kelto Manager Changelog ") + QString::fromLatin1(kProgramVersion)
                   + tr(" [build_time: %1 @ %2]").arg(QStringLiteral(__DATE__), QStringLiteral(__TIME__)));

    const QString folder = resources->resolvePath(QString::fromLatin1(kFolder));
    QStringList pages;
    for (const QString& name : pageOrder(resources->getFiles(folder))) {
        const QString page = resources->loadString(folder + name);
        // A page that failed to load comes back empty; leaving it out avoids two rules in a row.
        if (!page.isEmpty())
            pages.append(page);
    }
    QString html = pages.join(QStringLiteral("<hr/>"));
    // Done on the joined text, so the placeholders are filled in on all pages at once.
    html.replace(QStringLiteral("__PRODUCT__"), QStringLiteral("Veranto Kelto"));
    html.replace(QStringLiteral("__PROGRAM_NAME__"), QStringLiteral("Veranto Kelto Manager 2.exe"));
    textEdit->setHtml(QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>"));

    scrollTimer->setSingleShot(true);
    scrollTimer->setInterval(kScrollDelayMs);
    connect(scrollTimer, &QTimer::timeout, this, &ChangeLogWindow::scrollToNewest);
    scrollTimer->start();
}

ChangeLogWindow* ChangeLogWindow::showOncePerVersion(const ChangeLogMarker& marker, Resource::I_ResourceManager* resources)
{
    // Asked before anything is built: when the marker refuses, no page is read.
    if (!marker.claimShowing()) {
        KM_CORE_LOG(spdlog::level::info, "change log shown before");
        return nullptr;
    }
    KM_CORE_LOG(spdlog::level::info, "showing change log");
    auto* window = new ChangeLogWindow(resources);
    // Set only on this path; whoever uses the constructor directly has to delete the window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

QStringList ChangeLogWindow::pageOrder(QStringList names)
{
    static const QRegularExpression numbered(QStringLiteral("^([0-9]+)_"));
    // Sorted as text so that the winner among equal numbers does not depend on the incoming order:
    // "02_b" comes before "2_a", so "2_a" is kept for number 2.
    names.sort();
    // The map's keys give numeric order: "10_x" sorts before "9_x" as text, but 9 comes out before
    // 10 here.
    QMap<qulonglong, QString> byNumber;
    for (const QString& name : qAsConst(names)) {
        const QRegularExpressionMatch match = numbered.match(name);
        bool ok = false;
        const qulonglong number = match.captured(1).toULongLong(&ok);
        // `ok` is also false for a number too large for 64 bits; such a name is dropped.
        if (match.hasMatch() && ok)
            byNumber.insert(number, name);
    }
    return byNumber.values();
}

void ChangeLogWindow::scrollToNewest()
{
    QScrollBar* bar = textEdit->verticalScrollBar();
    // The maximum is read when the timer fires, not when the text is set, as it grows with the
    // layout.
    bar->setValue(bar->maximum());
}

} // namespace KeltoManager::UI
