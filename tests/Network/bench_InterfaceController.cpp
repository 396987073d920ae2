/*
 * Times two lookups, whether an address is local and what an interface is called, against a
 * made-up list of six interfaces. The setup installs that list as the source before Init(), so the
 * figures do not depend on the machine's own adapters. Both benchmarks then reach the controller
 * through systemNetwork().
 */
#include "Logging/Logging.h"
#include "Network/I_NetworkAccess.h"
#include "Network/InterfaceController.h"
#include "common/MadeUpInterfaces.h"

#include <QtTest>

#include <vector>

using namespace KeltoManager::Network;

// The per-datagram questions every controller asks: a run handles one million datagrams.
class BenchInterfaceController : public QObject {
    Q_OBJECT

    static constexpr int kDatagrams = 1000000;
    // Filled with 256 addresses ahead of time, so parsing is not measured and "i & 255" can wrap
    // the index.
    std::vector<QHostAddress> senders;

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        QList<InterfaceRecord> system;
        for (int i = 0; i < 6; ++i) {
            system.append(KeltoTest::interfaceRecord(QStringLiteral("eth%1").arg(i), QNetworkInterface::Ethernet,
                                                     QStringLiteral("02:00:00:00:00:%1").arg(i, 2, 10, QLatin1Char('0')), i + 2,
                                                     { QStringLiteral("198.18.%1.1/24").arg(i), QStringLiteral("198.19.%1.1/24").arg(i),
                                                       QStringLiteral("fe80::%1/64").arg(i + 1) }));
        }
        InterfaceController::SetInterfaceSource([system] { return system; });
        InterfaceController::Init();
        // Mostly nodes' replies, one in sixteen the PC's own output looped back.
        for (int i = 0; i < 256; ++i)
            senders.push_back(QHostAddress(i % 16 == 0 ? QStringLiteral("198.18.%1.1").arg(i % 6) : QStringLiteral("198.18.%1.%2").arg(i % 6).arg(i + 2)));
    }

    void isLocalAddress()
    {
        const I_NetworkAccess& network = systemNetwork();
        int local = 0;
        QBENCHMARK {
            for (int i = 0; i < kDatagrams; ++i)
                local += network.isLocalAddress(senders[size_t(i) & 255]);
        }
        // Using the sum keeps the calls from being optimised away, and zero would mean no local
        // address was recognised.
        QVERIFY(local > 0);
    }

    void interfaceName()
    {
        const I_NetworkAccess& network = systemNetwork();
        qsizetype length = 0;
        // Asks for indexes 2 to 9, while the list holds 2 to 7, so a quarter of the lookups miss.
        QBENCHMARK {
            for (int i = 0; i < kDatagrams; ++i)
                length += network.interfaceName(2 + (i & 7)).size();
        }
        QVERIFY(length > 0);
    }
};

QTEST_GUILESS_MAIN(BenchInterfaceController)
#include "bench_InterfaceController.moc"
