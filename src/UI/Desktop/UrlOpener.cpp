/*
 * Hands each address to a process-wide handler if one is set, otherwise to the desktop.
 */
#include "UI/Desktop/UrlOpener.h"

#include <QDesktopServices>

namespace KeltoManager::UI {
namespace {

UrlOpener::Handler& installed()
{
    // Built on first use, so it exists whenever it is called.
    static UrlOpener::Handler handler;
    return handler;
}

} // namespace

bool UrlOpener::open(const QUrl& url)
{
    const Handler& handler = installed();
    return handler ? handler(url) : QDesktopServices::openUrl(url);
}

void UrlOpener::setHandler(Handler handler) { installed() = std::move(handler); }

} // namespace KeltoManager::UI
