#include "sim/E131Layout.h"
#include "sim/sACNSink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMap>
#include <QStringList>
#include <QTimer>

#include <cstdio>

// A simulated sACN receiver for runs by hand on the lab's peer side: reports once a second
// what arrived per universe, e.g.
//   ip netns exec "$KELTO_LAB_PEER_NS" kelto-sim-sacnsink --universe 1,7
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption universeOption("universe", "Universes to join, comma separated.", "list", "1");
    const QCommandLineOption interfaceOption("interface", "Interface to join on (all when not given).", "name");
    parser.addOptions({ universeOption, interfaceOption });
    parser.process(app);

    KeltoTest::sACNSink sink;
    if (!sink.open()) {
        std::fprintf(stderr, "cannot bind UDP port %d\n", KeltoTest::E131Layout::kPort);
        return 1;
    }
    for (const QString& text : parser.value(universeOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!sink.join(quint16(text.toUInt()), parser.value(interfaceOption)))
            std::fprintf(stderr, "cannot join the group of universe %s\n", qPrintable(text));
    }

    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&sink] {
        // Per universe: how many packets came in the last second, how many of them ended a
        // stream, the last one, and any layout fault.
        QMap<quint16, int> counts;
        QMap<quint16, int> terminated;
        QMap<quint16, KeltoTest::sACNSink::Packet> last;
        QStringList faults;
        for (const KeltoTest::sACNSink::Packet& packet : sink.packets()) {
            ++counts[packet.universe];
            if (packet.terminated())
                ++terminated[packet.universe];
            last[packet.universe] = packet;
            if (!packet.fault.isEmpty())
                faults.append(packet.fault);
        }
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            const KeltoTest::sACNSink::Packet& packet = it.value();
            std::printf("universe %u: %d packets (%d Stream_Terminated), last from %s CID %s seq %u prio %u start code "
                        "0x%02X, %d slots: %s\n",
                        it.key(), counts.value(it.key()), terminated.value(it.key()), qPrintable(packet.sender.toString()),
                        packet.cid.toHex().constData(), packet.sequence, packet.priority, packet.startCode,
                        int(packet.levels.size()), packet.levels.left(16).toHex(' ').constData());
        }
        for (const QString& fault : faults)
            std::printf("layout fault: %s\n", qPrintable(fault));
        std::fflush(stdout);
        sink.clear();
    });
    report.start(1000);
    return app.exec();
}
