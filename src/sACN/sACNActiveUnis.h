#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QtGlobal>

namespace KeltoManager::sACN {

// One universe a source announced in universe discovery; it expires unless announced again.
struct Universes {
    ushort universe = 0;
    uchar removed = 0; // 0 while the entry lives
    uchar countdown = 0; // 100 ms ticks left
};

// One source seen in universe discovery, with the universes it announces now. The record
// owns its entries; an entry is freed when it expires, so listeners must not keep pointers
// to entries beyond the signal that hands them over.
struct sACNActiveUnis {
    explicit sACNActiveUnis(const QByteArray& cid) : CID(cid) {}
    sACNActiveUnis(const sACNActiveUnis&) = delete;
    sACNActiveUnis& operator=(const sACNActiveUnis&) = delete;
    ~sACNActiveUnis() { qDeleteAll(universes); }

    QByteArray CID; // the source's 16-byte component identifier
    QList<Universes*> universes; // one entry per universe, in order of announcement
    // The same entries by universe number, kept in step by the controller, so that a large
    // source re-announcing its universes does not cost a scan of the list per universe.
    QHash<ushort, Universes*> byUniverse;
};

} // namespace KeltoManager::sACN
