/*
 * Fills a scene with one cell per DMX channel and keeps the view stretched over it through an
 * event filter on the viewport.
 */
#include "UI/DMXGrid/DmxGrid.h"

#include "UI/DMXGrid/DMXChannel.h"

#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>

namespace KeltoManager::UI::DmxGrid {

namespace {

// Keeps the whole scene stretched over the view when the window is resized.
class RefitOnResize : public QObject {
public:
    explicit RefitOnResize(QGraphicsView& view) : QObject(&view), view(view) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            view.fitInView(view.sceneRect(), Qt::IgnoreAspectRatio);
        // The viewport must still handle the event itself.
        return false;
    }

private:
    QGraphicsView& view;
};

} // namespace

QList<DMXChannel*> build(QGraphicsScene& scene, QGraphicsView& view)
{
    const QRectF sceneRect(0, 0, kSceneWidth, kSceneHeight);
    scene.setSceneRect(sceneRect);
    view.fitInView(sceneRect, Qt::IgnoreAspectRatio);
    view.viewport()->installEventFilter(new RefitOnResize(view));
    QList<DMXChannel*> cells;
    cells.reserve(kChannels);
    for (int index = 0; index < kChannels; ++index) {
        const int row = index / kColumns;
        const int column = index % kColumns;
        // Index 33, channel 34, falls in row 1, column 1, at about x 49.1, y 46.1.
        auto* cell = new DMXChannel(float(column) * kPitch + kLeft, float(row) * kPitch + kTop, kCellSize, kCellSize);
        // A new cell holds 255; setting 0 gets past setValue()'s check for an unchanged value and
        // replaces the initial fill colour.
        cell->setValue(0);
        cell->setChannelText(QString::number(index + 1));
        cells.append(cell);
        scene.addItem(cell);
    }
    return cells;
}

} // namespace KeltoManager::UI::DmxGrid
