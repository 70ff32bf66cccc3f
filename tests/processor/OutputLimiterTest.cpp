/*
 * Drives the limiter directly with synthetic buffers and reads its public state alongside the
 * samples it leaves behind. A limiter has to be prepared with a rate and a ceiling in dB before it
 * acts; process then works in place, and its last argument decides whether the gain reduction is
 * recorded for a meter. The closing test covers the raise-and-clear protocol of those meters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "processor/OutputLimiter.h"

namespace
{
using zorel::OutputLimiter;

// Both channels are identical and each call restarts at phase zero, so equal arguments give equal
// buffers.
juce::AudioBuffer<float> sine (int length, float amplitude, double rate = 48000.0, double hz = 440.0)
{
    juce::AudioBuffer<float> b (2, length);
    for (int k = 0; k < length; ++k)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, k, amplitude * (float) std::sin (2.0 * M_PI * hz * k / rate));
    return b;
}

TEST (OutputLimiter, HoldsTheCeilingFromTheFirstSampleAndRecoversSlowly)
{
    OutputLimiter limiter;
    limiter.prepare (48000.0, -1.0f);
    // -1 dB is a factor of about 0.891, so a full-scale sine needs about 1 dB of reduction, clear
    // of the 0.5 checked below.
    const float ceiling = std::pow (10.0f, -1.0f / 20.0f);

    auto loud = sine (4800, 1.0f);
    limiter.process (loud, loud.getNumSamples(), true);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LE (loud.getMagnitude (ch, 0, loud.getNumSamples()), ceiling);
    EXPECT_GT (limiter.gainReductionDb, 0.5f);

    // Quiet input: the gain climbs back with a 100 ms time constant, not at once.
    auto quiet = sine (480, 0.1f);
    // 480 samples are 10 ms, a tenth of the time constant, so from 0.891 the gain can reach only
    // about 0.90. The second of quiet that follows is ten time constants, enough to pass 0.999.
    limiter.process (quiet, quiet.getNumSamples(), false);
    EXPECT_LT (limiter.gain, 0.99f);
    EXPECT_EQ (limiter.gainReductionDb, 0.0f); // no editor, nothing recorded
    auto more = sine (48000, 0.1f);
    limiter.process (more, more.getNumSamples(), false);
    EXPECT_GT (limiter.gain, 0.999f);
}

TEST (OutputLimiter, APeakHoldsTheDetectorForTwentyMilliseconds)
{
    OutputLimiter limiter;
    limiter.prepare (1000.0, -1.0f); // 20-sample window
    juce::AudioBuffer<float> b (1, 40);
    b.clear();
    b.setSample (0, 0, 4.0f);
    // The rest is quiet but not zero, so that output divided by input gives the gain at a sample.
    for (int k = 1; k < 40; ++k)
        b.setSample (0, k, 0.001f);
    // The spike of 4.0 calls for a gain of about 0.891 / 4 = 0.22. Sample 19 is the last of the
    // window that starts with the spike, so it must still be under 0.5.
    limiter.process (b, 40, false);
    // The level stays at the spike for the window, so the gain stays pulled down.
    EXPECT_LT (b.getSample (0, 19) / 0.001f, 0.5f);
    EXPECT_EQ (limiter.windowClock, 40u);
}

// From -100 dB down the ceiling gain is exactly zero, and the reduction reads a finite 120 dB
// instead of the infinity that a zero gain would give.
TEST (OutputLimiter, CeilingsAtOrBelowMinus100SilenceEverything)
{
    OutputLimiter limiter;
    limiter.prepare (48000.0, -100.0f);
    auto b = sine (256, 0.5f);
    limiter.process (b, b.getNumSamples(), true);
    EXPECT_EQ (limiter.ceilingGain, 0.0f);
    EXPECT_LE (b.getMagnitude (0, b.getNumSamples()), 1.0e-30f);
    EXPECT_EQ (limiter.gainReductionDb, 120.0f);
}

// The amplitude of 2.0 is far above full scale, so any limiting would show against the fresh copy.
TEST (OutputLimiter, UnpreparedDoesNothing)
{
    OutputLimiter limiter;
    auto b = sine (64, 2.0f);
    limiter.process (b, b.getNumSamples(), true);
    EXPECT_FLOAT_EQ (b.getMagnitude (0, 64), sine (64, 2.0f).getMagnitude (0, 64));
}

// Infinity is above 0.5 and would win a plain comparison, so it needs its own rejection. The
// exchange reads and clears in one step, after which a lower value such as 0.1 registers again.
TEST (Meters, RaiseOnlyUpwardsAndIgnoreNonFiniteValues)
{
    std::atomic<float> meter { 0.0f };
    zorel::raiseMeter (meter, 0.5f);
    zorel::raiseMeter (meter, 0.25f);
    zorel::raiseMeter (meter, std::numeric_limits<float>::quiet_NaN());
    zorel::raiseMeter (meter, std::numeric_limits<float>::infinity());
    EXPECT_EQ (meter.load(), 0.5f);
    EXPECT_EQ (meter.exchange (0.0f), 0.5f);
    zorel::raiseMeter (meter, 0.1f);
    EXPECT_EQ (meter.load(), 0.1f);
}
} // namespace
