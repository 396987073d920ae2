#pragma once

#include <QUrl>

#include <functional>

namespace KeltoManager::UI {

// Opens web pages in the desktop's default browser. Tests install a handler, so no browser starts.
class UrlOpener {
public:
    using Handler = std::function<bool(const QUrl& url)>;

    // False when nothing could open the address.
    static bool open(const QUrl& url);
    // An empty handler restores the desktop's browser.
    static void setHandler(Handler handler);
};

} // namespace KeltoManager::UI
