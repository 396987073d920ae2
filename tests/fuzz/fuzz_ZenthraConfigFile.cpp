#include "Config/DynamicConfig.h"
#include "Zenthra/Device/ZenthraDevice.h"
#include "Zenthra/Device/ZenthraDeviceType.h"
#include "Zenthra/Layout/ConfigLayouts.h"
#include "Zenthra/Protocol/ZenthraPackets.h"
#include "Zenthra/Zenthra.h"
#include "common/FakeNetworkAccess.h"
#include "common/FuzzSupport.h"
#include "sim/ZenthraSimNode.h"

#include <cstddef>
#include <cstdint>

using namespace KeltoManager::Zenthra;

// A ".cfg" text merged into a node's configuration by field name, as loading a configuration
// file does, then encoded and sent as a set-config. The first byte picks the node's type
// among those with a layout; the rest is the text. The set-config carries what the record
// encodes to, and a record decoded from an encoded block encodes to that same block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = KeltoTest::fuzzSetUp({ "ZENTHRA", "ZENTHRADEVICE", "DYNAMICCONFIG" });
    static KeltoTest::FakeNetworkAccess network;
    static Zenthra controller(network);
    Q_UNUSED(ready)
    if (size == 0)
        return 0;

    static const int kTypes[] = { 3, 4, 6, 7, 8, 9, 11 };
    const int type = kTypes[data[0] % (sizeof(kTypes) / sizeof(kTypes[0]))];
    const int kind = layoutKindOf(type);
    KeltoTest::ZenthraSimNode::Options options;
    options.mac = KeltoTest::ZenthraSimNode::macOf(1);
    options.typeCode = type;
    options.layoutKind = kind;
    ZenthraDevice node(type, kProtocolVersion);
    node.setMac(options.mac);
    decodeConfigLayout(kind, KeltoTest::ZenthraSimNode(options).block(), *node.config());

    KeltoManager::Config::DynamicConfig file;
    file.fromString(QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, int(size - 1)));
    node.config()->copyFields(&file);
    network.sent.clear();
    controller.sendDeviceConfig(&node);

    const QByteArray block = node.encodeConfig(kind);
    if (network.sent.size() != 1 || network.sent.first().data().mid(kHeaderSize) != block.left(kSetConfigBodySize))
        __builtin_trap();
    ZenthraDevice reread(type, kProtocolVersion);
    if (!decodeConfigLayout(kind, block, *reread.config()) || reread.encodeConfig(kind) != block)
        __builtin_trap();
    return 0;
}
