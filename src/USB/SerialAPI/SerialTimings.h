#pragma once

namespace KeltoManager::USB {

// The waits of a serial line. A reply counts as complete when the line stays silent for
// quietMs after its pieces stopped coming pieceGapMs apart.
struct SerialTimings {
    // How long a reply may take to start.
    int replyStartMs = 15;
    // Pieces of one reply arrive at most this far apart.
    int pieceGapMs = 15;
    int quietMs = 5;
    // A line that keeps delivering is cut off after this long, or at maxReadBytes.
    int maxReadMs = 100;
    int maxReadBytes = 1024;
    int writeTimeoutMs = 30000;
};

} // namespace KeltoManager::USB
