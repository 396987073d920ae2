#pragma once

#include "Zenthra/I_Zenthra.h"

#include <QPair>
#include <QVector>

namespace KeltoManager::Config {
class I_DynamicConfig;
}

// The RDM ports of Zenthra nodes as their configuration records describe them: "PORT_COUNT"
// (set by the device scripts), "Port_State" and "Port_Universe" (one byte per port on "ZNX"
// nodes, else a 16-bit little-endian value), and the responder counts the Art-Net road writes
// back into "RDM_Device_Count". Every read stays inside its field.
namespace KeltoManager::ArtNet::ZenthraRdmPorts {

// No node has more ports than this; a larger "PORT_COUNT" is taken as this many.
constexpr int kMaxPorts = 16;

// The universes of the RDM-enabled ports of the online nodes: ascending, without repeats. A
// port whose state or universe lies beyond its field is not RDM-enabled.
QVector<quint16> rdmUniverses(const Zenthra::DeviceList& nodes);

// Net and Address of every port of every online node, enabled or not, in node and port order;
// a port whose universe lies beyond its field is left out.
QVector<QPair<quint8, quint8>> flushTargets(const Zenthra::DeviceList& nodes);

// Writes a port's responder count (port 1 to kMaxPorts) as the 32-bit little-endian integer at
// index port - 1 of "RDM_Device_Count". A missing or shorter field is first grown to 64 bytes
// with zeros, keeping the counts it holds.
void storeResponderCount(Config::I_DynamicConfig* config, int port, int count);

} // namespace KeltoManager::ArtNet::ZenthraRdmPorts
