#include "Network/RouteCache.h"

#include <QtTest>

using KeltoManager::Network::RouteCache;

// The routing table is asked once per destination and keep period, not per datagram.
class TestRouteCache : public QObject {
    Q_OBJECT

    struct Fixture {
        qint64 nowMs = 0;
        QList<QHostAddress> asked;
        int answer = 3;
        RouteCache cache{ [this](const QHostAddress& destination) {
                             asked.append(destination);
                             return answer;
                         },
                          [this] { return nowMs; } };
    };

private Q_SLOTS:
    void answersAreKeptForAWhile()
    {
        Fixture f;
        const QHostAddress node(QStringLiteral("10.20.0.5"));
        QCOMPARE(f.cache.interfaceFor(node), 3);
        f.answer = 7;
        f.nowMs = RouteCache::kKeepMs - 1;
        QCOMPARE(f.cache.interfaceFor(node), 3);
        QCOMPARE(f.asked.size(), 1);

        // A route that changed is followed once the answer is old.
        f.nowMs = RouteCache::kKeepMs;
        QCOMPARE(f.cache.interfaceFor(node), 7);
        QCOMPARE(f.asked.size(), 2);

        // Other destinations have their own answers; "no route" is remembered too.
        f.answer = 0;
        QCOMPARE(f.cache.interfaceFor(QHostAddress(QStringLiteral("10.30.0.5"))), 0);
        QCOMPARE(f.cache.interfaceFor(QHostAddress(QStringLiteral("10.30.0.5"))), 0);
        QCOMPARE(f.cache.interfaceFor(node), 7);
        QCOMPARE(f.asked.size(), 3);

        f.cache.clear();
        QCOMPARE(f.cache.interfaceFor(node), 0);
        QCOMPARE(f.asked.size(), 4);
    }

    // Many destinations start the cache over instead of growing it; the ones asked again
    // after that are looked up again.
    void manyDestinationsStartOver()
    {
        Fixture f;
        for (quint32 host = 1; host <= quint32(RouteCache::kMaxDestinations); ++host)
            f.cache.interfaceFor(QHostAddress(0x0A000000u + host));
        QCOMPARE(f.asked.size(), RouteCache::kMaxDestinations);
        f.cache.interfaceFor(QHostAddress(0x0A000001u));
        QCOMPARE(f.asked.size(), RouteCache::kMaxDestinations);
        f.cache.interfaceFor(QHostAddress(0x0B000001u));
        f.cache.interfaceFor(QHostAddress(0x0A000001u));
        QCOMPARE(f.asked.size(), RouteCache::kMaxDestinations + 2);
    }
};

QTEST_GUILESS_MAIN(TestRouteCache)
#include "tst_RouteCache.moc"
