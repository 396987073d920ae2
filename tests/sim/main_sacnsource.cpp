#include "sim/sACNSource.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

// A simulated sACN source for runs by hand on the lab's peer side, e.g.
//   ip netns exec "$KELTO_LAB_PEER_NS" kelto-sim-sacnsource --universe 3 --level 128
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption universeOption("universe", "Universe to send (1-63999).", "number", "1");
    const QCommandLineOption toOption("to", "Unicast address instead of the universe group.", "address");
    const QCommandLineOption cidOption("cid", "CID as 32 hex digits.", "hex", QString::fromLatin1(KeltoTest::sACNSource::defaultCid().toHex()));
    const QCommandLineOption nameOption("name", "Source name.", "text", "Simulated Source");
    const QCommandLineOption priorityOption("priority", "Priority (0-200).", "number", "100");
    const QCommandLineOption slotsOption("slots", "Number of slots (0-512).", "number", "512");
    const QCommandLineOption levelOption("level", "Level of every slot (0-255).", "number", "255");
    const QCommandLineOption rampOption("ramp", "Slot n at level n - 1 (mod 256) instead of one level for all.");
    const QCommandLineOption intervalOption("interval", "Milliseconds between data packets.", "ms", "25");
    const QCommandLineOption countOption("count", "Data packets to send; 0 sends until stopped.", "number", "0");
    const QCommandLineOption discoveryOption("discovery", "Universes to announce every 10 s, comma separated.", "list");
    parser.addOptions({ universeOption, toOption, cidOption, nameOption, priorityOption, slotsOption, levelOption, intervalOption,
                        countOption, discoveryOption, rampOption });
    parser.process(app);

    KeltoTest::sACNSource source(QByteArray::fromHex(parser.value(cidOption).toLatin1()), parser.value(nameOption).toUtf8());
    source.priority = quint8(parser.value(priorityOption).toUInt());
    if (!source.open()) {
        std::fprintf(stderr, "cannot open a UDP socket\n");
        return 1;
    }
    const quint16 universe = quint16(parser.value(universeOption).toUInt());
    const int slotCount = qBound(0, parser.value(slotsOption).toInt(), 512);
    QByteArray levels(slotCount, char(parser.value(levelOption).toUInt()));
    if (parser.isSet(rampOption)) {
        for (int slot = 0; slot < slotCount; ++slot)
            levels[slot] = char(slot & 0xff);
    }
    const QHostAddress unicast(parser.value(toOption));
    const int count = parser.value(countOption).toInt();
    QVector<quint16> announced;
    for (const QString& text : parser.value(discoveryOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        announced.append(quint16(text.toUInt()));

    int sent = 0;
    QTimer data;
    QObject::connect(&data, &QTimer::timeout, [&] {
        source.sendData(universe, levels, unicast);
        if (count > 0 && ++sent >= count)
            app.quit();
    });
    data.start(qMax(1, parser.value(intervalOption).toInt()));

    QTimer discovery;
    QObject::connect(&discovery, &QTimer::timeout, [&] { source.sendDiscovery(announced); });
    if (!announced.isEmpty()) {
        source.sendDiscovery(announced);
        discovery.start(10000);
    }
    return app.exec();
}
