#include "Config/DynamicConfig.h"
#include "common/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

// The ".cfg" text parser. Writing is lossy once (empty texts are written but skipped on
// reading), so a record read back from its own text must then write that same text again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = KeltoTest::fuzzSetUp({ "DYNAMICCONFIG" });
    Q_UNUSED(ready)

    KeltoManager::Config::DynamicConfig config;
    config.fromString(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    KeltoManager::Config::DynamicConfig normalised;
    normalised.fromString(config.toString());
    const QString written = normalised.toString();
    KeltoManager::Config::DynamicConfig reread;
    reread.fromString(written);
    if (reread.toString() != written)
        __builtin_trap();
    return 0;
}
