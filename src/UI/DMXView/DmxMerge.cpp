/*
 * Merges the DMX frames of several sources into one output frame per watch. submitFrame() files
 * incoming frames under their universe and source, while postCommand() records which universe a
 * watch should follow. Nothing is merged until service() runs: it ages the sources when the clock
 * has moved, then applies the command and does the merge of one watch per call, in rotation.
 * Frames come from a fixed pool and are shared by reference count, so each stored pointer has to
 * be dropped through release().
 */
#include "UI/DMXView/DmxMerge.h"

#include <QElapsedTimer>

#include <algorithm>

namespace KeltoManager::UI::DmxMerge {

Table::Clock Table::monotonicClock()
{
    return [] {
        // The timer starts at the first reading and is shared by all tables that use this clock,
        // so their times are comparable.
        static QElapsedTimer sinceStart = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return quint64(sinceStart.elapsed());
    };
}

Table::Table(Clock clock)
    : clock(std::move(clock)), pool(kPoolSize), universes(kUniverses), watches(kWatches), commands(kWatches)
{
    reset();
}

void Table::reset()
{
    // Emptying the pool zeroes the reference counts, so the slots and watches below can be
    // overwritten without releasing their frames.
    std::fill(pool.begin(), pool.end(), Frame{});
    // allocFrame() steps before it looks, so the first frame handed out is number 0.
    poolCursor = kPoolSize - 1;
    std::fill(universes.begin(), universes.end(), UniverseSlot{});
    std::fill(watches.begin(), watches.end(), Watch{});
    std::fill(commands.begin(), commands.end(), Command{});
    cursor = 0;
    tick();
    lastServiceClock = clockNow;
    for (int i = 0; i < kWatches; ++i) {
        postCommand(i, quint16(i), kAllKinds, true);
        // The cursor starts at 0 and moves one watch per call, so call i applies the command just
        // posted for watch i, and the cursor ends at 0 again.
        service();
    }
}

void Table::tick() { clockNow = clock(); }

// Searches onward from the last frame handed out. The frame comes with one reference, which the
// caller must release, and with its old contents, which the caller must overwrite. Null means that
// every frame is held.
Frame* Table::allocFrame()
{
    for (int tried = 0; tried < kPoolSize; ++tried) {
        poolCursor = (poolCursor + 1) % kPoolSize;
        Frame& frame = pool[size_t(poolCursor)];
        if (frame.refcount == 0) {
            frame.refcount = 1;
            return &frame;
        }
    }
    return nullptr;
}

void Table::hold(Frame* frame)
{
    if (frame && frame->refcount < 255)
        ++frame->refcount;
}

void Table::release(Frame*& frame)
{
    if (frame && frame->refcount > 0)
        --frame->refcount;
    // Clearing the caller's pointer makes a second release of the same variable harmless.
    frame = nullptr;
}

int Table::freeFrames() const
{
    return int(std::count_if(pool.begin(), pool.end(), [](const Frame& f) { return f.refcount == 0; }));
}

quint32 Table::sourceTimeout(qint32 kind)
{
    switch (kind) {
    case kKindArtNet:
        return kArtNetTimeoutMs;
    case kKindSacn:
        return kSacnTimeoutMs;
    default:
        return 0;
    }
}

UniverseSlot* Table::findUniverse(quint16 universe)
{
    const auto found = std::find_if(universes.begin(), universes.end(),
                                    [universe](const UniverseSlot& slot) { return slot.inUse && slot.universe == universe; });
    return found == universes.end() ? nullptr : &*found;
}

const UniverseSlot* Table::watchedUniverse(int watchIndex, quint16 universe) const
{
    const Watch& w = watch(watchIndex);
    // A posted command changes the slot only when service() applies it, so until then a newly
    // requested universe gives null here.
    if (!w.active || !w.universeSlot || w.universeSlot->universe != universe)
        return nullptr;
    return w.universeSlot;
}

void Table::clearSource(SourceSlot& source)
{
    // The frames must go back before the slot is overwritten, or their counts would never fall to
    // zero.
    release(source.levels);
    release(source.priorities);
    source = SourceSlot{};
}

SourceSlot* Table::findSource(UniverseSlot& slot, const SourceIdentity& identity)
{
    for (SourceSlot& source : slot.sources) {
        if (!source.inUse() || source.identity.kind != identity.kind)
            continue;
        // sACN sources are told apart by CID, others by IPv4 address. The kind was compared first,
        // so one device sending both protocols takes two slots.
        const bool same = identity.kind == kKindSacn ? source.identity.cid == identity.cid : source.identity.ipv4 == identity.ipv4;
        if (same)
            return &source;
    }
    return nullptr;
}

// Takes the slot that was seen longest ago among those without live levels, dropping the frames it
// still holds. Live priorities alone do not protect a slot.
SourceSlot* Table::claimSource(UniverseSlot& slot, const SourceIdentity& identity)
{
    SourceSlot* oldest = nullptr;
    for (SourceSlot& source : slot.sources) {
        if (!source.levelsLive() && (!oldest || source.lastSeen < oldest->lastSeen))
            oldest = &source;
    }
    if (!oldest)
        return nullptr;
    clearSource(*oldest);
    oldest->identity = identity;
    return oldest;
}

void Table::submitFrame(const SourceIdentity& identity, quint16 universe, Frame* frame, quint32 sequence)
{
    if (!frame || (frame->startCode != kStartCodeLevels && frame->startCode != kStartCodePriorities))
        return;
    UniverseSlot* slot = findUniverse(universe);
    // Frames for a universe that no watch follows are dropped.
    if (!slot)
        return;
    SourceSlot* source = findSource(*slot, identity);
    if (!source)
        source = claimSource(*slot, identity);
    if (!source)
        return; // 16 live sources already
    // The name plays no part in matching, so a renamed source keeps its slot and gets the new name
    // here.
    source->identity.name = identity.name;
    tick();

    const bool levels = frame->startCode == kStartCodeLevels;
    Frame*& stored = levels ? source->levels : source->priorities;
    const quint32 liveFlag = levels ? SourceFlag::LevelsLive : SourceFlag::PrioritiesLive;
    // A repeated frame only renews the timestamps below and causes no merge. After a timeout the
    // live flag is off, so even identical data counts as a change.
    const bool unchanged = (source->flags & liveFlag) && stored && stored->priority == frame->priority
        && stored->startCode == frame->startCode && stored->values == frame->values;
    if (!unchanged) {
        // The table takes its own reference and leaves the caller's alone. Holding before
        // releasing keeps the count above zero even if both pointers name the same frame.
        hold(frame);
        release(stored);
        stored = frame;
        slot->changed = true;
    }
    // Levels and priorities age separately, so a source that stops sending priorities falls back
    // to its frame priority while its levels go on.
    if (levels) {
        source->lastSeen = clockNow;
        source->timeout = sourceTimeout(identity.kind);
    } else {
        source->prioritiesLastSeen = clockNow;
        source->prioritiesTimeout = sourceTimeout(identity.kind);
    }
    source->sequence = sequence;
    source->flags |= SourceFlag::InUse | liveFlag;
}

void Table::postCommand(int watchIndex, quint16 universe, quint8 kindMask, bool watchIt)
{
    Command& command = commands[size_t(watchIndex)];
    // The universe is in the low 16 bits and the kind mask above it: universe 5 with mask 3 gives
    // 0x30005. There is one command per watch, so a later post replaces one still pending.
    command.universeWord = universe | (quint32(kindMask) << 16);
    command.flags = watchIt ? 1u : 0u;
    command.pending = true;
}

void Table::watchBlock(quint16 block)
{
    // The old universes are silenced at once, because the commands posted below take effect one
    // per service() call and need kWatches calls to all be applied.
    for (Watch& w : watches) {
        if (w.universeSlot) {
            for (SourceSlot& source : w.universeSlot->sources) {
                source.flags &= ~(SourceFlag::LevelsLive | SourceFlag::PrioritiesLive);
                release(source.levels);
                release(source.priorities);
            }
        }
    }
    for (int i = 0; i < kWatches; ++i) {
        clearOutput(i);
        // Blocks are kWatches universes long, so watch 3 of block 2 follows universe 2 * kWatches
        // + 3.
        postCommand(i, quint16(block * kWatches + i), kAllKinds, true);
    }
}

void Table::clearOutput(int watchIndex)
{
    if (Frame* output = watches[size_t(watchIndex)].output)
        output->values.fill(0);
}

void Table::service()
{
    // Ageing first, so that a change is merged by the service calls of the same tick
    // whichever watch they start with.
    tick();
    // Compared with lastServiceClock and not with the previous clockNow, since submitFrame() moves
    // clockNow too and would hide that time has passed.
    if (clockNow != lastServiceClock) {
        lastServiceClock = clockNow;
        agePass();
    }
    Watch& current = watches[size_t(cursor)];
    Command& command = commands[size_t(cursor)];
    // Applied before the merge, so a newly set watch can be merged in the same call.
    if (command.pending) {
        applyCommand(current, command);
        command.pending = false;
    }
    mergeUniverse(current);
    cursor = (cursor + 1) % kWatches;
}

void Table::applyCommand(Watch& w, const Command& command)
{
    release(w.output);
    release(w.winningPriority);
    // The old universe is let go before the new one is looked up. A sole watcher that asks for the
    // same universe again therefore starts with no sources.
    if (w.universeSlot)
        releaseUniverse(*w.universeSlot);
    w = Watch{};
    if (!(command.flags & 1u))
        return;
    const quint16 universe = quint16(command.universeWord & 0xFFFF);
    UniverseSlot* slot = findUniverse(universe);
    if (slot) {
        if (slot->watchers < 255)
            ++slot->watchers;
    } else {
        const auto free = std::find_if(universes.begin(), universes.end(), [](const UniverseSlot& s) { return !s.inUse; });
        // With no free universe slot the watch stays inactive.
        if (free == universes.end())
            return;
        slot = &*free;
        *slot = UniverseSlot{};
        slot->inUse = true;
        slot->universe = universe;
        slot->watchers = 1;
    }
    w.universeSlot = slot;
    w.active = true;
    // Set here because a universe that is already followed may have steady sources that report no
    // change.
    w.needsMerge = true;
    w.kindMask = quint8(command.universeWord >> 16);
}

void Table::releaseUniverse(UniverseSlot& slot)
{
    if (slot.watchers > 0)
        --slot.watchers;
    // Other watches still use the slot and its sources; only the last one to leave clears them.
    if (slot.watchers > 0)
        return;
    for (SourceSlot& source : slot.sources)
        clearSource(source);
    slot.inUse = false;
}

void Table::agePass()
{
    for (UniverseSlot& slot : universes) {
        if (!slot.inUse)
            continue;
        for (SourceSlot& source : slot.sources) {
            // Timed-out data lets go of its frame, so silent sources cannot hold the pool.
            if (source.levelsLive() && (source.timeout == 0 || clockNow > source.lastSeen + source.timeout)) {
                source.flags &= ~SourceFlag::LevelsLive;
                release(source.levels);
                if (source.timeout != 0)
                    slot.changed = true;
            }
            if (source.prioritiesLive()
                && (source.prioritiesTimeout == 0 || clockNow > source.prioritiesLastSeen + source.prioritiesTimeout)) {
                source.flags &= ~SourceFlag::PrioritiesLive;
                release(source.priorities);
                if (source.prioritiesTimeout != 0)
                    slot.changed = true;
                source.prioritiesTimeout = 0;
            }
        }
    }
    // Several watches can share a universe, so all of them must see the change mark before it is
    // cleared below.
    for (Watch& w : watches) {
        if (w.active && w.universeSlot && w.universeSlot->changed)
            w.needsMerge = true;
    }
    for (UniverseSlot& slot : universes)
        slot.changed = false;
}

void Table::mergeUniverse(Watch& w)
{
    if (!w.active || !w.needsMerge || !w.universeSlot)
        return;
    // The merge goes into fresh frames, so the previous output stays whole until the new one
    // replaces it.
    Frame* out = allocFrame();
    Frame* winner = allocFrame();
    if (!out || !winner) {
        // Stays pending until frames come free.
        release(out);
        release(winner);
        return;
    }
    out->priority = 0;
    out->startCode = kStartCodeLevels;
    out->values.fill(0);
    winner->priority = 0;
    winner->startCode = kStartCodePriorities;
    winner->values.fill(0);

    quint16 mask = 0;
    quint8 count = 0;
    for (int index = 0; index < kSourcesPerUniverse; ++index) {
        const SourceSlot& source = w.universeSlot->sources[size_t(index)];
        // The kinds are bits, so the watch's mask selects which protocols take part.
        if (!source.levelsLive() || !source.levels || !(source.identity.kind & w.kindMask))
            continue;
        const auto& levels = source.levels->values;
        const bool perChannel = source.prioritiesLive() && source.priorities;
        const quint8 framePriority = source.levels->priority;
        if (!perChannel)
            out->priority = std::max(out->priority, framePriority);
        for (int c = 0; c < kSlots; ++c) {
            const quint8 p = perChannel ? source.priorities->values[size_t(c)] : framePriority;
            quint8& win = winner->values[size_t(c)];
            quint8& level = out->values[size_t(c)];
            // The highest priority wins each channel and equal priorities take the higher level.
            // Priority 100 at level 50, then 120 at 10, then 120 at 30 gives 50, 10 and finally
            // 30. A source at priority 0 still counts where nothing higher is present, because win
            // starts at 0.
            if (p > win) {
                win = p;
                level = levels[size_t(c)];
            } else if (p == win) {
                level = std::max(level, levels[size_t(c)]);
            }
        }
        // Bit n stands for source slot n.
        mask |= quint16(1u << index);
        ++count;
    }
    w.sourceMask = mask;
    w.sourceCount = count;
    w.needsMerge = false;
    // With no live source left the last output is kept, and only the mask and count show that
    // nobody is sending.
    if (count == 0) {
        release(out);
        release(winner);
        return;
    }
    release(w.output);
    release(w.winningPriority);
    // The references from allocFrame() pass to the watch, so they are not released here.
    w.output = out;
    w.winningPriority = winner;
    w.hasOutput = true;
}

} // namespace KeltoManager::UI::DmxMerge
