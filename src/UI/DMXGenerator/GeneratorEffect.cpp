/*
 * Computes the 512 channel values of a manual level, a moving sine or a chase. advance() adds one
 * tick to the phase that both moving effects share, and level() turns that phase and a channel's
 * place in the range into a byte.
 */
#include "UI/DMXGenerator/GeneratorEffect.h"

#include <cmath>
#include <numeric>

namespace KeltoManager::UI {

static constexpr float kRadiansPerDegree = 0.017453292f;
static constexpr float kChaseStep = 10; // phase per step of the chase
// A whole number of turns for any width in hundredths: 360 * 100.
static constexpr int kWavePeriodForAnyWidth = 36000;

// The wave repeats once phase * width / 100 is a whole number of turns: width 150 gives 36000 / 50
// = 720, which is three turns.
static float wavePeriod(int width)
{
    const int common = std::gcd(width, 100);
    return float(kWavePeriodForAnyWidth / (common > 0 ? common : 1));
}

float GeneratorEffect::period() const
{
    switch (effect) {
    case Sine:
        return wavePeriod(sineWidth);
    case Chase:
        return chaseFill ? wavePeriod(chaseWidth) : kChaseStep * float(endChannel - startChannel + 1);
    default:
        return 0;
    }
}

void GeneratorEffect::advance()
{
    if (effect == Sine)
        currentPhase += float(sineSpeed) / 100.0f;
    else if (effect == Chase)
        currentPhase += float(chaseSpeed) / 100.0f;
    else
        return;
    const float repeatsAfter = period();
    if (repeatsAfter > 0 && currentPhase >= repeatsAfter)
        currentPhase = std::fmod(currentPhase, repeatsAfter);
}

double GeneratorEffect::wave(int channel, int width) const
{
    const int count = endChannel - startChannel + 1;
    const float place = 360.0f / float(count) * float(channel - startChannel);
    const float argument = (place - currentPhase) * (float(width) / 100.0f) * kRadiansPerDegree;
    return std::sin(double(argument));
}

quint8 GeneratorEffect::level(int channel) const
{
    if (channel < startChannel || channel > endChannel)
        return 0;
    switch (effect) {
    case Sine:
        // Maps -1..1 onto 0..255; the cast truncates, so a sine of 0 gives 127.
        return quint8(int(wave(channel, sineWidth) * 127.5 + 127.5));
    case Chase: {
        // Lit while the sine is above 0.5, from 30 to 150 degrees, a third of each period.
        if (chaseFill)
            return wave(channel, chaseWidth) > 0.5 ? 255 : 0;
        const int count = endChannel - startChannel + 1;
        const int step = int(currentPhase / kChaseStep);
        // The range check above ensures that count is at least 1. With channels 5 to 8, phase 57
        // gives step 5, and 5 % 4 = 1 lights channel 6.
        return step % count == channel - startChannel ? 255 : 0;
    }
    default:
        return manualLevel;
    }
}

QByteArray GeneratorEffect::levels() const
{
    QByteArray values(kChannels, '\0');
    for (int channel = 1; channel <= kChannels; ++channel)
        values[channel - 1] = char(level(channel));
    return values;
}

} // namespace KeltoManager::UI
