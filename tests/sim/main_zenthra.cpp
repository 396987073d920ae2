// Simulated Zenthra nodes as a program of their own, for runs by hand inside the lab:
//   ip netns exec "$KELTO_LAB_PEER_NS" kelto-sim-zenthra --nodes 1000 --seconds 90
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
        farm.addNode(options);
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
