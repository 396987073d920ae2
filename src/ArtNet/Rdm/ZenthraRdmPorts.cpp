/*
 * Reads port settings from the records of Zenthra nodes to find out which universes to ask or
 * flush for RDM responders, and writes responder counts back. NodePorts hides the two record
 * layouts, told apart by the presence of a ZNX field, from rdmUniverses and flushTargets. Both of
 * these skip offline nodes and count ports from 0, while storeResponderCount counts them from 1.
 */
#include "ArtNet/Rdm/ZenthraRdmPorts.h"

#include "Config/I_DynamicConfig.h"
#include "Wire/ByteReader.h"
#include "Wire/ByteWriter.h"

#include <algorithm>

namespace KeltoManager::ArtNet::ZenthraRdmPorts {
namespace {

constexpr int kCountFieldSize = 4 * kMaxPorts;
constexpr quint8 kRdmBitZnx = 0x02;
constexpr quint8 kRdmBit = 0x04;

// A node's port fields, read without adding any field to its record.
struct NodePorts {
    explicit NodePorts(Config::I_DynamicConfig* config)
        : znx(config->hasField(QStringLiteral("ZNX"))), count(portCount(config)),
          state(bytesOf(config, QStringLiteral("Port_State"))), universe(bytesOf(config, QStringLiteral("Port_Universe")))
    {
    }

    bool isRdmEnabled(int port) const
    {
        // Either field may be shorter than the port count, so both are checked before the state
        // byte is indexed.
        if (port >= state.size() || !universeInField(port))
            return false;
        return quint8(state[port]) & (znx ? kRdmBitZnx : kRdmBit);
    }
    // With ZNX a universe takes one byte, otherwise two with the low byte first. Port 3 then needs
    // bytes 6 and 7, so the field must hold at least 8.
    bool universeInField(int port) const { return znx ? port < universe.size() : 2 * port + 1 < universe.size(); }
    quint16 universeOf(int port) const
    {
        const Wire::ByteReader in(universe);
        return znx ? in.u8(port) : in.u16le(2 * port);
    }

    const bool znx;
    const int count;
    const QByteArray state;
    const QByteArray universe;

private:
    static int portCount(Config::I_DynamicConfig* config)
    {
        const QString name = QStringLiteral("PORT_COUNT");
        // A missing count means no ports, and a negative one is raised to 0, so the loops over the
        // ports do not run.
        return config->hasField(name) ? qBound(0, int(config->getField(name)->getValueInt()), kMaxPorts) : 0;
    }
    static QByteArray bytesOf(Config::I_DynamicConfig* config, const QString& name)
    {
        return config->hasField(name) ? config->getField(name)->getValue() : QByteArray();
    }
};

} // namespace

QVector<quint16> rdmUniverses(const Zenthra::DeviceList& nodes)
{
    QVector<quint16> universes;
    for (const Zenthra::I_ZenthraDevice* node : nodes) {
        if (!node->isOnline())
            continue;
        const NodePorts ports(node->config());
        for (int port = 0; port < ports.count; ++port) {
            if (ports.isRdmEnabled(port))
                universes.append(ports.universeOf(port));
        }
    }
    std::sort(universes.begin(), universes.end());
    // std::unique removes only neighbouring duplicates, so the sort has to come first. The
    // ascending order is also what buildTodRequests expects.
    universes.erase(std::unique(universes.begin(), universes.end()), universes.end());
    return universes;
}

QVector<QPair<quint8, quint8>> flushTargets(const Zenthra::DeviceList& nodes)
{
    QVector<QPair<quint8, quint8>> targets;
    for (const Zenthra::I_ZenthraDevice* node : nodes) {
        if (!node->isOnline())
            continue;
        const NodePorts ports(node->config());
        for (int port = 0; port < ports.count; ++port) {
            // Such a port has no universe; flushing 0:00 would empty the tables of the nodes
            // that do use it.
            if (!ports.universeInField(port))
                continue;
            const quint16 universe = ports.universeOf(port);
            // Ports count here whether or not RDM is enabled on them, and a universe shared by two
            // ports is listed twice.
            targets.append({ quint8(universe >> 8), quint8(universe & 0xFF) });
        }
    }
    return targets;
}

void storeResponderCount(Config::I_DynamicConfig* config, int port, int count)
{
    if (port < 1 || port > kMaxPorts)
        return;
    Config::Field* field = config->getField(QStringLiteral("RDM_Device_Count"));
    QByteArray counts = field->getValue();
    // A short field grows to its full size at once, with zero for ports not yet reported. The
    // length to add is positive, because 4 * port is at most the full size.
    if (counts.size() < 4 * port)
        counts.append(QByteArray(kCountFieldSize - counts.size(), '\0'));
    // Four bytes for each port, low byte first: port 3 is written to bytes 8 to 11.
    Wire::ByteWriter(counts).u32le(4 * (port - 1), quint32(count));
    field->setData(counts);
}

} // namespace KeltoManager::ArtNet::ZenthraRdmPorts
