/*
 * Plays one node: it keeps the configuration-and-status block as raw bytes, lets requests change
 * it and packs it into poll replies. handle() returns true only for a poll that wants an answer;
 * the caller then fetches reply() and sends it. Field positions come from ZenthraNodeLayouts by
 * the node's layout kind, and a kind below 0 means an empty block. Other requests are not
 * answered: they show in the counters, the recorded lists and the block of the next reply.
 */
#include "sim/ZenthraSimNode.h"

#include "Zenthra/ZenthraSettings.h"
#include "sim/ZenthraNodeLayouts.h"

#include <QtEndian>

namespace KeltoTest {
namespace {

// The node's side of the wire format, written out apart from the program's builders.
const QByteArray kMagic("Zenthra\0", 8);
constexpr quint16 kPoll = 0x3000;
constexpr quint16 kPollReply = 0x3010;
constexpr quint16 kSetConfig = 0x3001;
constexpr quint16 kCommand = 0x4001;
constexpr int kHeader = 28;
constexpr int kGroupPadding = 16; // replies to the group carry 16 more header bytes
constexpr int kIdentifySize = 38;

// Gives 0 when the two bytes are not both there, so a command that stops after its first value
// reads as having 0 for the second.
quint16 u16(const QByteArray& bytes, int offset)
{
    if (offset + 2 > bytes.size())
        return 0;
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

void put16(QByteArray& bytes, int offset, quint16 value)
{
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

} // namespace

ZenthraSimNode::ZenthraSimNode(const Options& options) : opts(options) { resetToDefaults(); }

// Only the low 16 bits of n are used: 258 ends in 01 02, and 65536 gives the same MAC as 0.
QByteArray ZenthraSimNode::macOf(int n)
{
    QByteArray mac = QByteArray::fromHex("801f5e000000");
    mac[4] = char(n >> 8);
    mac[5] = char(n & 0xFF);
    return mac;
}

// As wide as the config_ok slot of the layout, 2 bytes for kind 3 and 4 for the others. handle()
// expects the same bytes at the start of a new configuration.
QByteArray ZenthraSimNode::checkValue() const
{
    QByteArray value(4, '\0');
    if (opts.layoutKind == 3) {
        qToLittleEndian<quint16>(KeltoManager::Zenthra::configCheckValue16, value.data());
        value.truncate(2);
    } else {
        qToLittleEndian<quint32>(KeltoManager::Zenthra::configCheckValue32, value.data());
    }
    return value;
}

// The new-generation layout keeps its status part below 512; the others start it at 512.
int ZenthraSimNode::configPartEnd() const { return opts.layoutKind == 3 ? 256 : 512; }

void ZenthraSimNode::resetToDefaults()
{
    // Starts from a zeroed block, so status fields a test has set are lost as well. The counters
    // and recorded requests stay.
    data = QByteArray(opts.layoutKind < 0 ? 0 : ZenthraNodeLayouts::extent(opts.layoutKind), '\0');
    if (opts.layoutKind < 0)
        return;
    setField(QStringLiteral("config_ok"), checkValue());
    setText(QStringLiteral("Node_Name"), "Node " + opts.mac.toHex().right(6));
    QByteArray ip(4, '\0');
    qToBigEndian<quint32>(opts.address.toIPv4Address(), ip.data());
    setField(QStringLiteral("IPAddress"), ip);
    setField(QStringLiteral("Network_Mask"), QByteArray::fromHex("ffffff00"));
    setText(QStringLiteral("Default_Name"), "Sim kind " + QByteArray::number(opts.layoutKind));
    setText(QStringLiteral("DEVICE_TYPE"), ZenthraNodeLayouts::deviceTypeOf(opts.layoutKind));
    setNumber(QStringLiteral("FirmwareVersion"), 0x0102);
}

void ZenthraSimNode::setField(const QString& name, const QByteArray& raw)
{
    const NodeSlot* slot = ZenthraNodeLayouts::find(opts.layoutKind, name);
    if (!slot)
        return;
    // Cut or zero-filled to exactly the slot's width, so the replacement keeps the block's size
    // and the later offsets hold.
    const QByteArray value = raw.left(slot->width) + QByteArray(qMax(0, slot->width - raw.size()), '\0');
    data.replace(slot->offset, slot->width, value);
}

// Little-endian, so a narrow slot keeps the low bytes: 0x0102 becomes 02 01 00 00, and a 2-byte
// slot takes 02 01.
void ZenthraSimNode::setNumber(const QString& name, quint32 value)
{
    QByteArray raw(4, '\0');
    qToLittleEndian<quint32>(value, raw.data());
    setField(name, raw);
}

void ZenthraSimNode::setText(const QString& name, const QByteArray& text) { setField(name, text); }

QByteArray ZenthraSimNode::field(const QString& name) const
{
    const NodeSlot* slot = ZenthraNodeLayouts::find(opts.layoutKind, name);
    return slot ? data.mid(slot->offset, slot->width) : QByteArray();
}

QByteArray ZenthraSimNode::reply() const
{
    QByteArray header(kHeader, '\0');
    header.replace(0, 8, kMagic);
    put16(header, 8, kPollReply);
    put16(header, 10, opts.version);
    header.replace(12, 6, opts.mac.left(6));
    // Taken from the intact block before a fault is applied: a truncated block of kind 0 still
    // announces 684 bytes but carries 683.
    put16(header, 24, quint16(data.size()));
    header[26] = char(opts.typeCode);

    QByteArray body = data;
    switch (replyFault) {
    case Fault::None:
        break;
    case Fault::TruncatedBlock:
        body.chop(1);
        break;
    case Fault::HeaderOnly:
        body.clear();
        break;
    case Fault::ShortHeader:
        // Returns at once, so neither the group padding nor the block follows the 27 bytes.
        return header.left(kHeader - 1);
    case Fault::WrongMagic:
        header[2] = 'N';
        break;
    case Fault::OldVersion:
        put16(header, 10, 3);
        break;
    case Fault::WrongOpcode:
        put16(header, 8, kPoll);
        break;
    }
    // The padding goes between header and block, which moves the block from offset 28 to 44; the
    // announced length does not count it.
    if (groupReplies)
        header.append(QByteArray(kGroupPadding, char(0xAA)));
    return header + body;
}

bool ZenthraSimNode::handle(const QByteArray& datagram)
{
    if (datagram.size() < kHeader || datagram.left(8) != kMagic)
        return false;
    const QByteArray target = datagram.mid(18, 6);
    switch (u16(datagram, 8)) {
    case kPoll:
        // An identify request shares the poll's opcode and is told apart by its size alone. Its
        // MAC is at offset 26, and it does not count as a poll.
        if (datagram.size() == kIdentifySize) {
            if (datagram.mid(26, 6) == opts.mac)
                ++identifies;
            return false;
        }
        // Counted even when the node is quiet, so a test can see that the poll arrived.
        ++polls;
        return !quiet;
    case kSetConfig: {
        if (target != opts.mac)
            return false;
        // Recorded before the block is checked, so a rejected one appears in setConfigs but not in
        // appliedConfigs.
        setConfigs.append(datagram);
        const QByteArray body = datagram.mid(kHeader);
        // A node without layout, or a block without the check value, changes nothing.
        if (opts.layoutKind < 0 || !body.startsWith(checkValue()))
            return false;
        // Stops short of the status part: of a 684-byte block only the first 512 bytes are taken,
        // and a shorter block changes just the bytes it brings.
        const int length = qMin(configPartEnd(), body.size());
        data.replace(0, length, body.left(length));
        ++appliedConfigs;
        return false;
    }
    case kCommand:
        if (target != opts.mac)
            return false;
        commands.append({ u16(datagram, 28), u16(datagram, 30) });
        // The pair 4, 0 resets the node; other commands are only recorded.
        if (commands.last() == qMakePair(quint16(4), quint16(0))) {
            resetToDefaults();
            ++resets;
        }
        return false;
    default:
        return false;
    }
}

} // namespace KeltoTest
