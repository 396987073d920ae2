#pragma once

#include "Manager/DisplayFormat.h"

#include <QFont>
#include <QString>

class QPaintDevice;

namespace KeltoManager::UI::UniverseLabel {

// The label a port shows for its universe text (decimal, as the script set it) in the display
// format. Text that is no 16-bit decimal number reads as universe 0 in the formats that
// convert it; Decimal and unknown formats show the text unchanged.
QString text(const QString& universeText, DisplayFormat format);

// Universes in letters, bijective base 26: 1 "A", 26 "Z", 27 "AA", 702 "ZZ", 703 "AAA"; 0 "0".
QString letters(quint32 universe);

// The point size of the universe label for a port of that height (at least 1).
qreal pointSize(const QString& universeText, DisplayFormat format, qreal height);

// The width a label may take in a port of that width: inside the box's frame, with a small gap.
qreal room(qreal portWidth);

// Makes the font smaller, when needed, so that the label is at most `width` wide on the device.
void fitToWidth(QFont& font, const QString& label, qreal width, QPaintDevice* device);

} // namespace KeltoManager::UI::UniverseLabel
