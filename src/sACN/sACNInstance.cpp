/*
 * Keeps the one controller as a function-local static, built thread-safely.
 */
#include "Network/I_NetworkAccess.h"
#include "sACN/sACN.h"

namespace KeltoManager::sACN {

sACN& sACN::instance()
{
    static sACN controller(Network::systemNetwork());
    return controller;
}

} // namespace KeltoManager::sACN
