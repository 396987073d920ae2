/*
 * Pictures are read from disk or resources once per path, and each tint is made from that original
 * once per colour while it stays cached. Originals are kept without a limit, tints within a byte
 * budget.
 */
#include "UI/Painting/TintedPixmaps.h"

#include <QPainter>

namespace KeltoManager::UI {
namespace {

// Invalid colours get a key of their own: QColor() and opaque black share rgba().
quint64 colourKey(const QColor& colour)
{
    // rgba() fills 32 bits at most, so 2^32 can match no valid colour.
    return colour.isValid() ? quint64(colour.rgba()) : (quint64(1) << 32);
}

} // namespace

QPixmap TintedPixmaps::original(const QString& path)
{
    auto found = originals.constFind(path);
    if (found != originals.constEnd())
        return found.value();
    // A null pixmap is stored too, so an unreadable path is tried once.
    const QPixmap picture(path);
    originals.insert(path, picture);
    return picture;
}

QPixmap TintedPixmaps::tinted(const QString& path, const QColor& colour)
{
    const Key key(path, colourKey(colour));
    if (const QPixmap* cached = tints.object(key))
        return *cached;
    const QPixmap picture = tint(original(path), colour);
    // Four bytes per pixel: 100 by 50 costs 20000. A null picture still costs 1.
    const int cost = qMax(1, picture.width() * picture.height() * 4);
    tints.insert(key, new QPixmap(picture), cost);
    // Returns the local copy, since insert() deletes an object costlier than the whole cache.
    return picture;
}

QPixmap TintedPixmaps::tint(const QPixmap& picture, const QColor& colour)
{
    if (picture.isNull())
        return picture;
    QPixmap result(picture);
    result.detach();
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), colour);
    return result;
}

} // namespace KeltoManager::UI
