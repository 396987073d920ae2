// Simulated Zenthra nodes as a program of their own, for runs by hand inside the lab:
//   ip netns exec "$KELTO_LAB_PEER_NS" kelto-sim-zenthra --nodes 1000 --seconds 90
// With --rdm-universe U, port 1 of every node sends DMX with RDM on universe U, so the program
// asks Art-Net nodes for that universe's responders (kelto-sim-artnetnode --universe U).
#include "common/NetLab.h"
#include "sim/ZenthraNodeFarm.h"
#include "sim/ZenthraNodeLayouts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

using KeltoTest::ZenthraNodeFarm;
using KeltoTest::ZenthraNodeLayouts;
using KeltoTest::ZenthraSimNode;

namespace {

// Port 1 as an RDM output on the universe. The new-generation layout (kind 3) keeps one byte
// per port universe and its own state bits: output 0x01, RDM 0x02; the others output 0x02,
// RDM 0x04 and two bytes (low first) per universe, so the new generation keeps only 0 to 255.
void makeFirstPortRdm(ZenthraSimNode& node, quint16 universe)
{
    const bool newGeneration = node.options().layoutKind == 3;
    QByteArray states = node.field(QStringLiteral("Port_State"));
    QByteArray universes = node.field(QStringLiteral("Port_Universe"));
    if (states.isEmpty() || universes.size() < 2)
        return;
    states[0] = char(newGeneration ? 0x03 : 0x06);
    universes[0] = char(universe & 0xff);
    if (!newGeneration)
        universes[1] = char(universe >> 8);
    node.setField(QStringLiteral("Port_State"), states);
    node.setField(QStringLiteral("Port_Universe"), universes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Zenthra nodes on UDP port 6554"));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("nodes"), QStringLiteral("Number of nodes."), QStringLiteral("count"), QStringLiteral("1000") });
    parser.addOption({ QStringLiteral("kinds"), QStringLiteral("Layout kinds the nodes take in turn."), QStringLiteral("list"),
                       QStringLiteral("0,1,2,3,4,5,6") });
    parser.addOption({ QStringLiteral("seconds"), QStringLiteral("Run time; 0 runs until stopped."), QStringLiteral("seconds"),
                       QStringLiteral("0") });
    parser.addOption({ QStringLiteral("rdm-universe"), QStringLiteral("Universe of an RDM port 1 on every node."),
                       QStringLiteral("number") });
    parser.process(app);

    QList<int> kinds;
    for (const QString& kind : parser.value(QStringLiteral("kinds")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int value = kind.toInt();
        if (value < 0 || value > 6) {
            QTextStream(stderr) << "kinds are 0 to 6\n";
            return 2;
        }
        kinds.append(value);
    }
    const int count = parser.value(QStringLiteral("nodes")).toInt();
    if (kinds.isEmpty() || count <= 0 || count > 65535) {
        QTextStream(stderr) << "need 1 to 65535 nodes and at least one kind\n";
        return 2;
    }

    bool rdmUniverseValid = false;
    const uint rdmUniverse = parser.value(QStringLiteral("rdm-universe")).toUInt(&rdmUniverseValid);
    const bool rdmPorts = parser.isSet(QStringLiteral("rdm-universe"));
    if (rdmPorts && (!rdmUniverseValid || rdmUniverse > 0x7fff)) {
        QTextStream(stderr) << "the RDM universe is 0 to 32767\n";
        return 2;
    }

    ZenthraNodeFarm farm;
    if (!farm.open()) {
        QTextStream(stderr) << "cannot bind UDP port 6554\n";
        return 1;
    }
    const QList<QHostAddress> addresses = KeltoTest::NetLab::peerAddresses();
    for (int n = 0; n < count; ++n) {
        ZenthraSimNode::Options options;
        options.mac = ZenthraSimNode::macOf(n);
        options.layoutKind = kinds[n % kinds.size()];
        options.typeCode = ZenthraNodeLayouts::typeCodeOf(options.layoutKind);
        if (!addresses.isEmpty())
            options.address = addresses[n % addresses.size()];
        ZenthraSimNode* node = farm.addNode(options);
        if (rdmPorts)
            makeFirstPortRdm(*node, quint16(rdmUniverse));
    }

    QTextStream out(stdout);
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        out << "polls " << farm.node(0)->polls << " replies " << farm.repliesSent() << " failed " << farm.sendFailures() << Qt::endl;
    });
    report.start(5000);
    const int seconds = parser.value(QStringLiteral("seconds")).toInt();
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
