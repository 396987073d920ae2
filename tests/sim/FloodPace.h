#pragma once

#include <QtGlobal>

namespace KeltoTest {

// How many datagrams a flood owes at a moment: `rate` a second since its start, less what it
// already sent. A sender that falls more than `slackMs` behind (a stall, a machine too slow)
// gives that debt up and counts it as missed, so a stall is not followed by a burst.
class FloodPace {
public:
    explicit FloodPace(quint64 ratePerSecond, qint64 slackMs = 10)
        : rate(ratePerSecond), slack(qMax<quint64>(1, ratePerSecond * quint64(slackMs) / 1000))
    {
    }

    // The datagrams due `elapsedNs` after the start; they count as sent from then on.
    quint64 dueAt(qint64 elapsedNs)
    {
        const quint64 ns = quint64(qMax<qint64>(0, elapsedNs));
        // In two parts, so rate times nanoseconds cannot overflow on a long run.
        const quint64 owedSinceStart = ns / kNsPerSecond * rate + ns % kNsPerSecond * rate / kNsPerSecond;
        quint64 owed = owedSinceStart > taken + skipped ? owedSinceStart - taken - skipped : 0;
        if (owed > slack) {
            skipped += owed - slack;
            owed = slack;
        }
        taken += owed;
        return owed;
    }

    quint64 missed() const { return skipped; }

private:
    static constexpr quint64 kNsPerSecond = 1000000000;

    const quint64 rate;
    const quint64 slack;
    quint64 taken = 0;
    quint64 skipped = 0;
};

} // namespace KeltoTest
