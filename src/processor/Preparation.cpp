/*
 * Readies the processor for playback, returns it to silence and works out how long sound goes on
 * after the input stops. prepareToPlay stores the rate, tempo and remaining time that the tail
 * query reads later, and reset clears the running state but keeps that rate and tempo.
 * getTailLengthSeconds weighs the stored remaining time against an estimate made from the current
 * parameter values, then caps the larger one.
 */
#include "processor/PluginProcessor.h"

#include <cmath>
#include <limits>

namespace zorel
{
namespace
{
using P = ParameterPointerCache;

// Hosts turn the tail into a 32-bit sample count; a long delay with high
// feedback would overflow it at high rates. Drone mode's infinite tail is
// passed on as such.
constexpr double maximumReportedTail = 120.0;

// Counts passes of a loop until the level falls below 1e-4 (-80 dB), plus one pass, times the
// period. Gain 0.35 needs 8.77 passes, so 9 + 1 = 10 periods. A gain of 1 or more never decays;
// the logarithm would be zero or positive there and the division meaningless.
double repeatsUntilSilent (double period, double gain)
{
    if (gain <= 0.0)
        return period;
    if (gain >= 1.0)
        return std::numeric_limits<double>::infinity();
    return period * (std::ceil (std::log (1.0e-4) / std::log (gain)) + 1.0);
}
} // namespace

void ZorelAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    juce::Logger::writeToLog ("prepareToPlay sr=" + juce::String (sampleRate) + " block="
                              + juce::String (maximumExpectedSamplesPerBlock));
    // This clamped rate also goes into tailSampleRate, which configuredTailSeconds divides by, so
    // a host rate of zero must not reach it.
    const double rate1 = std::max (sampleRate, 1.0);
    const int block1 = std::max (maximumExpectedSamplesPerBlock, 1);
    for (size_t i = 0; i < 3; ++i)
        outputMeters[i].store (0.0f);

    engine.prepare (rate1);
    effects.prepare (sampleRate, block1, parameterPointers, orderedEqFrequencies());

    outputGainSmoother.reset (sampleRate, 0.02);
    // Sets current and target together, so playback starts at the parameter's gain and not with a
    // 20 ms glide from an older value.
    outputGainSmoother.setCurrentAndTargetValue (P::read (parameterPointers.outputGain, 1.0f));
    outputLimiter.prepare (sampleRate, P::read (parameterPointers.outputLimiterCeiling, -1.0f));

    for (size_t i = 3; i < 6; ++i)
        outputMeters[i].store (0.0f);
    setLatencySamples (0);
    outputLimiterWasActive = false;
    // 20 is the lowest tempo configuredTailSeconds lets through, so until another tempo is stored
    // a synced delay gets its longest estimate.
    lastTempo.store (20.0);
    remainingTailSeconds.store (0.0);
    tailSampleRate.store (rate1);
}

void ZorelAudioProcessor::releaseResources()
{
    for (size_t i = 0; i < 3; ++i)
        outputMeters[i].store (0.0f);
}

void ZorelAudioProcessor::reset()
{
    for (size_t i = 0; i < 3; ++i)
        outputMeters[i].store (0.0f);
    engine.reset();
    effects.reset (parameterPointers, orderedEqFrequencies());
    outputLimiter.clear();
    for (size_t i = 3; i < 6; ++i)
        outputMeters[i].store (0.0f);
    outputLimiterWasActive = false;
    outputGainSmoother.setCurrentAndTargetValue (P::read (parameterPointers.outputGain, 1.0f));
    remainingTailSeconds.store (0.0);
}

double ZorelAudioProcessor::getTailLengthSeconds() const
{
    // Bypass is tested first and so wins over drone mode's infinite tail.
    if (engineBypassed)
        return 0.0;
    if (P::read (parameterPointers.droneMode, 0.0f) > 0.5f)
        return std::numeric_limits<double>::infinity();
    const double tail = std::max (remainingTailSeconds.load (std::memory_order_relaxed),
                                  configuredTailSeconds (lastTempo.load (std::memory_order_relaxed)));
    return std::min (tail, maximumReportedTail);
}

// Adds up the time of each enabled stage on top of a base of at least 5 seconds. The sum is not
// capped here; getTailLengthSeconds does that.
double ZorelAudioProcessor::configuredTailSeconds (double tempo) const noexcept
{
    const auto& p = parameterPointers;
    const auto on = [] (P::Pointer ptr, float fallback) { return P::read (ptr, fallback) > 0.5f; };
    double t = std::max (engine.getTailSeconds(), 5.0);

    if (on (p.filterEnabled, 0.0f))
        t += 1.0;

    if (on (p.eqEnabled, 0.0f))
    {
        const double rate = tailSampleRate.load (std::memory_order_relaxed);
        // Bands contribute their longest ringing, not the sum of all three.
        double longest = 0.0;
        for (size_t b = 0; b < 3; ++b)
        {
            if (! on (p.eqBandEnabled[b], 1.0f))
                continue;
            const double f = P::read (p.eqFrequency[b], 1000.0f);
            const double q = P::read (p.eqQ[b], 1.0f);
            // Ringing grows with q and shrinks with frequency: 1000 Hz with q 1 at 48 kHz gives
            // about 0.024 s, 20 Hz with q 10 about 12 s. Holding f to 0.45 of the rate keeps the
            // sine clearly above zero, and the 1 Hz floor below bounds the division.
            const double bandwidth = std::sin (juce::MathConstants<double>::twoPi * std::min (f, 0.45 * rate) / rate)
                                     * rate / juce::MathConstants<double>::twoPi;
            longest = std::max (longest, 24.0 * q / std::max (bandwidth, 1.0));
        }
        t += longest;
    }

    if (on (p.delayEnabled, 0.0f) && P::read (p.delayMix, 0.22f) > 0.0001f)
    {
        double d;
        if (on (p.delaySync, 1.0f))
        {
            const auto beats = [&p] (P::Pointer ptr)
            { return dsp::ZorelDelay::noteValueBeats (juce::jlimit (0, 20, (int) P::read (ptr, 3.0f))); };
            // The longer side decides. Four beats at 120 bpm make 4 * 60 / 120 = 2 s; the tempo
            // clamp rules out a division by zero.
            d = std::min (std::max (beats (p.delayTimeLeft), beats (p.delayTimeRight)) * 60.0 / juce::jlimit (20.0, 300.0, tempo), 36.1);
        }
        else
        {
            d = juce::jlimit (5.0, 5000.0, (double) std::max (P::read (p.delayTimeLeftMs, 500.0f), P::read (p.delayTimeRightMs, 500.0f))) * 0.001;
        }
        // The 0.92 ceiling keeps the gain below 1, so repeatsUntilSilent stays finite here.
        const double feedback = juce::jlimit (0.0, 0.92, (double) P::read (p.delayFeedback, 0.35f));
        t += std::max (repeatsUntilSilent (d + 0.1, feedback), effects.delay.getTailSeconds());
    }

    if (on (p.spaceEnabled, 0.0f) && P::read (p.spaceMix, 0.25f) > 0.0001f)
    {
        const double s = juce::jlimit (0.0, 1.0, (double) P::read (p.spaceSize, 0.65f));
        const double size = 90.0 + 670.0 * s;
        const double loop = size * 2.456 * 0.001 + 0.1;
        // Gain of one pass for a decay of 60 dB in 3 * 11.67^s seconds, which is 3 s at s = 0 and
        // 35 s at s = 1. With the loop time above, r comes to about 9.4 s and 77 s.
        const double g = std::pow (10.0, -3.0 * size * 1.63475 * 0.001 / (3.0 * std::pow (11.666667, s)));
        const double r = repeatsUntilSilent (loop, g) + 0.084792751505792158;
        t += std::max (r, effects.space.getTailSeconds());
    }
    return t;
}
} // namespace zorel
