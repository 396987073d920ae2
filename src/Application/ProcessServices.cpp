#include "Application/ProcessServices.h"

#include "ArtNet/ArtNet.h"
#include "DMX/DmxOutputBuffer.h"
#include "DMX/GeneratorStreams.h"
#include "Shutdown/ShutdownRegistry.h"
#include "UI/DMXView/DmxMergeFeeder.h"
#include "UI/USBList/USBListRows.h"
#include "USB/SerialAPI/SystemPortEnumerator.h"
#include "USB/USBSettings.h"
#include "Zenthra/Zenthra.h"
#include "sACN/sACN.h"

namespace KeltoManager::ProcessServices {

ShutdownRegistry& shutdownRegistry()
{
    static ShutdownRegistry registry;
    return registry;
}

DMX::DmxOutputBuffer& dmxOutputBuffer()
{
    static DMX::DmxOutputBuffer buffer;
    return buffer;
}

DMX::GeneratorStreams& generatorStreams()
{
    static DMX::GeneratorStreams streams;
    return streams;
}

USB::USBSettings& usbSettings()
{
    static USB::USBSettings settings(ArtNet::ArtNet::instance(), USB::SystemPortEnumerator::instance(),
                                     shutdownRegistry(), dmxOutputBuffer());
    return settings;
}

UI::USBListRows& usbListRows()
{
    static UI::USBListRows rows(usbSettings());
    return rows;
}

UI::DmxMergeFeeder& dmxMergeFeeder()
{
    static UI::DmxMergeFeeder feeder(generatorStreams());
    return feeder;
}

UI::DMXGeneratorWindow::Outputs generatorOutputs()
{
    UI::DMXGeneratorWindow::Outputs outputs;
    outputs.artNet = &ArtNet::ArtNet::instance();
    outputs.sacn = &sACN::sACN::instance();
    outputs.usb = &usbSettings();
    outputs.usbBuffer = &dmxOutputBuffer();
    outputs.published = &generatorStreams();
    return outputs;
}

UI::MainWindow::Services mainWindowServices()
{
    UI::MainWindow::Services services;
    services.lists = UI::ListServices::processWide();
    services.zenthra = Zenthra::Zenthra::instance();
    services.artnet = &ArtNet::ArtNet::instance();
    services.sacn = &sACN::sACN::instance();
    services.generatorOutputs = generatorOutputs();
    services.usbRows = &usbListRows();
    services.dmxFeeder = &dmxMergeFeeder();
    ShutdownRegistry& shutdown = shutdownRegistry();
    services.shutdown = &shutdown;
    services.endProgram = [&shutdown] { KeltoManager::endProgram(shutdown); };
    return services;
}

} // namespace KeltoManager::ProcessServices
