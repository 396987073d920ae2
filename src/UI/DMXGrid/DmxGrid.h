#pragma once

#include <QList>

class QGraphicsScene;
class QGraphicsView;

namespace KeltoManager::UI {

class DMXChannel;

// The 512-cell grid that the DMX generator and the DMX monitor draw: 16 rows of 32 cells.
namespace DmxGrid {

inline constexpr int kChannels = 512;
inline constexpr int kColumns = 32;
inline constexpr float kSceneWidth = 1280;
inline constexpr float kSceneHeight = 640;
inline constexpr float kPitch = 39.57143f; // 277/7
inline constexpr float kCellSize = 36.57143f; // 256/7
inline constexpr float kLeft = 9.5f;
inline constexpr float kTop = 6.5f;

// Lays the scene out, fits the view to it (stretched), and returns the cells in channel
// order, each at value 0 and showing its channel number. The scene owns the cells.
QList<DMXChannel*> build(QGraphicsScene& scene, QGraphicsView& view);

} // namespace DmxGrid

} // namespace KeltoManager::UI
