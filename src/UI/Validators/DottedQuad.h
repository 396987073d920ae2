#pragma once

#include <QRegularExpression>

namespace KeltoManager::UI {

// Four decimal octets 0..255 separated by dots, the whole text; what address fields accept.
const QRegularExpression& dottedQuadPattern();

} // namespace KeltoManager::UI
