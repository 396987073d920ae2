#include "sim/ArtNetNodeSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

// Simulated Art-Net nodes for runs by hand on the lab's peer side, e.g.
//   ip netns exec "$KELTO_LAB_PEER_NS" kelto-sim-artnetnode --node 198.18.0.10,02aa00000001,"Rack 1"
// Each node answers ArtPoll, and with --responders N lists N simulated RDM responders on the
// Port-Address given by --universe, answering ArtTodRequest and ArtRdm. A table of more than
// 200 goes out in blocks of 200; --padded-blocks sends every block as long as a full one. What
// was received is summed up once a second.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption nodeOption("node", "A node: address[,MAC as 12 hex digits[,short name]]; repeatable.", "spec");
    const QCommandLineOption styleOption("style", "Style byte of every node (0 node, 1 controller).", "number", "0");
    const QCommandLineOption respondersOption("responders", "RDM responders behind every node.", "count", "0");
    const QCommandLineOption universeOption("universe", "Port-Address of the responders' port.", "number", "1");
    const QCommandLineOption paddedOption("padded-blocks", "Send every ArtTodData block as long as one of 200 UIDs.");
    parser.addOption(nodeOption);
    parser.addOption(styleOption);
    parser.addOption(respondersOption);
    parser.addOption(universeOption);
    parser.addOption(paddedOption);
    parser.process(app);

    KeltoTest::ArtNetNodeSim sim(KeltoTest::ArtNetNodeSim::Placement::Here);
    if (!sim.isBound()) {
        std::fprintf(stderr, "cannot bind UDP port 6454\n");
        return 1;
    }
    const quint8 style = quint8(parser.value(styleOption).toUInt());
    const int responders = parser.value(respondersOption).toInt();
    const quint16 universe = quint16(parser.value(universeOption).toUInt());
    for (const QString& spec : parser.values(nodeOption)) {
        const QStringList parts = spec.split(QLatin1Char(','));
        KeltoTest::ArtNetSimNode node;
        node.address = QHostAddress(parts.value(0));
        if (node.address.isNull()) {
            std::fprintf(stderr, "not an address: %s\n", qPrintable(parts.value(0)));
            return 2;
        }
        if (parts.size() > 1)
            node.mac = QByteArray::fromHex(parts[1].toLatin1()).leftJustified(6, '\0').left(6);
        if (parts.size() > 2)
            node.shortName = parts[2];
        node.style = style;
        const int index = sim.addNode(node);
        sim.rdm(index).setPaddedBlocks(parser.isSet(paddedOption));
        // The device id holds the node's index and the responder's number.
        for (int n = 0; n < responders; ++n)
            sim.rdm(index).addResponder(universe, KeltoTest::RdmSimResponder::numberedUid(quint32(index) << 16 | quint32(n)));
    }

    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        std::printf("polls %d, replies %d, ArtDmx %d, ArtTodRequest %d, ArtRdm %d\n", int(sim.polls().size()),
                    sim.repliesSent(), int(sim.dmxFrames().size()), int(sim.todRequests().size()),
                    int(sim.rdmRequests().size()));
        std::fflush(stdout);
        sim.clearReceived();
    });
    report.start(1000);
    return app.exec();
}
