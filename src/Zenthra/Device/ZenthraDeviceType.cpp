/*
 * Turns a reply's type byte into a device type, and looks up that type's layout kind and profile
 * key in one table, so a new type with a layout needs a row there.
 */
#include "Zenthra/Device/ZenthraDeviceType.h"

namespace KeltoManager::Zenthra {
namespace {

struct TypeRow {
    int type;
    int layoutKind;
    const char* deviceClass;
};

constexpr TypeRow kTypes[] = {
    { ZenthraT4, 0, "zenthraT4" },     { ZenthraT16, 2, "zenthraT16" },  { ZenthraNova, 3, "zenthraNova" },
    { ZenthraD4, 1, "zenthraD4" },     { ZenthraLite, 4, "zenthraLite" }, { Belcor, 6, "belcor" },
    { ZenthraHue6, 5, "zenthrahue6" },
};

const TypeRow* rowOf(int deviceType)
{
    for (const TypeRow& row : kTypes) {
        if (row.type == deviceType)
            return &row;
    }
    return nullptr;
}

} // namespace

int deviceTypeFromCode(qint8 code)
{
    if (code == 2)
        return Belcor;
    // Code 10 falls through to Unknown. That value, 128, lies outside the signed byte's range, so
    // no code can equal it.
    if ((code >= 1 && code <= 9) || code == ZenthraHue6 || code == 127)
        return code;
    return Unknown;
}

int layoutKindOf(int deviceType)
{
    const TypeRow* row = rowOf(deviceType);
    return row ? row->layoutKind : kNoLayout;
}

const char* deviceClassOf(int deviceType)
{
    const TypeRow* row = rowOf(deviceType);
    return row ? row->deviceClass : nullptr;
}

} // namespace KeltoManager::Zenthra
