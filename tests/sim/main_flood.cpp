// Floods the program with datagrams from the lab's peer side, for robustness and throughput runs:
//   ip netns exec "$KELTO_LAB_PEER_NS" kelto-sim-flood --mode random --rate 10000 --seconds 60
#include "common/NetLab.h"
#include "sim/FloodPackets.h"
#include "sim/FloodSender.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <csignal>

using KeltoTest::FloodPackets;
using KeltoTest::FloodSender;

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void requestStop(int) { stopSignal = 1; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sends datagrams at a fixed rate to each chosen UDP port of the app side, then reports how many left.\n"
        "Modes: random (random bytes and mutated Art-Net, E1.31 and Zenthra packets), artdmx, sacn, zenthra-reply."));
    parser.addHelpOption();
    const QCommandLineOption modeOption("mode", "What to send.", "mode", "random");
    const QCommandLineOption rateOption("rate", "Datagrams a second to each port.", "count", "10000");
    const QCommandLineOption secondsOption("seconds", "Run time; 0 runs until stopped (SIGINT, SIGTERM).", "seconds", "60");
    const QCommandLineOption portsOption("ports", "Ports, comma separated; default: the mode's (random: 6454,5568,6554,5668).",
                                         "list");
    const QCommandLineOption toOption("to", "Destination address.", "address",
                                      KeltoTest::NetLab::appAddress(0).toString());
    const QCommandLineOption broadcastOption("broadcast", "Send to 255.255.255.255 instead of --to.");
    const QCommandLineOption fromOption("from", "Source address (a peer-side address); default: the system's choice.", "address");
    const QCommandLineOption seedOption("seed", "Seed of the random modes; default: from the clock.", "number");
    const QCommandLineOption identitiesOption("identities", "Senders (MACs, CIDs, UIDs) the random mode's packets name.",
                                              "count", QString::number(FloodPackets::kDefaultIdentities));
    const QCommandLineOption universeOption("universe", "Port-Address (artdmx) or universe (sacn).", "number", "1");
    parser.addOptions({ modeOption, rateOption, secondsOption, portsOption, toOption, broadcastOption, fromOption, seedOption,
                        identitiesOption, universeOption });
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // A flood must never reach the machine's own network.
    if (!KeltoTest::NetLab::active()) {
        err << "kelto-sim-flood runs only inside the network lab (tests/netns/netlab-run), on its peer side\n";
        return 2;
    }
    const std::optional<FloodPackets::Kind> kind = FloodPackets::kindNamed(parser.value(modeOption));
    bool rateOk = false;
    const quint64 rate = parser.value(rateOption).toULongLong(&rateOk);
    const qint64 seconds = parser.value(secondsOption).toLongLong();
    QList<quint16> ports;
    for (const QString& text : parser.value(portsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const uint port = text.toUInt();
        if (port == 0 || port > 65535) {
            err << "ports are 1 to 65535\n";
            return 2;
        }
        ports.append(quint16(port));
    }
    const QHostAddress to = parser.isSet(broadcastOption) ? QHostAddress(QHostAddress::Broadcast) : QHostAddress(parser.value(toOption));
    const QHostAddress from(parser.value(fromOption));
    if (!kind || !rateOk || rate == 0 || rate > 10000000 || seconds < 0 || to.protocol() != QAbstractSocket::IPv4Protocol
        || (parser.isSet(fromOption) && from.protocol() != QAbstractSocket::IPv4Protocol)) {
        err << "need a known mode, a rate of 1 to 10000000, seconds of 0 or more and IPv4 addresses (see --help)\n";
        return 2;
    }
    if (ports.isEmpty())
        ports = FloodPackets::defaultPorts(*kind);
    const quint64 seed = parser.isSet(seedOption) ? parser.value(seedOption).toULongLong() : quint64(QDateTime::currentMSecsSinceEpoch());

    FloodSender sender(rate);
    QString error;
    if (!sender.open(from, &error)) {
        err << "cannot open a UDP socket: " << error << "\n";
        return 1;
    }
    for (int i = 0; i < ports.size(); ++i) {
        sender.addPort(ports[i], std::make_unique<FloodPackets>(*kind, ports[i], seed + quint64(i),
                                                                parser.value(identitiesOption).toInt(),
                                                                quint16(parser.value(universeOption).toUInt())));
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    out << "flood: " << FloodPackets::nameOf(*kind) << " to " << to.toString() << " at " << rate << "/s per port, seed " << seed
        << Qt::endl;
    sender.run(to, seconds * 1000, [] { return stopSignal != 0; });

    const double elapsed = qMax<qint64>(1, sender.elapsedMs()) / 1000.0;
    quint64 sent = 0, failed = 0, missed = 0;
    for (const FloodSender::PortFigures& port : sender.figures()) {
        out << "port " << port.port << ": sent " << port.sent << ", failed " << port.failed << ", missed " << port.missed << " ("
            << qRound64(port.sent / elapsed) << "/s)\n";
        sent += port.sent;
        failed += port.failed;
        missed += port.missed;
    }
    out << "total: sent " << sent << ", failed " << failed << ", missed " << missed << " in " << QString::number(elapsed, 'f', 3)
        << " s (" << qRound64(sent / elapsed) << "/s)" << Qt::endl;
    return 0;
}
