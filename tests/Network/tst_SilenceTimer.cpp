#include "Network/SilenceTimer.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using KeltoManager::Network::SilenceTimer;

namespace {

constexpr int kIntervalMs = 5000;

} // namespace

class TestSilenceTimer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A script of what happens, each step "H@ms" (the device is heard) or "F@ms" (the timer
    // fires), on the timer's clock from 0: the ticks it gives and the interval it is armed with
    // last. Timeouts come early (fired by hand) or late (after a stall); only silence counts.
    void ticksOncePerIntervalOfSilence_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("armedFor");
        QTest::newRow("early: armed for the rest") << QStringList{ "F@2000" } << 0 << 3000;
        QTest::newRow("on time") << QStringList{ "F@5000" } << 1 << 5000;
        QTest::newRow("late: the next counts from the due time") << QStringList{ "F@6500" } << 1 << 3500;
        QTest::newRow("heard since: counts from then") << QStringList{ "H@3000", "F@5000" } << 0 << 3000;
        QTest::newRow("heard after a tick: starts over") << QStringList{ "F@5000", "H@6000", "F@10000" } << 1 << 1000;
        QTest::newRow("second tick a whole interval later")
            << QStringList{ "F@5000", "F@9000", "F@10000" } << 2 << 5000;
        QTest::newRow("two intervals overdue: the second at once") << QStringList{ "F@11000" } << 1 << 0;
    }
    void ticksOncePerIntervalOfSilence()
    {
        QFETCH(QStringList, script);
        QFETCH(int, ticks);
        QFETCH(int, armedFor);
        qint64 nowMs = 0;
        QObject owner;
        SilenceTimer silence(kIntervalMs, &owner, "onlineTimer");
        silence.setClock([&] { return nowMs; });
        QSignalSpy silent(&silence, &SilenceTimer::silent);
        QTimer* timer = owner.findChild<QTimer*>(QStringLiteral("onlineTimer"));
        QVERIFY(timer);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        for (const QString& step : qAsConst(script)) {
            nowMs = step.mid(2).toLongLong();
            if (step.startsWith(QLatin1Char('H')))
                silence.heard();
            else
                QMetaObject::invokeMethod(timer, "timeout");
        }
        QCOMPARE(silent.count(), ticks);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), armedFor);
    }

    // Stopped, it stays quiet until the device is heard; the interval starts over when set.
    void stopsUntilHeardAgain()
    {
        qint64 nowMs = 0;
        QObject owner;
        SilenceTimer silence(kIntervalMs, &owner, "onlineTimer");
        silence.setClock([&] { return nowMs; });
        QTimer* timer = owner.findChild<QTimer*>(QStringLiteral("onlineTimer"));
        silence.stop();
        QVERIFY(!timer->isActive());
        nowMs = 1000;
        silence.heard();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), kIntervalMs);
        silence.setInterval(700);
        QCOMPARE(timer->interval(), 700);
        QSignalSpy silent(&silence, &SilenceTimer::silent);
        nowMs = 1700;
        QMetaObject::invokeMethod(timer, "timeout");
        QCOMPARE(silent.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSilenceTimer)
#include "tst_SilenceTimer.moc"
