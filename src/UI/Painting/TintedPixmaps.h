#pragma once

#include <QCache>
#include <QColor>
#include <QHash>
#include <QPair>
#include <QPixmap>
#include <QString>

namespace KeltoManager::UI {

// Pictures recoloured by painting a colour over them in the source-in mode: every pixel takes
// the colour and keeps its own alpha, so tinting an already tinted picture again gives the same
// result as tinting the original. One cache per list, keyed by (picture, colour), lets the
// thousands of ports of a large list share a handful of pixmaps. GUI thread only.
class TintedPixmaps {
public:
    // The picture read from path; a null pixmap when it cannot be read.
    QPixmap original(const QString& path);
    // The picture tinted with the colour (an invalid colour paints as Qt paints it: black).
    QPixmap tinted(const QString& path, const QColor& colour);

    static QPixmap tint(const QPixmap& picture, const QColor& colour);

private:
    using Key = QPair<QString, quint64>;

    QHash<QString, QPixmap> originals;
    // Bounded in bytes: a script that walks through many colours must not keep them all.
    QCache<Key, QPixmap> tints{ 64 * 1024 * 1024 };
};

} // namespace KeltoManager::UI
