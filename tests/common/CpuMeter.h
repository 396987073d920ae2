#pragma once

#include <QElapsedTimer>

#include <ctime>

namespace KeltoTest {

// The process's CPU time against the wall clock, for benchmarks that run real timers.
class CpuMeter {
public:
    CpuMeter() { restart(); }

    void restart()
    {
        wall.start();
        cpuAtStart = cpuSeconds();
    }
    double wallSeconds() const { return double(wall.nsecsElapsed()) / 1e9; }
    double cpuSecondsUsed() const { return cpuSeconds() - cpuAtStart; }
    // Percent of one core since restart().
    double percentOfOneCore() const { return 100.0 * cpuSecondsUsed() / wallSeconds(); }

    static double cpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

private:
    QElapsedTimer wall;
    double cpuAtStart = 0;
};

} // namespace KeltoTest
