/*
 * Keeps what is known of one node: its addresses, its status and a configuration record that the
 * layout functions fill from blocks and turn back into blocks. Whoever hears the node calls
 * setAlive(true), which restarts the silence timer; when that runs out, the node marks itself
 * offline, clears its responder count and emits deviceOffline.
 */
#include "Zenthra/Device/ZenthraDevice.h"

#include "Logging/Logging.h"
#include "Zenthra/Layout/ConfigLayouts.h"

namespace KeltoManager::Zenthra {
namespace {

quint32 ipv4Value(const QHostAddress& address)
{
    bool ok = false;
    const quint32 value = address.toIPv4Address(&ok);
    return ok ? value : 0;
}

} // namespace

ZenthraDevice::ZenthraDevice(int deviceType, quint16 protocolVersion)
    : record(std::make_unique<Config::DynamicConfig>()), type(deviceType), version(protocolVersion),
      silence(new Network::SilenceTimer(kDefaultOnlineTimeoutMs, this, "onlineTimer"))
{
    // These fields exist before any block has been decoded.
    for (const char* name : { "DEVICE_TYPE", "DEVICE_CLASS", "MACAddress", "IPAddress", "NetworkInterfaceName",
                              "FirmwareVersion", "VENDOR" })
        record->addField(QLatin1String(name));
    // It keeps running while the node is offline; its further timeouts do nothing.
    connect(silence, &Network::SilenceTimer::silent, this, &ZenthraDevice::deviceOnlineTimerTimeout);
}

ZenthraDevice::~ZenthraDevice() = default;

bool ZenthraDevice::decodeConfigKind6(const QByteArray& block) { return decodeConfigLayout(6, block, *record); }
bool ZenthraDevice::decodeConfigKind5(const QByteArray& block) { return decodeConfigLayout(5, block, *record); }
bool ZenthraDevice::decodeConfigKind4(const QByteArray& block) { return decodeConfigLayout(4, block, *record); }
bool ZenthraDevice::decodeConfigKind3(const QByteArray& block) { return decodeConfigLayout(3, block, *record); }
bool ZenthraDevice::decodeConfigKind2(const QByteArray& block) { return decodeConfigLayout(2, block, *record); }
bool ZenthraDevice::decodeConfigKind1(const QByteArray& block) { return decodeConfigLayout(1, block, *record); }
bool ZenthraDevice::decodeConfigKind0(const QByteArray& block) { return decodeConfigLayout(0, block, *record); }

bool ZenthraDevice::decodeConfigChanges(int layoutKind, const QByteArray& block, const QByteArray& previous)
{
    return decodeConfigLayoutChanges(layoutKind, block, previous, *record);
}

QByteArray ZenthraDevice::encodeConfig(int layoutKind) { return encodeConfigLayout(layoutKind, *record); }

bool ZenthraDevice::hasAddress(const QHostAddress& address) const
{
    return ipv4Value(currentAddress) == ipv4Value(address);
}

bool ZenthraDevice::hasSecondaryAddress(const QHostAddress& address) const
{
    return ipv4Value(secondAddress) == ipv4Value(address);
}

// Passing false only stores the flag: no signal is emitted, and the later timeout finds the node
// already offline.
void ZenthraDevice::setAlive(bool alive)
{
    if (alive)
        silence->heard();
    online = alive;
}

void ZenthraDevice::setOnlineTimeout(int milliseconds) { silence->setInterval(milliseconds); }

void ZenthraDevice::deviceOnlineTimerTimeout()
{
    // Limits deviceOffline to one per outage; setAlive(true) makes the next one possible.
    if (!online)
        return;
    KM_DEBUG("ZENTHRADEVICE", "zenthra device offlined itself (killed to death) - {0}", currentAddress);
    // Cleared before the signal, so slots that ask isOnline see the new state.
    online = false;
    // Nobody behind an unreachable node can be reached either.
    Config::Field* counts = record->getField(QStringLiteral("RDM_Device_Count"));
    // Zeros of the present length keep the field's width: a two-byte count becomes 00 00.
    counts->setData(QByteArray(counts->value.size(), '\0'));
    emit deviceOffline(this);
}

} // namespace KeltoManager::Zenthra
