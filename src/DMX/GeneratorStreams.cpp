/*
 * Hands out one process-wide record, constructed on the first call.
 */
#include "DMX/GeneratorStreams.h"

namespace KeltoManager::DMX {

GeneratorStreams& GeneratorStreams::instance()
{
    static GeneratorStreams streams;
    return streams;
}

} // namespace KeltoManager::DMX
