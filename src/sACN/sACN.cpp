/*
 * Runs sACN reception and sending over one network object. Incoming datagrams are either handed on
 * as DMX data or, when sent to the discovery group, used to refresh a per-source list of universes
 * that a timer ages out. Receive requests are counted per universe, so a multicast group is joined
 * for its first holder and left after its last. Outgoing streams are created here and call back
 * into sendDataPacket, which builds each packet from the stream's current state.
 */
#include "sACN/sACN.h"

#include "Logging/Logging.h"
#include "Network/I_NetworkAccess.h"
#include "Network/PacketNotifier.h"
#include "sACN/sACNStream.h"

#include <algorithm>

namespace KeltoManager::sACN {

static constexpr const char* kChannel = "sACN";

sACN& sACN::instance()
{
    // One CID per run, made with the controller at start-up.
    static sACN controller(Network::systemNetwork(), QUuid::createUuid());
    return controller;
}

// When no notifier comes back for the port, nothing is connected for receiving, but the controller
// is still set up and the discovery join is still requested.
sACN::sACN(Network::I_NetworkAccess& network, const QUuid& sourceCid, QObject* parent)
    : I_sACN(parent), network(network), ownCid(sourceCid), ageingTimer(this)
{
    ageingTimer.setObjectName(QStringLiteral("ageingTimer")); // so tests find it
    KM_CORE_LOG(spdlog::level::info, "Initializing SACN");
    if (Network::PacketNotifier* notifier = network.openSocket(E131::kPort))
        connect(notifier, &Network::PacketNotifier::ReceivedPacket, this, &sACN::sacn_receive_packet);
    connect(&ageingTimer, &QTimer::timeout, this, &sACN::ageUniverses);
    // Quiet while no universe is listed: started by the first one.
    ageingTimer.setInterval(kAgeingIntervalMs);
    // Joined for the whole run: no universe request may ever leave it.
    network.joinMulticastGroup(E131::discoveryGroup(), E131::kPort);
}

// Ageing empties the sources' universe lists but keeps the source records themselves, so they are
// deleted here.
sACN::~sACN() { qDeleteAll(sources); }

void sACN::setReceiveUniverse(const QObject* requester, ushort universe)
{
    if (!E131::isValidUniverse(universe)) {
        KM_WARN(kChannel, "Not receiving universe {0}: sACN universes are 1 to {1}", universe, E131::kLastUniverse);
        return;
    }
    const auto held = receiveRequests.constFind(requester);
    // A repeated request must stop here: going on would release the group and join it again for
    // nothing.
    if (held != receiveRequests.constEnd() && held->universe == universe)
        return;
    // The old universe goes first, as a requester has one entry. A sole holder moving from 5 to 7
    // leaves group 5, then joins 7; with a second holder on 5, the count drops from 2 to 1 and the
    // group stays.
    releaseReceiveUniverse(requester);
    if (receiveHolders[universe]++ == 0)
        network.joinMulticastGroup(E131::universeGroup(universe), E131::kPort);
    ReceiveRequest request;
    request.universe = universe;
    // The requester is already being torn down when this runs, so the release may use the pointer
    // only as a key and must not call through it.
    request.requesterGone = connect(requester, &QObject::destroyed, this, [this, requester] { releaseReceiveUniverse(requester); });
    receiveRequests.insert(requester, request);
}

void sACN::releaseReceiveUniverse(const QObject* requester)
{
    const auto held = receiveRequests.find(requester);
    if (held == receiveRequests.end())
        return;
    // Copied out because the erase below invalidates the iterator.
    const ushort universe = held->universe;
    // Without this, each change of universe would leave one more connection on a requester that
    // lives on.
    disconnect(held->requesterGone);
    receiveRequests.erase(held);
    if (--receiveHolders[universe] > 0)
        return;
    receiveHolders.remove(universe);
    network.leaveMulticastGroup(E131::universeGroup(universe), E131::kPort);
}

I_sACNStream* sACN::createStream(const QHostAddress& address, ushort universe, ushort intervalMs, const QByteArray& data)
{
    if (!E131::isValidUniverse(universe)) {
        KM_WARN(kChannel, "No stream made for universe {0}: sACN universes are 1 to {1}", universe, E131::kLastUniverse);
        return nullptr;
    }
    // Checked apart from the universe argument, since the address alone decides which universe the
    // packets carry.
    if (!E131::isDataDestination(address)) {
        KM_WARN(kChannel, "No stream made to {0}: {1}", address, sACNStream::kRefusedAddressReason);
        return nullptr;
    }
    auto* stream = new sACNStream(*this, ownCid, address, universe, intervalMs, data.leftJustified(kStreamSlots, '\0', true), this);
    streams.append(stream);
    return stream;
}

void sACN::removeStream(I_sACNStream* stream)
{
    // The list is searched by pointer value before the stream is touched, so a second call for a
    // stream already removed does nothing, even while its deletion is pending.
    if (!stream || !streams.contains(stream))
        return;
    // A running stream ends on the wire before it goes; the stop also ends its ticks, so
    // nothing is sent between now and its deletion.
    stream->stop();
    streams.removeOne(stream);
    stream->deleteLater();
}

void sACN::sendDataPacket(const I_sACNStream& stream)
{
    // The packet's universe comes from the address: never DMX into the discovery group or a
    // reserved universe, whatever the stream holds.
    if (!E131::isDataDestination(stream.address())) {
        // A running stream would repeat this warning at every tick, so it goes through the
        // limiter.
        if (warnings.allow(QStringLiteral("send"), E131::kPort))
            KM_WARN(kChannel, "No data packet sent to {0}: {1}", stream.address(), sACNStream::kRefusedAddressReason);
        return;
    }
    E131::DataPacket fields;
    fields.cid = stream.CID().toRfc4122();
    fields.sourceName = kStreamSourceName;
    fields.priority = kStreamPriority;
    // Sequence and options are only read here; advancing the sequence is left to the stream.
    fields.sequence = stream.sequence();
    fields.options = stream.options();
    fields.universe = E131::universeOfDestination(stream.address());
    // Start code 0 goes in front of the slots, so 512 slots make 513 bytes; a shorter array is
    // sent as a shorter frame.
    fields.dmxData = QByteArray(1, '\0') + stream.data().left(kStreamSlots);
    QNetworkDatagram datagram(E131::buildDataPacket(fields), stream.address(), E131::kPort);
    network.sendDatagram(datagram);
}

void sACN::ageUniverses()
{
    bool anyLeft = false;
    for (sACNActiveUnis* source : qAsConst(sources)) {
        auto& entries = source->universes;
        for (auto it = entries.begin(); it != entries.end();) {
            // An entry goes on the tick that finds it at 0: a countdown of 2 falls to 1, then 0,
            // and the third tick without a refresh deletes it.
            if ((*it)->countdown > 0) {
                --(*it)->countdown;
                ++it;
            } else {
                // The index entry is removed first, while the universe number can still be read;
                // left behind, it would hand takeDiscovery a freed pointer.
                source->byUniverse.remove((*it)->universe);
                delete *it;
                it = entries.erase(it);
            }
        }
        anyLeft = anyLeft || !entries.isEmpty();
    }
    if (!anyLeft)
        ageingTimer.stop();
}

void sACN::sacn_receive_packet(const QNetworkDatagram& datagram)
{
    // Our own output comes back through multicast loopback; a local source is never taken.
    if (network.isLocalAddress(datagram.senderAddress()) || datagram.destinationPort() != E131::kPort)
        return;
    const QByteArray bytes = datagram.data();
    // Data is tried first, whatever address it was sent to; discovery packets count only when sent
    // to the discovery group.
    if (const auto data = E131::parseDataPacket(bytes)) {
        emit sACNDmxData(data->dmxData, data->universe, data->cid, data->sourceName, data->sequence, data->priority,
                         datagram.senderAddress());
        return;
    }
    if (!E131::isDiscoveryGroup(datagram.destinationAddress()))
        return;
    if (const auto discovery = E131::parseDiscoveryPacket(bytes))
        takeDiscovery(*discovery);
}

void sACN::takeDiscovery(const E131::DiscoveryPacket& discovery)
{
    sACNActiveUnis* source = sourceFor(discovery.cid);
    if (!source)
        return;
    if (warnings.allow(QStringLiteral("discovery"), E131::kPort))
        KM_DEBUG(kChannel, "TRANSMIT UNIVERSES:");
    for (const quint16 universe : discovery.universes) {
        // Entries are indexed as soon as they are made, so a universe listed twice in one packet
        // only refreshes the first entry.
        if (Universes* known = source->byUniverse.value(universe)) {
            known->countdown = kUniverseCountdown;
            continue;
        }
        auto* entry = new Universes{ universe, 0, kUniverseCountdown };
        // Emitted before the entry joins its source: a directly connected receiver finds the
        // source in the list, but the new entry only through the second argument.
        emit sACNActiveUni(sources, entry);
        source->universes.append(entry);
        source->byUniverse.insert(universe, entry);
        // Starting a running QTimer begins its interval anew, so a steady flow of new universes
        // could otherwise hold off ageing.
        if (!ageingTimer.isActive())
            ageingTimer.start();
    }
}

sACNActiveUnis* sACN::sourceFor(const QByteArray& cid)
{
    const auto known = std::find_if(sources.cbegin(), sources.cend(), [&cid](const sACNActiveUnis* s) { return s->CID == cid; });
    if (known != sources.cend())
        return *known;
    // Known sources were already returned above, so a full list turns away new CIDs only. Sources
    // whose universes have all expired still count towards the limit.
    if (sources.size() >= kMaxSources) {
        if (!sourceCapLogged)
            KM_WARN(kChannel, "Universe discovery: {0} sources listed, further sources are ignored", kMaxSources);
        sourceCapLogged = true;
        return nullptr;
    }
    sources.append(new sACNActiveUnis(cid));
    return sources.last();
}

} // namespace KeltoManager::sACN
