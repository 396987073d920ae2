#include "Zenthra/Zenthra.h"

#include "Logging/Logging.h"
#include "Network/PacketNotifier.h"
#include "Zenthra/Device/ZenthraDevice.h"
#include "Zenthra/Device/ZenthraDeviceType.h"
#include "Zenthra/Layout/ConfigLayouts.h"
#include "Zenthra/Protocol/ZenthraPackets.h"

#include <QDebug>
#include <QtEndian>

#include <array>
#include <cstring>

namespace KeltoManager::Zenthra {
namespace {

const char* const kChannel = "ZENTHRA";

using Decoder = bool (I_ZenthraDevice::*)(const QByteArray&);
// Indexed by layout kind.
const std::array<Decoder, kLayoutKindCount> kDecoders = {
    &I_ZenthraDevice::decodeConfigKind0, &I_ZenthraDevice::decodeConfigKind1, &I_ZenthraDevice::decodeConfigKind2,
    &I_ZenthraDevice::decodeConfigKind3, &I_ZenthraDevice::decodeConfigKind4, &I_ZenthraDevice::decodeConfigKind5,
    &I_ZenthraDevice::decodeConfigKind6,
};

QHostAddress ipv4From(const QByteArray& networkOrder)
{
    if (networkOrder.size() < 4)
        return QHostAddress();
    return QHostAddress(qFromBigEndian<quint32>(networkOrder.constData()));
}

// Novas carry a second address in their block, which Art-Net lookups match against.
void takeSecondaryAddress(I_ZenthraDevice* device)
{
    if (device->deviceType() == ZenthraNova)
        device->setSecondaryAddress(ipv4From(device->config()->getField(QStringLiteral("IPAddress_Secondary"))->value));
}

} // namespace

Zenthra::Zenthra(Network::I_NetworkAccess& network)
    : network(network), pollTimer(new QTimer(this)), onlineTimeoutMs(ZenthraDevice::kDefaultOnlineTimeoutMs)
{
    Network::PacketNotifier* replies = network.openSocket(kZenthraPort);
    Network::PacketNotifier* events = network.openSocket(kZenthraEventPort);
    network.joinMulticastGroup(kZenthraEventGroup, kZenthraEventPort);
    // Sockets receive only the groups they joined themselves, so replies that nodes send to
    // the group need the membership on the reply port too.
    network.joinMulticastGroup(kZenthraEventGroup, kZenthraPort);
    connect(events, &Network::PacketNotifier::ReceivedPacket, this, &Zenthra::ztmcast_receive_packet);
    connect(replies, &Network::PacketNotifier::ReceivedPacket, this, &Zenthra::zt_receive_packet);
    connect(pollTimer, &QTimer::timeout, this, &Zenthra::sendPollPacket);
    pollTimer->start(kDefaultPollIntervalMs);
}

Zenthra* Zenthra::instance()
{
    static Zenthra controller(Network::systemNetwork());
    return &controller;
}

bool Zenthra::mayLog(const QString& subject) { return logLimiter.allow(subject, kZenthraPort); }

void Zenthra::setPollInterval(int milliseconds) { pollTimer->setInterval(milliseconds); }

void Zenthra::setOnlineTimeout(int milliseconds)
{
    onlineTimeoutMs = milliseconds;
    for (I_ZenthraDevice* device : qAsConst(deviceList)) {
        if (auto* own = qobject_cast<ZenthraDevice*>(device))
            own->setOnlineTimeout(milliseconds);
    }
}

void Zenthra::broadcast(const QByteArray& bytes)
{
    QNetworkDatagram datagram(bytes, QHostAddress(QHostAddress::Broadcast), kZenthraPort);
    network.sendDatagram(datagram);
}

qulonglong Zenthra::sendPollPacket()
{
    broadcast(buildPoll());
    return 1;
}

void Zenthra::sendIdentify(const QByteArray& mac) { broadcast(buildIdentify(mac)); }

void Zenthra::sendCommand(const QByteArray& mac, quint16 first, quint16 second)
{
    const QByteArray target = mac.left(6);
    const I_ZenthraDevice* device = findDeviceByMac(target);
    broadcast(buildCommand(target, device ? device->deviceType() : 0, first, second));
}

void Zenthra::sendDeviceConfig(I_ZenthraDevice* device)
{
    if (!device->config()->hasField(QStringLiteral("VIRTUAL"))) {
        const int kind = layoutKindOf(device->deviceType());
        if (kind == kNoLayout) {
            // Nothing was decoded for such a node: an encoded block would carry a valid check
            // value with a zero address, mask and name, and wipe it.
            KM_DEBUG(kChannel, "No configuration layout for device type {0}; no configuration sent to {1}",
                     device->deviceType(), device->address());
        } else {
            broadcast(buildSetConfig(device->mac(), device->deviceType(), device->encodeConfig(kind)));
        }
    }
    emit deviceConfigChanged(device);
}

I_ZenthraDevice* Zenthra::findDeviceByAddress(const QHostAddress& address) const
{
    // Every Art-Net datagram asks: the record's field is looked at only for a node whose
    // second address matches.
    for (I_ZenthraDevice* device : deviceList) {
        if (device->hasAddress(address)
            || (device->hasSecondaryAddress(address)
                && device->config()->hasField(QStringLiteral("IPAddress_Secondary"))))
            return device;
    }
    return nullptr;
}

I_ZenthraDevice* Zenthra::findDeviceByMac(const QByteArray& mac) const { return devicesByMac.value(mac); }

void Zenthra::addDevice(I_ZenthraDevice* device)
{
    listDevice(device);
    emit deviceAdded(device);
}

void Zenthra::listDevice(I_ZenthraDevice* device)
{
    deviceList.append(device);
    // The first node listed with a MAC is the one found by it.
    if (!devicesByMac.contains(device->mac()))
        devicesByMac.insert(device->mac(), device);
}

I_ZenthraDevice* Zenthra::createDevice(int deviceType, quint16 protocolVersion, const QByteArray& mac)
{
    auto* device = new ZenthraDevice(deviceType, protocolVersion);
    device->setOnlineTimeout(onlineTimeoutMs);
    device->setClock([this] { return network.listeningMs(); });
    // Nodes outlive the controller, and may outlive its network: they keep time on their own then.
    connect(this, &QObject::destroyed, device, [device] { device->setClock({}); });
    device->setMac(mac);
    listDevice(device);
    connect(device, &I_ZenthraDevice::deviceOffline, this, &Zenthra::zenthraDevice_deviceOffline);
    KM_DEBUG(kChannel, "New device added {0}", mac.toHex(':'));
    return device;
}

void Zenthra::zt_receive_packet(const QNetworkDatagram& datagram)
{
    if (datagram.destinationPort() != kZenthraPort || network.isLocalAddress(datagram.senderAddress()))
        return;
    const QByteArray data = datagram.data();
    const auto header = parseReplyHeader(data);
    if (!header)
        return;

    I_ZenthraDevice* device = findDeviceByMac(header->mac);
    const bool isNew = device == nullptr;
    if (isNew && deviceList.size() >= kMaxDevices) {
        if (!listFullLogged) {
            listFullLogged = true;
            KM_WARN(kChannel, "{0} nodes listed: replies from further nodes are ignored ({1} first)", deviceList.size(),
                    header->mac.toHex(':'));
        }
        return;
    }
    const int deviceType = isNew ? deviceTypeFromCode(header->deviceTypeCode) : device->deviceType();
    const int kind = layoutKindOf(deviceType);
    const int blockStart = configBlockStart(datagram.destinationAddress());
    // Checked before any node is made or touched: a cut block would bring zeros, such as
    // address 0.0.0.0, into the record, and the next set-config would send them to the node.
    if (kind != kNoLayout && data.size() < blockStart + configLayout(kind)->extent) {
        if (mayLog(QStringLiteral("short reply")))
            KM_DEBUG(kChannel, "Short reply of {0} bytes from {1} dropped", data.size(), datagram.senderAddress());
        return;
    }

    if (isNew) {
        device = createDevice(deviceType, header->protocolVersion, header->mac);
        device->setAddress(datagram.senderAddress());
    } else {
        const bool wasOffline = !device->isOnline();
        // Listeners of deviceOnline read the node: it is online at its new address by then.
        device->setAlive(true);
        device->setAddress(datagram.senderAddress());
        if (wasOffline)
            emit deviceOnline(device);
    }

    if (kind == kNoLayout) {
        if (mayLog(QStringLiteral("unknown device"))) {
            KM_DEBUG(kChannel, "DEV: {0}", quint8(header->deviceTypeCode));
            KM_DEBUG(kChannel, "UNKNOWN DEVICE");
        }
    } else {
        const LastReply* last = isNew ? nullptr : heldLastReply(device, kind, datagram.interfaceIndex());
        // The same block into a record nobody wrote to since: decoding it would change nothing.
        if (last && memcmp(last->block.constData(), data.constData() + blockStart, size_t(last->block.size())) == 0)
            takeSecondaryAddress(device);
        else
            decodeReply(device, kind, data.mid(blockStart), last, isNew, *header, datagram.interfaceIndex());
    }

    if (isNew)
        emit deviceAdded(device);
}

void Zenthra::decodeReply(I_ZenthraDevice* device, int kind, const QByteArray& block, const LastReply* last,
                          bool isNew, const ZenthraReplyHeader& header, int interfaceIndex)
{
    // With the record as the last reply left it, only the slots whose bytes differ need
    // decoding, and that reply's snapshot is the state to compare with.
    auto* own = qobject_cast<ZenthraDevice*>(device);
    const Config::RecordSnapshot before = last ? last->record : Config::RecordSnapshot(*device->config());
    if (last && own)
        own->decodeConfigChanges(kind, block, last->block);
    else
        (device->*kDecoders[size_t(kind)])(block);
    takeSecondaryAddress(device);
    QString difference;
    bool leftAsDecoded = true;
    if (!isNew && !before.sameValues(*device->config(), &difference)) {
        // Status fields change with nearly every reply of some nodes: the debug output
        // names the field as rarely as the log reports the change.
        if (mayLog(QString::fromLatin1(header.mac.toHex()))) {
            qDebug() << "Different field:" << difference;
            KM_DEBUG(kChannel, "Zenthra device config changed for {0}", device->address());
        }
        const Config::RecordSnapshot decoded(*device->config());
        emit deviceConfigChanged(device);
        // A listener may have written to the record: the next reply must then be decoded.
        leftAsDecoded = decoded.isUntouched(*device->config());
    }
    writeReplyFields(device, header.mac, interfaceIndex);
    if (leftAsDecoded)
        rememberReply(device, kind, block, interfaceIndex);
    else
        lastReplies.remove(device);
}

void Zenthra::writeReplyFields(I_ZenthraDevice* device, const QByteArray& mac, int interfaceIndex)
{
    Config::I_DynamicConfig* record = device->config();
    record->getField(QStringLiteral("MACAddress"))->setData(mac);
    record->getField(QStringLiteral("NetworkInterfaceName"))->setData(network.interfaceName(interfaceIndex));
    Config::Field* type = record->getField(QStringLiteral("DEVICE_TYPE"));
    type->setData(type->getValueString());
    const char* deviceClass = record->hasField(QStringLiteral("KeltoSolo")) ? "KeltoSolo" : deviceClassOf(device->deviceType());
    record->getField(QStringLiteral("DEVICE_CLASS"))->setData(QString::fromLatin1(deviceClass));
}

const Zenthra::LastReply* Zenthra::heldLastReply(const I_ZenthraDevice* device, int kind, int interfaceIndex) const
{
    const auto last = lastReplies.constFind(device);
    if (last == lastReplies.cend() || last->kind != kind || last->interfaceIndex != interfaceIndex
        || !last->record.isUntouched(*device->config()))
        return nullptr;
    return &*last;
}

void Zenthra::rememberReply(const I_ZenthraDevice* device, int kind, const QByteArray& block, int interfaceIndex)
{
    LastReply& last = lastReplies[device];
    last.kind = kind;
    last.interfaceIndex = interfaceIndex;
    // Only the bytes the layout reads: the receive path has checked every reply holds them.
    last.block = block.left(configLayout(kind)->extent);
    last.record = Config::RecordSnapshot(*device->config());
}

void Zenthra::ztmcast_receive_packet(const QNetworkDatagram& datagram)
{
    // The event port is joined so the nodes' announcements have a receiver; the program
    // takes nothing from them.
    Q_UNUSED(datagram);
}

void Zenthra::zenthraDevice_deviceOffline(I_ZenthraDevice* device)
{
    // A node that timed out has just had its RDM counts zeroed: listeners see that change
    // first, then the offline event.
    emit deviceConfigChanged(device);
    emit deviceOffline(device);
}

} // namespace KeltoManager::Zenthra
