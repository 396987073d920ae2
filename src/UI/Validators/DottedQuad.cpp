/*
 * Builds the address pattern on the first call and shares it; leading zeros (001) pass.
 */
#include "UI/Validators/DottedQuad.h"

namespace KeltoManager::UI {

const QRegularExpression& dottedQuadPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])")));
    return pattern;
}

} // namespace KeltoManager::UI
