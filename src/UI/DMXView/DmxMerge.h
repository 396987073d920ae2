#pragma once

#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

// Tracks the DMX sources of the watched universes and merges each universe's live sources:
// per channel the highest priority wins, and among equal priorities the highest level (HTP).
// Every buffer is made at construction; frames are shared by reference count, not copied.
namespace KeltoManager::UI::DmxMerge {

inline constexpr int kSlots = 512;
inline constexpr int kUniverses = 32;
inline constexpr int kSourcesPerUniverse = 16;
inline constexpr int kWatches = 32;
inline constexpr qint32 kKindArtNet = 4;
inline constexpr qint32 kKindSacn = 8;
inline constexpr quint8 kStartCodeLevels = 0x00;
inline constexpr quint8 kStartCodePriorities = 0xDD;
inline constexpr quint32 kArtNetTimeoutMs = 4000;
inline constexpr quint32 kSacnTimeoutMs = 2500;
inline constexpr quint8 kAllKinds = 0xFF;
// Every source may hold a level and a priority frame and every watch its output and winning
// priorities. A merge takes its two new frames before it lets go of the old ones, and a
// submitter holds its frame while submitting: the headroom keeps a full table working.
inline constexpr int kSteadyStateFrames = kUniverses * kSourcesPerUniverse * 2 + kWatches * 2;
inline constexpr int kPoolHeadroom = 64;
inline constexpr int kPoolSize = kSteadyStateFrames + kPoolHeadroom;

struct Frame {
    quint8 refcount = 0; // holders; 0 means free
    quint8 priority = 0;
    quint8 startCode = 0;
    std::array<quint8, kSlots> values{};
};

// Who sent a frame.
struct SourceIdentity {
    quint32 ipv4 = 0;
    std::array<quint8, 16> cid{};
    std::array<quint8, 64> name{};
    qint32 kind = 0; // kKindArtNet or kKindSacn
};

namespace SourceFlag {
inline constexpr quint32 InUse = 1u << 0;
inline constexpr quint32 LevelsLive = 1u << 1;
inline constexpr quint32 PrioritiesLive = 1u << 2;
} // namespace SourceFlag

struct SourceSlot {
    quint32 flags = 0;
    Frame* levels = nullptr; // the last frame of start code 0
    SourceIdentity identity;
    quint64 lastSeen = 0; // ms, at the last level frame
    quint32 timeout = 0; // ms the level data stays live
    quint32 sequence = 0;
    Frame* priorities = nullptr; // the last frame of start code 0xDD
    quint64 prioritiesLastSeen = 0;
    quint32 prioritiesTimeout = 0;

    bool inUse() const { return flags & SourceFlag::InUse; }
    bool levelsLive() const { return flags & SourceFlag::LevelsLive; }
    bool prioritiesLive() const { return flags & SourceFlag::PrioritiesLive; }
};

struct UniverseSlot {
    std::array<SourceSlot, kSourcesPerUniverse> sources;
    quint16 universe = 0;
    quint8 watchers = 0;
    bool inUse = false;
    bool changed = false; // a source changed or timed out since the last clock pass
};

// One watched universe and its merged result.
struct Watch {
    bool active = false;
    bool needsMerge = false;
    bool hasOutput = false;
    UniverseSlot* universeSlot = nullptr;
    quint8 kindMask = 0; // sources whose kind shares a bit with it are merged
    Frame* output = nullptr; // merged levels; priority = highest whole-frame priority merged
    Frame* winningPriority = nullptr; // the winning priority per channel
    quint16 sourceMask = 0;
    quint8 sourceCount = 0;
};

// A change of one watch, applied by a later service call.
struct Command {
    quint32 universeWord = 0; // universe in bits 0-15, kind mask in bits 16-23
    quint32 flags = 0; // bit 0: watch the universe; clear: stop watching
    bool pending = false;
};

class Table {
public:
    // Milliseconds from any fixed point; must never go backwards.
    using Clock = std::function<quint64()>;
    static Clock monotonicClock();

    explicit Table(Clock clock = monotonicClock());
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Clears every table and sets watch i to universe i (i = 0 to 31), at once.
    void reset();

    // A free frame with one reference, or null when every frame is held.
    Frame* allocFrame();
    static void hold(Frame* frame);
    // Lets go of one reference and nulls the pointer.
    static void release(Frame*& frame);

    // The slot in use for that universe, or null when no watch holds it.
    UniverseSlot* findUniverse(quint16 universe);
    // Takes the frame for the source (it keeps its own reference; the caller keeps its own).
    // Frames of universes that no watch holds and frames with other start codes are ignored.
    void submitFrame(const SourceIdentity& identity, quint16 universe, Frame* frame, quint32 sequence);
    // Applies the watch's pending command, if any, merges that watch when needed, and moves
    // on to the next watch; when the clock moved, ages the sources.
    void service();

    void postCommand(int watchIndex, quint16 universe, quint8 kindMask, bool watch);
    // Moves all 32 watches to the block of 32 universes from block * 32 on: the sources lose
    // their live data, the outputs show 0, and the next service calls attach the watches.
    void watchBlock(quint16 block);
    // Zeroes the watch's merged levels, if it has any.
    void clearOutput(int watchIndex);

    static quint32 sourceTimeout(qint32 kind);

    const Watch& watch(int index) const { return watches[size_t(index)]; }
    // The watch's universe when it is attached to this one, else null.
    const UniverseSlot* watchedUniverse(int watchIndex, quint16 universe) const;
    int freeFrames() const;

private:
    void tick();
    void applyCommand(Watch& watch, const Command& command);
    void releaseUniverse(UniverseSlot& slot);
    void clearSource(SourceSlot& source);
    SourceSlot* findSource(UniverseSlot& slot, const SourceIdentity& identity);
    SourceSlot* claimSource(UniverseSlot& slot, const SourceIdentity& identity);
    void agePass();
    void mergeUniverse(Watch& watch);

    Clock clock;
    quint64 clockNow = 0;
    quint64 lastServiceClock = 0;
    std::vector<Frame> pool;
    int poolCursor = kPoolSize - 1;
    std::vector<UniverseSlot> universes;
    std::vector<Watch> watches;
    std::vector<Command> commands;
    int cursor = 0;
};

} // namespace KeltoManager::UI::DmxMerge
