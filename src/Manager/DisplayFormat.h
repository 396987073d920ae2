#pragma once

#include <QMetaType>

namespace KeltoManager {

// How universe numbers are shown, in the order of the main window's "Universe Display" box.
enum class DisplayFormat {
    Decimal = 0,
    Hex = 1,
    Base16 = 2,
    Letters = 3,
};

// The box's item index as a format; anything but 1 to 3 (an empty box gives -1) is Decimal.
inline DisplayFormat displayFormatFromIndex(int index)
{
    return index >= 1 && index <= 3 ? static_cast<DisplayFormat>(index) : DisplayFormat::Decimal;
}

} // namespace KeltoManager

Q_DECLARE_METATYPE(KeltoManager::DisplayFormat)
