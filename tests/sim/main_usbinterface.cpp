#include "sim/UsbInterfaceSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

// A simulated USB DMX/RDM interface for runs by hand. It makes a pseudo-terminal and plays
// the interface on its far end, with --responders N simulated RDM responders on its line.
// The system lists no pseudo-terminal, so the program is told of it by its environment:
//   kelto-sim-usbinterface --responders 5 --serial KSIM0001
//   KELTO_EXTRA_SERIAL_PORTS=/dev/pts/N=KSIM0001 build/src/KeltoManager
// What arrived is summed up every second.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption respondersOption("responders", "RDM responders on the line.", "count", "1");
    const QCommandLineOption serialOption("serial", "Serial number to give the port.", "text", "KSIM0001");
    const QCommandLineOption firstOption("first-id", "Device id of the first responder's UID; the others count on.", "number",
                                         "1");
    parser.addOption(respondersOption);
    parser.addOption(firstOption);
    parser.addOption(serialOption);
    parser.process(app);

    KeltoTest::UsbInterfaceSim sim;
    if (sim.portPath().isEmpty()) {
        std::fprintf(stderr, "cannot make a pseudo-terminal\n");
        return 1;
    }
    const int responders = parser.value(respondersOption).toInt();
    const quint32 first = parser.value(firstOption).toUInt(nullptr, 0);
    for (int n = 0; n < responders; ++n)
        sim.line().addResponder(KeltoTest::RdmSimResponder::numberedUid(first + quint32(n)));
    std::printf("KELTO_EXTRA_SERIAL_PORTS=%s=%s\n", qPrintable(sim.portPath()), qPrintable(parser.value(serialOption)));
    std::fflush(stdout);

    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        const std::vector<KeltoTest::UsbInterfaceSim::DmxFrame> frames = sim.dmxFrames();
        const QByteArray first = frames.empty() ? QByteArray() : frames.back().levels.left(8);
        std::printf("DMX frames %d (slots 1-8: %s), RDM requests %d, discovery frames %d\n", int(frames.size()),
                    first.toHex(' ').constData(), int(sim.line().requests().size()), sim.line().discoveryRequests());
        std::fflush(stdout);
        sim.clearDmxFrames();
        sim.line().clearRecords();
    });
    report.start(1000);
    return app.exec();
}
