/*
 * Checks the effect that fills the 512 channel levels, driving it only through its public fields
 * and calls. A test sets up the effect and its range, then either places the phase with setPhase()
 * or moves it with advance(), and reads the result from level() and levels(). Fixed-phase rows pin
 * the formulas, and the walking and long-run tests pin how the phase moves and wraps. Channels
 * count from 1 while the level array counts from 0, so the tests convert between the two.
 */
#include "UI/DMXGenerator/GeneratorEffect.h"

#include <QtTest>

#include <cmath>

using KeltoManager::UI::GeneratorEffect;

namespace {

// Both widths get the same value, so a data row needs no knowledge of which field its effect
// reads. The range passes through unchecked, and emptyRangeGivesZeros() relies on that to give a
// start above the end. Speeds and phase keep their defaults, which chaseWalksTheRange() and
// reducedPhaseGivesTheSameOutput() count on for their 4 per tick.
GeneratorEffect make(int effect, int start, int end, int width = 100, bool fill = false)
{
    GeneratorEffect e;
    e.effect = effect;
    e.startChannel = quint16(start);
    e.endChannel = quint16(end);
    e.sineWidth = width;
    e.chaseWidth = width;
    e.chaseFill = fill;
    return e;
}

// The channels at 255.
QList<int> lit(const QByteArray& levels)
{
    // The cast to quint8 in the loop matters because char may be signed, and a level of 255 would
    // then read as -1 and be missed.
    QList<int> channels;
    for (int i = 0; i < levels.size(); ++i)
        if (quint8(levels[i]) == 255)
            channels.append(i + 1);
    return channels;
}

// Ticks of 33 ms in that many days.
constexpr qint64 ticksIn(int days) { return qint64(days) * 24 * 3600 * 1000 / 33; }

} // namespace

class TestGeneratorEffect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesAtChosenPhases_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<float>("phase");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("value");

        // Copied into ints because the effect column is an int and QTest rejects a row whose
        // streamed types differ from its columns.
        const int S = GeneratorEffect::Sine, C = GeneratorEffect::Chase, M = GeneratorEffect::Manual;
        // The sine: 127.5 + 127.5 sin(e - phase) with e the channel's place in degrees over the range.
        QTest::newRow("sine start of range") << S << 1 << 512 << 100 << false << 0.f << 1 << 127;
        // Channel 129 is 128 places into 512, and 128 / 512 * 360 = 90 degrees.
        QTest::newRow("sine quarter: the crest") << S << 1 << 512 << 100 << false << 0.f << 129 << 254;
        QTest::newRow("sine half") << S << 1 << 512 << 100 << false << 0.f << 257 << 127;
        QTest::newRow("sine three quarters: the trough") << S << 1 << 512 << 100 << false << 0.f << 385 << 0;
        QTest::newRow("sine moved by 90") << S << 1 << 512 << 100 << false << 90.f << 1 << 0;
        QTest::newRow("sine crest moved by 90") << S << 1 << 512 << 100 << false << 90.f << 129 << 127;
        QTest::newRow("sine phase 4") << S << 1 << 512 << 100 << false << 4.f << 1 << 118;
        QTest::newRow("sine phase 359") << S << 1 << 512 << 100 << false << 359.f << 1 << 129;
        // The width is a percentage that multiplies the angle: channel 65 lies at 45 degrees, and
        // 45 * 200 / 100 = 90 puts a crest there.
        QTest::newRow("sine width 200: two periods") << S << 1 << 512 << 200 << false << 0.f << 65 << 254;
        QTest::newRow("sine width 400: four periods") << S << 1 << 512 << 400 << false << 0.f << 33 << 254;
        // The width scales the phase along with the place. Channel 151 is 50 of 100 places in, so
        // 180 degrees; (180 - 45) * 1.5 = 202.5, whose sine is about -0.383, giving 78.7, cut to
        // 78. Scaling the place alone would give 225 degrees and another level.
        QTest::newRow("sine width 150 in 101-200") << S << 101 << 200 << 150 << false << 45.f << 151 << 78;
        // A single channel is a valid range: its place is 0 degrees, so it gets the middle level.
        QTest::newRow("sine range 1-1") << S << 1 << 1 << 100 << false << 0.f << 1 << 127;
        QTest::newRow("sine range 1-1, channel 2") << S << 1 << 1 << 100 << false << 0.f << 2 << 0;
        QTest::newRow("sine below the range") << S << 101 << 200 << 100 << false << 0.f << 100 << 0;
        QTest::newRow("sine above the range") << S << 101 << 200 << 100 << false << 0.f << 201 << 0;
        // The chase: one channel lit, a step per 10 of phase.
        QTest::newRow("chase step 0") << C << 10 << 19 << 100 << false << 0.f << 10 << 255;
        QTest::newRow("chase step 0, next channel dark") << C << 10 << 19 << 100 << false << 0.f << 11 << 0;
        QTest::newRow("chase step 1") << C << 10 << 19 << 100 << false << 10.f << 11 << 255;
        // The step is the phase divided by 10 and rounded down, so the light moves only when the
        // next ten is reached.
        QTest::newRow("chase 9.9 is still step 0") << C << 10 << 19 << 100 << false << 9.9f << 10 << 255;
        QTest::newRow("chase last step") << C << 10 << 19 << 100 << false << 95.f << 19 << 255;
        QTest::newRow("chase wraps to the start") << C << 10 << 19 << 100 << false << 100.f << 10 << 255;
        QTest::newRow("chase outside the range") << C << 10 << 19 << 100 << false << 0.f << 9 << 0;
        // 5119 / 10 gives step 511, and 1 + 511 is channel 512, the last step before the wrap at
        // 5120.
        QTest::newRow("chase over all 512") << C << 1 << 512 << 100 << false << 5119.f << 512 << 255;
        // The filled chase: lit where the sine is above 0.5, i.e. from 30 to 150 degrees.
        QTest::newRow("fill at 0 degrees") << C << 1 << 512 << 100 << true << 0.f << 1 << 0;
        QTest::newRow("fill at 29.5 degrees") << C << 1 << 512 << 100 << true << 0.f << 43 << 0;
        // Channel 44 lies at 43 * 360 / 512 = 30.23 degrees with a sine of 0.503, just over the
        // limit. Channel 43 in the row above lies at 29.53 with 0.493, so the pair brackets the
        // edge.
        QTest::newRow("fill at 30.2 degrees") << C << 1 << 512 << 100 << true << 0.f << 44 << 255;
        QTest::newRow("fill at 90 degrees") << C << 1 << 512 << 100 << true << 0.f << 129 << 255;
        // The phase is subtracted from the place: channel 129 falls back from 90 to 0 degrees and
        // goes dark, while channel 257 in the next row falls from 180 to 90 and lights.
        QTest::newRow("fill moved by 90") << C << 1 << 512 << 100 << true << 90.f << 129 << 0;
        QTest::newRow("fill moved by 90, channel 257") << C << 1 << 512 << 100 << true << 90.f << 257 << 255;
        QTest::newRow("fill width 200") << C << 1 << 512 << 200 << true << 0.f << 65 << 255;
        QTest::newRow("manual in range") << M << 3 << 5 << 100 << false << 0.f << 4 << 77;
        QTest::newRow("manual outside") << M << 3 << 5 << 100 << false << 0.f << 6 << 0;
    }

    void valuesAtChosenPhases()
    {
        QFETCH(int, effect);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, width);
        QFETCH(bool, fill);
        QFETCH(float, phase);
        QFETCH(int, channel);
        QFETCH(int, value);
        GeneratorEffect e = make(effect, start, end, width, fill);
        // Set in all rows though only the manual ones expect 77, so a sine or chase that picked up
        // the manual level would fail.
        e.manualLevel = 77;
        e.setPhase(phase);
        QCOMPARE(int(e.level(channel)), value);
        // The single-channel call and the whole array must agree, whichever one a caller uses.
        QCOMPARE(int(quint8(e.levels()[channel - 1])), value);
    }

    // The step is the speed divided by 100, so 400 gives 4 and 1 gives 0.01. For the sine that is
    // degrees, for the plain chase tenths of a channel.
    void phaseStepPerTick_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("speed");
        QTest::addColumn<float>("step");
        QTest::newRow("sine at its default") << int(GeneratorEffect::Sine) << 400 << 4.f;
        QTest::newRow("sine slowest") << int(GeneratorEffect::Sine) << 1 << 0.01f;
        QTest::newRow("sine stopped") << int(GeneratorEffect::Sine) << 0 << 0.f;
        QTest::newRow("chase at its default") << int(GeneratorEffect::Chase) << 400 << 4.f;
        QTest::newRow("chase fastest") << int(GeneratorEffect::Chase) << 800 << 8.f;
        QTest::newRow("manual does not move") << int(GeneratorEffect::Manual) << 400 << 0.f;
    }

    void phaseStepPerTick()
    {
        QFETCH(int, effect);
        QFETCH(int, speed);
        QFETCH(float, step);
        GeneratorEffect e = make(effect, 1, 512);
        e.sineSpeed = speed;
        e.chaseSpeed = speed;
        e.advance();
        QCOMPARE(e.phase(), step);
        // The second tick shows that the step adds up, rather than the phase merely being set to
        // it.
        e.advance();
        QCOMPARE(e.phase(), 2 * step);
    }

    // At the default speed the chase over 10 channels lights each in turn for 2 or 3 ticks.
    void chaseWalksTheRange()
    {
        GeneratorEffect e = make(GeneratorEffect::Chase, 10, 19);
        QList<int> sequence;
        for (int tick = 0; tick < 60; ++tick) {
            const QList<int> on = lit(e.levels());
            // Also guards on.first() below, which needs a non-empty list.
            QCOMPARE(on.size(), 1);
            // Repeats are dropped because a channel stays lit for several ticks: phases 0, 4 and 8
            // all light channel 10, then 12 and 16 light channel 11.
            if (sequence.isEmpty() || sequence.last() != on.first())
                sequence.append(on.first());
            e.advance();
        }
        // 0.4 of a step per tick: 24 steps, 10 to 19 twice and on to 13.
        QList<int> expected;
        for (int step = 0; step < 24; ++step)
            expected.append(10 + step % 10);
        QCOMPARE(sequence, expected);
    }

    // Days of ticks on a virtual clock: the phase stays within one period and every tick
    // still moves it, where the plain sum would have grown past the point at which a single
    // precision float can no longer take a step of 0.01.
    void phaseIsReducedOverALongRun_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<float>("period");
        QTest::newRow("sine, width 100") << int(GeneratorEffect::Sine) << 1 << 100 << false << 1 << 512 << 360.f;
        QTest::newRow("sine, width 150") << int(GeneratorEffect::Sine) << 1 << 150 << false << 1 << 512 << 720.f;
        // The phase is multiplied by width / 100, so the wrap must be a whole number of turns both
        // before and after scaling. At 1.01 the first such multiple of 360 is 36000, which scales
        // to 36360, or 101 turns. At 1.5 it is 720, which scales to 1080, or 3 turns.
        QTest::newRow("sine, width 101") << int(GeneratorEffect::Sine) << 1 << 101 << false << 1 << 512 << 36000.f;
        QTest::newRow("chase over 10 channels") << int(GeneratorEffect::Chase) << 1 << 100 << false << 10 << 19 << 100.f;
        QTest::newRow("chase over 512 channels") << int(GeneratorEffect::Chase) << 1 << 100 << false << 1 << 512 << 5120.f;
        QTest::newRow("filled chase, width 400") << int(GeneratorEffect::Chase) << 1 << 400 << true << 1 << 512 << 360.f;
    }

    void phaseIsReducedOverALongRun()
    {
        QFETCH(int, effect);
        QFETCH(int, speed);
        QFETCH(int, width);
        QFETCH(bool, fill);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(float, period);
        GeneratorEffect e = make(effect, start, end, width, fill);
        e.sineSpeed = speed;
        e.chaseSpeed = speed;
        QCOMPARE(e.period(), period);
        // Three days are 7,854,545 ticks. At 0.01 each they add up to about 78,545, more than
        // twice the longest period here, so the phase has to wrap in all rows before it is
        // checked.
        for (qint64 tick = 0; tick < ticksIn(3); ++tick)
            e.advance();
        QVERIFY(e.phase() >= 0 && e.phase() < period);
        for (int tick = 0; tick < 200; ++tick) {
            const float before = e.phase();
            e.advance();
            // Adding the period before fmod keeps the difference right across a wrap: from 359.995
            // to 0.005 is -359.99, plus 360 is 0.01. A phase that stood still gives 0 and fails
            // the check below.
            const float moved = std::fmod(e.phase() - before + period, period);
            // The tolerance allows for float spacing. Near 36000 floats are 1/256 apart, so a step
            // of 0.01 can show as 2/256 = 0.0078 or 3/256 = 0.0117.
            QVERIFY2(qAbs(moved - 0.01f) < 0.005f, qPrintable(QStringLiteral("phase %1 moved by %2").arg(before).arg(moved)));
        }
    }

    // Whole steps stay exact: after any number of ticks the output is that of the unreduced phase.
    void reducedPhaseGivesTheSameOutput_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("period");
        QTest::newRow("sine at 4 degrees a tick") << int(GeneratorEffect::Sine) << 1 << 512 << 360;
        QTest::newRow("chase over 10 channels") << int(GeneratorEffect::Chase) << 10 << 19 << 100;
        QTest::newRow("chase over 7 channels") << int(GeneratorEffect::Chase) << 1 << 7 << 70;
    }

    void reducedPhaseGivesTheSameOutput()
    {
        QFETCH(int, effect);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, period);
        GeneratorEffect e = make(effect, start, end);
        // Ten days are 26,181,818 ticks, and 7 more make 26,181,825. At 4 a tick the full sum is
        // 104,727,300, whereas a plain float sum would stick at 67,108,864, where adding 4 rounds
        // back to the same number.
        const qint64 ticks = ticksIn(10) + 7;
        for (qint64 tick = 0; tick < ticks; ++tick)
            e.advance();
        GeneratorEffect expected = make(effect, start, end);
        // The remainder is taken in 64-bit integers, so the expected phase has no rounding: 60 for
        // the sine, 0 for 10 channels and 20 for 7, which lights channel 3.
        expected.setPhase(float((4 * ticks) % period));
        QCOMPARE(e.phase(), expected.phase());
        QCOMPARE(e.levels(), expected.levels());
    }

    void emptyRangeGivesZeros()
    {
        // With start 20 and end 10 the channel count is not positive, so advance() and levels()
        // must cope without a usable length to divide or wrap by. The manual level of 9 makes sure
        // its zeros come from the range and not from the level.
        for (int effect : { int(GeneratorEffect::Manual), int(GeneratorEffect::Sine), int(GeneratorEffect::Chase) }) {
            GeneratorEffect e = make(effect, 20, 10);
            e.manualLevel = 9;
            e.advance();
            QCOMPARE(e.levels(), QByteArray(512, '\0'));
        }
    }
};

// The GUI-less main is enough because the effect is plain arithmetic and needs no window system.
QTEST_GUILESS_MAIN(TestGeneratorEffect)
#include "tst_GeneratorEffect.moc"
