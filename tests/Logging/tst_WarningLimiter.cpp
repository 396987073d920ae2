#include "Logging/WarningLimiter.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using KeltoManager::Logging::LimiterScope;
using KeltoManager::Logging::WarningLimiter;

namespace {

// Each subject warns at most once a minute.
constexpr qint64 kMinuteMs = 60000;

} // namespace

class TestWarningLimiter : public QObject {
    Q_OBJECT

private slots:
    void oneWarningPerSubjectAndMinute()
    {
        WarningLimiter limiter;
        QVERIFY(limiter.allow("eth0", 6454, 1000));
        QVERIFY(!limiter.allow("eth0", 6454, 1001));
        QVERIFY(!limiter.allow("eth0", 6454, 1000 + kMinuteMs - 1));
        QVERIFY(limiter.allow("eth0", 6454, 1000 + kMinuteMs));
        // Other interface, other port: warned on their own.
        QVERIFY(limiter.allow("eth1", 6454, 1001));
        QVERIFY(limiter.allow("eth0", 5568, 1001));
        QVERIFY(!limiter.allow("eth0", 5568, 1002));
    }

    void theClockDecidesWithoutATime()
    {
        qint64 now = 5000;
        WarningLimiter limiter([&now] { return now; });
        QVERIFY(limiter.allow("receive", 6454));
        now += kMinuteMs - 1;
        QVERIFY(!limiter.allow("receive", 6454));
        now += 1;
        QVERIFY(limiter.allow("receive", 6454));
    }

    // Subjects made from outside input must not grow the table without end.
    void subjectsAreBounded()
    {
        WarningLimiter limiter;
        for (int i = 0; i < WarningLimiter::kMaxSubjects; ++i)
            QVERIFY(limiter.allow(QString::number(i), 5568, 1000 + i));
        QVERIFY(!limiter.allow("one more", 5568, 1000 + WarningLimiter::kMaxSubjects));
        QVERIFY(!limiter.allow("0", 5568, 1000 + WarningLimiter::kMaxSubjects)); // still remembered

        // Once a subject's interval is over it is forgotten, which makes room for one more.
        const qint64 later = 1000 + kMinuteMs;
        QVERIFY(limiter.allow("one more", 5568, later));
        QVERIFY(!limiter.allow("one more", 5568, later));
        QVERIFY(!limiter.allow("another", 5568, later));
        QVERIFY(limiter.allow("another", 5568, later + 1));
    }

    // Sources that share a limiter keep their subjects apart.
    void scopesKeepSourcesApart()
    {
        qint64 now = 0;
        WarningLimiter limiter([&now] { return now; });
        const LimiterScope first(limiter, "KS1");
        const LimiterScope second(limiter, "KS2");
        QVERIFY(first.allow("Sending packet"));
        QVERIFY(!first.allow("Sending packet"));
        QVERIFY(second.allow("Sending packet"));
        QVERIFY(first.allow("Reading packet"));
        now += kMinuteMs;
        QVERIFY(first.allow("Sending packet"));
    }

    // The USB worker threads share one with the GUI thread: of the threads that ask about one
    // subject at once, exactly one may log, and subjects of their own are all let through.
    void threadsShareOneLimiter()
    {
        constexpr int kThreads = 8;
        constexpr int kSubjectsEach = 120;
        constexpr int kRounds = 200;
        WarningLimiter limiter([] { return qint64(1000); });
        std::atomic<int> sharedAllowed{ 0 };
        std::atomic<int> ownAllowed{ 0 };
        std::atomic<bool> go{ false };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                for (int round = 0; round < kRounds; ++round) {
                    sharedAllowed += limiter.allow(QStringLiteral("shared")) ? 1 : 0;
                    const QString own = QStringLiteral("thread %1 subject %2").arg(t).arg(round % kSubjectsEach);
                    ownAllowed += limiter.allow(own) ? 1 : 0;
                }
            });
        }
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(sharedAllowed.load(), 1);
        QCOMPARE(ownAllowed.load(), kThreads * kSubjectsEach);
    }
};

QTEST_GUILESS_MAIN(TestWarningLimiter)
#include "tst_WarningLimiter.moc"
