/*
 * Turns each received Art-Net or sACN packet into a pooled frame and a source identity, and
 * submits both to the merge table. Packets come in through one signal connection per controller,
 * counted by the monitors that use it; the generator's own output comes through connections to its
 * streams and ends in the same two receive slots. Whether the generator is linked is recorded in
 * its shared struct, so a flag set here has to be cleared again when the holding monitor detaches
 * or the feeder is destroyed.
 */
#include "UI/DMXView/DmxMergeFeeder.h"

#include "ArtNet/I_ArtNet.h"
#include "ArtNet/Stream/I_ArtNetStream.h"
#include "DMX/GeneratorStreams.h"
#include "sACN/I_sACN.h"
#include "sACN/I_sACNStream.h"
#include "sACN/sACN.h"

#include <algorithm>
#include <cstring>

namespace KeltoManager::UI {

namespace {

// The generator's frames arrive by signal without a sender address, so these fill that field of
// the source identity.
const QHostAddress kArtNetLoopBackAddress(QStringLiteral("0.0.0.0"));
const QHostAddress kSacnLoopBackAddress(QStringLiteral("127.0.0.1"));

// Copies what there is of a field into a fixed-size one; the rest stays zero.
template <size_t N>
void copyInto(std::array<quint8, N>& field, const char* data, int size)
{
    field.fill(0);
    // A longer input is cut to N bytes, and a negative size counts as 0 instead of wrapping to a
    // huge size_t.
    std::memcpy(field.data(), data, std::min<size_t>(N, size_t(std::max(size, 0))));
}

} // namespace

DmxMergeFeeder::DmxMergeFeeder(DMX::GeneratorStreams& generator, DmxMerge::Table::Clock clock, QObject* parent)
    : QObject(parent), generator(generator), mergeTable(std::move(clock))
{
}

// Unlinking writes the generator's flags, so the generator struct must outlive the feeder.
DmxMergeFeeder::~DmxMergeFeeder()
{
    unlinkArtNet();
    unlinkSacn();
    for (const ControllerUse& use : qAsConst(controllers))
        disconnect(use.connection);
}

void DmxMergeFeeder::attach(const QObject* monitor, ArtNet::I_ArtNet* artNet, sACN::I_sACN* sacn)
{
    // Attaching the same monitor twice would raise the controller counts twice, and its single
    // detach could not bring them back to 0.
    if (monitors.contains(monitor))
        return;
    monitors.insert(monitor, { artNet, sacn });
    if (artNet)
        listen(artNet);
    if (sacn)
        listen(sacn);
}

void DmxMergeFeeder::detach(const QObject* monitor)
{
    const auto found = monitors.find(monitor);
    if (found == monitors.end())
        return;
    if (found->artNet)
        stopListening(found->artNet);
    if (found->sacn)
        stopListening(found->sacn);
    monitors.erase(found);
    if (artNetLinkHolder == monitor)
        unlinkArtNet();
    if (sacnLinkHolder == monitor)
        unlinkSacn();
}

void DmxMergeFeeder::listen(ArtNet::I_ArtNet* artNet)
{
    ControllerUse& use = controllers[artNet];
    // A controller not seen before gets an entry with count 0, so its first monitor connects and
    // later ones only raise the count: two monitors share one connection.
    if (use.monitors++ == 0)
        use.connection = connect(artNet, &ArtNet::I_ArtNet::ArtDmxData, this, &DmxMergeFeeder::artDMXDataReceive);
}

void DmxMergeFeeder::listen(sACN::I_sACN* sacn)
{
    ControllerUse& use = controllers[sacn];
    if (use.monitors++ == 0)
        use.connection = connect(sacn, &sACN::I_sACN::sACNDmxData, this, &DmxMergeFeeder::sACNDmxDataReceive);
}

void DmxMergeFeeder::stopListening(QObject* controller)
{
    const auto found = controllers.find(controller);
    // The count drops inside this test: from 2 to 1 the connection stays, from 1 to 0 it is cut.
    if (found == controllers.end() || --found->monitors > 0)
        return;
    // By the connection, not the sender: a controller may already be gone.
    disconnect(found->connection);
    controllers.erase(found);
}

void DmxMergeFeeder::linkGeneratorOutput(const QObject* monitor)
{
    // Monitors call this on every tick, so a link given up by one is soon taken by another. If the
    // flag was cleared while an old link still exists, dropping that link first keeps frames from
    // arriving twice.
    if (generator.artNet && !generator.monitorArtNetLinked) {
        disconnect(artNetLink);
        artNetLink = connect(generator.artNet, &ArtNet::I_ArtNetStream::send, this, &DmxMergeFeeder::artNetLoopBack,
                             Qt::DirectConnection);
        generator.monitorArtNetLinked = true;
        artNetLinkHolder = monitor;
    }
    if (generator.sacn && !generator.monitorSacnLinked) {
        disconnect(sacnLink);
        sacnLink = connect(generator.sacn, &sACN::I_sACNStream::send, this, &DmxMergeFeeder::sacnLoopBack, Qt::DirectConnection);
        generator.monitorSacnLinked = true;
        sacnLinkHolder = monitor;
    }
}

void DmxMergeFeeder::unlinkArtNet()
{
    disconnect(artNetLink);
    // The flag is cleared only when a monitor here holds the link; one set elsewhere stays.
    if (artNetLinkHolder)
        generator.monitorArtNetLinked = false;
    artNetLinkHolder = nullptr;
}

void DmxMergeFeeder::unlinkSacn()
{
    disconnect(sacnLink);
    if (sacnLinkHolder)
        generator.monitorSacnLinked = false;
    sacnLinkHolder = nullptr;
}

void DmxMergeFeeder::watchBlockOf(quint16 universe)
{
    // Integer division picks the block: universe 70 gives block 2, which covers 64 to 95.
    const quint16 wanted = universe / DmxMerge::kWatches;
    if (wanted == block)
        return;
    block = wanted;
    mergeTable.watchBlock(block);
}

void DmxMergeFeeder::artDMXDataReceive(const QByteArray& dmxData, ushort universe, const QHostAddress& artNetIPAddr,
                                       uchar sequence)
{
    // Checking the universe first avoids spending a pool frame on data that no watch shows.
    if (dmxData.isEmpty() || !mergeTable.findUniverse(universe))
        return;
    DmxMerge::Frame* frame = mergeTable.allocFrame();
    if (!frame)
        return;
    // Art-Net sends no priority, so its sources get 100: an sACN source at 120 beats them, while
    // at 100 the higher level wins.
    frame->priority = kArtNetPriority;
    frame->startCode = DmxMerge::kStartCodeLevels;
    copyInto(frame->values, dmxData.constData(), dmxData.size());
    DmxMerge::SourceIdentity identity;
    identity.ipv4 = artNetIPAddr.toIPv4Address();
    identity.kind = DmxMerge::kKindArtNet;
    mergeTable.submitFrame(identity, universe, frame, sequence);
    // The table keeps its own reference, so ours must go or the frame would never return to the
    // pool.
    DmxMerge::Table::release(frame);
}

void DmxMergeFeeder::sACNDmxDataReceive(const QByteArray& dmxData, ushort universe, const QByteArray& src_CID,
                                        const QByteArray& sourceName, uchar seq, uchar prio, const QHostAddress& srcIP)
{
    // A frame needs at least its start code; the slots that did not come count as 0.
    if (dmxData.isEmpty() || !mergeTable.findUniverse(universe))
        return;
    DmxMerge::Frame* frame = mergeTable.allocFrame();
    if (!frame)
        return;
    frame->priority = prio;
    frame->startCode = quint8(dmxData[0]);
    // Byte 0 is the start code and the slots follow it, so a packet of 25 bytes fills 24 values
    // and leaves the other 488 at 0.
    copyInto(frame->values, dmxData.constData() + 1, dmxData.size() - 1);
    DmxMerge::SourceIdentity identity;
    identity.ipv4 = srcIP.toIPv4Address();
    copyInto(identity.cid, src_CID.constData(), src_CID.size());
    copyInto(identity.name, sourceName.constData(), sourceName.size());
    identity.kind = DmxMerge::kKindSacn;
    mergeTable.submitFrame(identity, universe, frame, seq);
    DmxMerge::Table::release(frame);
}

void DmxMergeFeeder::artNetLoopBack(ArtNet::I_ArtNetStream* stream)
{
    // Sequence 0 tells Art-Net receivers that sequence numbers are not in use.
    artDMXDataReceive(stream->data(), stream->universe(), kArtNetLoopBackAddress, 0);
}

void DmxMergeFeeder::sacnLoopBack(const sACN::I_sACNStream& stream)
{
    // The stream's data lacks the start code, so a zero byte goes in front to match the layout the
    // receive slot expects. One counter serves every sACN stream and wraps from 255 to 0.
    sACNDmxDataReceive(QByteArray(1, '\0') + stream.data(), stream.universe(), stream.CID().toRfc4122(),
                       QByteArray(sACN::sACN::kStreamSourceName), loopBackSequence++, kLoopBackPriority,
                       kSacnLoopBackAddress);
}

} // namespace KeltoManager::UI
