#pragma once

#include "ArtNet/Stream/I_ArtNetStream.h"
#include "sACN/I_sACNStream.h"

#include <QPointer>

namespace KeltoManager::DMX {

// The open DMX generator's two output streams. The program's own output never comes back
// through the receivers, so a DMX monitor links to these streams to show it; the flags say
// that one has. The generator publishes its streams and clears all four when it goes.
struct GeneratorStreams {
    QPointer<ArtNet::I_ArtNetStream> artNet;
    QPointer<sACN::I_sACNStream> sacn;
    bool monitorArtNetLinked = false;
    bool monitorSacnLinked = false;
};

} // namespace KeltoManager::DMX
