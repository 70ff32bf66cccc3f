/*
 * Derives one gain for both channels from the louder side's level. Per sample, the gained input
 * updates a sliding peak and a mean square; each goes through the knee and its own followers, and
 * the two reductions are blended. Settings arrive as ramp targets that process() advances sample
 * by sample. Once the wet mix has settled at zero, bypass() leaves the audio alone but keeps the
 * ramps moving. prepare() must come first: it sizes the peak ring and sets the rate.
 */
#include "dsp/ZorelCompressor.h"

#include <algorithm>
#include <cmath>

namespace zorel::dsp
{
namespace
{
constexpr double rampSeconds = 0.02;
constexpr double windowSeconds = 0.02;

// Share of a one-pole follower's distance that is left after one sample; after `seconds`, 1/e of
// it is left. 20 ms at 48 kHz gives exp(-1/960), about 0.999.
double coefficientFor (double seconds, double rate) noexcept { return std::exp (-1.0 / (seconds * rate)); }

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// Gain reduction in dB of a soft knee `knee` dB wide, for a level `over` dB above
// the threshold.
double kneeReduction (double over, double slope, double knee) noexcept
{
    const double half = knee * 0.5;
    if (over <= -half)
        return 0.0;
    if (over >= half)
        return over * slope;
    // Quadratic that meets both straight parts: with slope 0.5 and knee 6, over = 0 gives 0.375 dB
    // and over = 3 gives 1.5 dB, the same as over * slope.
    return slope * (over + half) * (over + half) / (2.0 * knee);
}

// The floor puts silence at -200 dB instead of taking the logarithm of zero.
double toDecibels (double level) noexcept { return 20.0 * std::log10 (std::max (level, 1.0e-10)); }
} // namespace

void ZorelCompressor::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 1.0 ? newSampleRate : 1.0;
    forEachSmoother ([this] (Smoothed& s) { s.reset (sampleRate, rampSeconds); });

    const auto length = (size_t) std::max (1.0, std::nearbyint (windowSeconds * sampleRate));
    // slidingPeak() takes the window length as the ring size minus one: 960 samples in 961 entries
    // at 48 kHz.
    peakWindow.assign (length + 1, WindowEntry { 0.0, 0 });

    rmsCoefficient = coefficientFor (0.02, sampleRate);
    slowCoefficient = coefficientFor (0.15, sampleRate);
    fastCoefficient = coefficientFor (0.001, sampleRate);
    reset();
}

void ZorelCompressor::reset() noexcept
{
    clearDetectors();
    meterInputLeft = meterInputRight = meterGainReduction = 0.0f;
    forEachSmoother ([] (Smoothed& s) { s.setCurrentAndTargetValue (s.getTargetValue()); });
}

void ZorelCompressor::clearDetectors() noexcept
{
    // With the count at 0 the old ring entries are not read, so they need no wiping.
    windowHead = windowCount = windowClock = 0;
    meanSquare[0] = meanSquare[1] = 0.0;
    peakPath = {};
    gluePath = {};
}

void ZorelCompressor::setParameters (bool enabled,
                                     float inputGainDb,
                                     float thresholdDb,
                                     float ratio,
                                     float attackMs,
                                     float releaseMs,
                                     bool autoGain,
                                     int mode) noexcept
{
    // A threshold or gain that is not a number would stay in the followers for ever.
    if (std::isnan (inputGainDb) || ! std::isfinite (thresholdDb))
        return;

    // 4:1 gives 0.75 dB of reduction per dB over the threshold; a ratio of 1 or less, or not a
    // number, gives none.
    const float slopeTarget = 1.0f - 1.0f / (ratio > 1.0f ? ratio : 1.0f);
    slope.setTargetValue (slopeTarget);
    threshold.setTargetValue (thresholdDb);

    const double attack = attackMs > 0.001f ? attackMs : 0.001;
    const double release = releaseMs > 1.0f ? releaseMs : 1.0;
    attackCoefficient.setTargetValue ((float) coefficientFor (attack * 0.001, sampleRate));
    fastReleaseCoefficient.setTargetValue ((float) coefficientFor (0.5 * release * 0.001, sampleRate));
    slowReleaseCoefficient.setTargetValue ((float) coefficientFor (2.0 * release * 0.001, sampleRate));

    const bool glue = mode == 1;
    glueMix.setTargetValue (glue ? 1.0f : 0.0f);
    inputGain.setTargetValue (inputGainDb <= -100.0f ? 0.0f : std::pow (10.0f, inputGainDb / 20.0f));

    float makeup = 1.0f;
    if (autoGain)
    {
        // Half the reduction a full-scale signal would get is made up.
        const double fullScaleReduction = kneeReduction (-(double) thresholdDb, slopeTarget, glue ? 12.0 : 6.0);
        // Threshold -20 dB at 4:1 would lose 15 dB at full scale, so 7.5 dB comes back, a factor
        // of about 2.37.
        makeup = (float) std::pow (10.0, 0.5 * fullScaleReduction / 20.0);
    }
    makeupGain.setTargetValue (makeup);
    wetMix.setTargetValue (enabled ? 1.0f : 0.0f);
}

// Largest peak of the last N samples, as a monotonic queue in the ring.
double ZorelCompressor::slidingPeak (double peak) noexcept
{
    const size_t capacity = peakWindow.size();
    const size_t length = capacity - 1;
    // The clock moves by one per call, so at most the oldest entry can expire.
    if (windowCount > 0 && windowClock - peakWindow[windowHead].index >= length)
    {
        windowHead = (windowHead + 1) % capacity;
        --windowCount;
    }
    // Entries no larger than the new peak can never be the maximum again, since it outlasts them.
    // Peaks 0.5, 0.3, 0.4 leave 0.5, 0.4, so values fall from head to tail and the head is the
    // answer.
    while (windowCount > 0 && peakWindow[(windowHead + windowCount - 1) % capacity].value <= peak)
        --windowCount;
    peakWindow[(windowHead + windowCount) % capacity] = { peak, windowClock };
    ++windowCount;
    ++windowClock;
    return peakWindow[windowHead].value;
}

// Instant rise, a fall whose speed depends on how long the reduction has been
// held, then the attack and a 1 ms smoothing stage.
double ZorelCompressor::follow (Followers& f, double reduction, double attack, double fastRelease, double slowRelease) const noexcept
{
    f.average = reduction + (f.average - reduction) * slowCoefficient;
    // A brief peak leaves the average far below the held reduction, so k stays near the fast
    // release; as the average catches up, k moves to the slow one. The 0.1 floor avoids dividing
    // by zero.
    const double k = fastRelease + (slowRelease - fastRelease) * std::clamp (f.average / std::max (f.release, 0.1), 0.0, 1.0);
    f.release = std::max (reduction + (f.release - reduction) * k, reduction);
    f.attack = f.release + (f.attack - f.release) * attack;
    f.out = f.attack + (f.out - f.attack) * fastCoefficient;
    return f.out;
}

void ZorelCompressor::process (const juce::dsp::AudioBlock<float>& block, bool metersEnabled) noexcept
{
    meterInputLeft = meterInputRight = meterGainReduction = 0.0f;
    const auto numSamples = block.getNumSamples();
    // An empty ring means prepare() has not run; slidingPeak() would take a remainder by zero.
    if (numSamples == 0 || block.getNumChannels() == 0 || peakWindow.empty())
        return;

    const juce::ScopedNoDenormals noDenormals;

    // isBypassed() waits for the wet ramp to end, so switching off still fades through the full
    // path.
    if (isBypassed())
    {
        bypass (block, metersEnabled);
        return;
    }

    float* const left = block.getChannelPointer (0);
    float* const right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;

    for (size_t i = 0; i < numSamples; ++i)
    {
        const float g = inputGain.getNextValue();
        const float xLeft = left[i] * g;
        const float xRight = (right != nullptr ? right[i] : left[i]) * g;
        // A non-finite sample passes through but stays out of the detectors.
        const double dLeft = finiteOrZero (xLeft), dRight = finiteOrZero (xRight);
        const double peak = std::max (std::abs (dLeft), std::abs (dRight));

        meanSquare[0] = dLeft * dLeft + (meanSquare[0] - dLeft * dLeft) * rmsCoefficient;
        meanSquare[1] = dRight * dRight + (meanSquare[1] - dRight * dRight) * rmsCoefficient;
        if (metersEnabled)
        {
            meterInputLeft = std::max (meterInputLeft, std::abs (xLeft));
            meterInputRight = std::max (meterInputRight, std::abs (xRight));
        }

        const double level = slidingPeak (peak);
        // A sine's mean square is half its squared peak, so doubling makes it read at its peak:
        // amplitude 0.5 gives 0.125, then 0.5.
        const double rmsPeak = std::sqrt (2.0 * std::max (meanSquare[0], meanSquare[1]));

        const double t = threshold.getNextValue();
        const double s = slope.getNextValue();
        const double a = attackCoefficient.getNextValue();
        const double fastRelease = fastReleaseCoefficient.getNextValue();
        const double slowRelease = slowReleaseCoefficient.getNextValue();

        const double peakOut = follow (peakPath, kneeReduction (toDecibels (level) - t, s, 6.0), a, fastRelease, slowRelease);
        const double glueOut = follow (gluePath, kneeReduction (toDecibels (rmsPeak) - t, s, 12.0), a, fastRelease, slowRelease);

        const double m = glueMix.getNextValue();
        const double reduction = peakOut + (glueOut - peakOut) * m;
        const float gain = (reduction < 100.0 ? (float) std::pow (10.0, -reduction / 20.0) : 0.0f) * makeupGain.getNextValue();
        const float w = wetMix.getNextValue();

        // The dry side is the sample before input gain, so w = 0 returns it unchanged.
        left[i] += (xLeft * gain - left[i]) * w;
        if (right != nullptr)
            right[i] += (xRight * gain - right[i]) * w;

        // Near silence the release may still be running; it is not shown as reduction.
        if (metersEnabled && peak > 1.0e-12)
            meterGainReduction = std::max (meterGainReduction, (float) (w * reduction));
    }
}

void ZorelCompressor::bypass (const juce::dsp::AudioBlock<float>& block, bool metersEnabled) noexcept
{
    const auto numSamples = block.getNumSamples();
    // Detectors restart from silence, so switching on again does not begin with old reduction.
    clearDetectors();

    if (metersEnabled)
    {
        const float* const left = block.getChannelPointer (0);
        const float* const right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : left;
        if (inputGain.isSmoothing())
        {
            for (size_t i = 0; i < numSamples; ++i)
            {
                const float g = inputGain.getNextValue();
                meterInputLeft = std::max (meterInputLeft, std::abs (left[i] * g));
                meterInputRight = std::max (meterInputRight, std::abs (right[i] * g));
            }
        }
        else
        {
            const float g = inputGain.getCurrentValue();
            const auto peakOf = [numSamples] (const float* x)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (x, (int) numSamples);
                return std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
            };
            meterInputLeft = peakOf (left) * g;
            meterInputRight = peakOf (right) * g;
        }
    }
    else
    {
        inputGain.skip ((int) numSamples);
    }

    forEachSmoother ([this, numSamples] (Smoothed& s)
                     {
                         // inputGain has already been advanced above where it was ramping; a
                         // second skip would run it at double speed. The others move on so that
                         // their ramps keep time.
                         if (&s != &inputGain)
                             s.skip ((int) numSamples);
                     });
}
} // namespace zorel::dsp
