#pragma once

#include "ArtNet/ArtNet.h"
#include "Logging/Logging.h"
#include "Network/I_NetworkAccess.h"
#include "Network/InterfaceController.h"
#include "sACN/sACN.h"

#include <memory>

namespace KeltoTest {

// The Art-Net and sACN controllers on the lab's real sockets, for lab tests of what uses both.
struct LabControllers {
    // Lists the lab's interfaces and opens the controllers' sockets; call after KELTO_REQUIRE_LAB.
    void start()
    {
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Network::InterfaceController::Init();
        artNet = std::make_unique<KeltoManager::ArtNet::ArtNet>(KeltoManager::Network::systemNetwork(), nullptr);
        sacn = std::make_unique<KeltoManager::sACN::sACN>(KeltoManager::Network::systemNetwork(), QUuid::createUuid());
    }
    void stop()
    {
        sacn.reset();
        artNet.reset();
    }

    std::unique_ptr<KeltoManager::ArtNet::ArtNet> artNet;
    std::unique_ptr<KeltoManager::sACN::sACN> sacn;
};

} // namespace KeltoTest
