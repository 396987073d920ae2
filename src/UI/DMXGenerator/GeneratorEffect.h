#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace KeltoManager::UI {

// The DMX generator's values: a manual level, a moving sine wave or a chase over a range of
// channels, advanced once per tick. Channels outside the range are 0.
class GeneratorEffect {
public:
    enum Effect { Manual = 0, Sine = 1, Chase = 2 };
    static constexpr int kChannels = 512;

    int effect = Manual;
    quint16 startChannel = 1;
    quint16 endChannel = 512;
    quint8 manualLevel = 0;
    int sineSpeed = 400; // phase step per tick in hundredths of a degree
    int sineWidth = 100; // periods across the range, in hundredths
    int chaseSpeed = 400; // hundredths of a tenth of a step per tick
    int chaseWidth = 100; // as sineWidth, for the filled chase
    bool chaseFill = false;

    // Degrees for the sine; tenths of a step for the chase.
    float phase() const { return currentPhase; }
    void setPhase(float phase) { currentPhase = phase; }

    // One tick: moves the sine or chase along and keeps the phase within one period of the
    // output, so that the small steps of a slow effect still count after days of running.
    void advance();
    // The phase after which the current effect repeats itself exactly.
    float period() const;

    quint8 level(int channel) const;
    // All 512 values, channel 1 first.
    QByteArray levels() const;

private:
    // sin((e - phase) * width) for the channel's place e in the range, in degrees.
    double wave(int channel, int width) const;

    float currentPhase = 0;
};

} // namespace KeltoManager::UI
