#pragma once

#include <QColor>

// The looks the RDM list and its configuration panel give their cells, in the modular
// list's codes: text styles (bit 0 bold, bit 1 italic, from 256 on the point size in the
// high byte) and alignments (Qt flags).
namespace KeltoManager::UI::RDMLook {

constexpr int kText10 = 0xA00;
constexpr int kText10Bold = 0xA01;
constexpr int kText12 = 0xC00;
constexpr int kText12Italic = 0xC02;
// Italic at the size the cell has.
constexpr int kItalic = 2;

constexpr int kAlignLeft = 0x81;
constexpr int kAlignCentre = 0x84;

constexpr int kRowHeight = 24;

inline QColor titleColour() { return QColor(255, 230, 100); }
inline QColor cellColour() { return QColor(220, 220, 220); }
inline QColor selectionColour() { return QColor(255, 0, 255); }
inline QColor alertColour() { return QColor(255, 0, 0); }
inline QColor white() { return QColor(255, 255, 255); }
inline QColor noSelectionColour() { return QColor(255, 241, 186); }

} // namespace KeltoManager::UI::RDMLook
