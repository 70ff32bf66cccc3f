/*
 * Runs two delay lines whose filtered, saturated output feeds back into them, straight or crossed.
 * setParameters() turns the chunk's values into target delays, filter coefficients and a mix;
 * process() then glides the delays, reads both lines, filters, writes and mixes, in that order for
 * each sample. Lines dropped by forget() are zeroed a part at a time from process() or clearFor(),
 * and render() is compiled twice so that only this phase pays for checked reads. The tail length
 * goes out through an atomic.
 */
#include "dsp/ZorelDelay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/Saturation.h"

namespace zorel::dsp
{
namespace
{
constexpr auto valueIndex = domain::extraFxIndex;

constexpr int enabledValue = valueIndex ("fx_delay_enabled");
constexpr int timeLeftValue = valueIndex ("fx_delay_time_left");
constexpr int timeRightValue = valueIndex ("fx_delay_time_right");
constexpr int linkValue = valueIndex ("fx_delay_link");
constexpr int pingPongValue = valueIndex ("fx_delay_ping_pong");
constexpr int feedbackValue = valueIndex ("fx_delay_feedback");
constexpr int toneValue = valueIndex ("fx_delay_tone");
constexpr int mixValue = valueIndex ("fx_delay_mix");
constexpr int msLeftValue = valueIndex ("fx_delay_time_left_ms");
constexpr int msRightValue = valueIndex ("fx_delay_time_right_ms");
static_assert (std::min ({ enabledValue, timeLeftValue, timeRightValue, linkValue, pingPongValue, feedbackValue,
                           toneValue, mixValue, msLeftValue, msRightValue })
               >= 0);

// A value that is not a number lands on the low end instead of reaching the read
// position or the feedback loop, where it would never leave.
template <typename T>
T clampOrLow (T value, T low, T high) noexcept
{
    return value > low ? std::min (value, high) : low;
}

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// Share of the remaining distance covered per sample: a time constant of about 555 samples, or 12
// ms at 48 kHz.
constexpr double glidePerSample = 0.0018;

// Full lines are cleared in about a second together (72 s of line at 64 samples
// per sample), for the cost of a short memset per sample; what sounded for less
// than its whole length is cleared in proportion.
constexpr int clearedPerSample = 64;
} // namespace

double ZorelDelay::noteValueBeats (int index) noexcept
{
    constexpr double beats[] { 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125 };
    constexpr double factors[] { 1.0, 1.5, 2.0 / 3.0 };
    const int i = std::clamp (index, 0, numNoteValues - 1);
    // The remainder picks the length and the quotient the kind: index 10 is 1 beat dotted, 1.5,
    // and index 17 its triplet, 2/3.
    return beats[i % 7] * factors[i / 7];
}

void ZorelDelay::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    int length = (int) (lineSeconds * sampleRate);
    if (length < 3)
        length = 2;
    left.resize (length);
    right.resize (length);
    reset();
}

void ZorelDelay::reset() noexcept
{
    left.clear();
    right.clear();
    std::fill (std::begin (lowPass), std::end (lowPass), 0.0f);
    std::fill (std::begin (highPass), std::end (highPass), 0.0f);
    std::fill (std::begin (lowPassPrevious), std::end (lowPassPrevious), 0.0f);
    tailSeconds.store (0.0, std::memory_order_relaxed);
}

void ZorelDelay::forget() noexcept
{
    left.forget();
    right.forget();
    // The filter state goes as well, or a remnant of the old repeats would feed into the lines
    // again.
    std::fill (std::begin (lowPass), std::end (lowPass), 0.0f);
    std::fill (std::begin (highPass), std::end (highPass), 0.0f);
    std::fill (std::begin (lowPassPrevious), std::end (lowPassPrevious), 0.0f);
}

void ZorelDelay::setParameters (std::span<const float, domain::kNumExtraFxTargets> values,
                                bool sync,
                                double tempoBpm) noexcept
{
    const bool link = values[linkValue] > 0.5f;
    const float indexLeft = values[timeLeftValue];
    const float indexRight = link ? indexLeft : values[timeRightValue];
    const float msLeft = values[msLeftValue];
    const float msRight = link ? msLeft : values[msRightValue];

    // Rounded, not truncated, so a value of 2.6 selects index 3.
    const auto toIndex = [] (float v) { return (int) std::nearbyint (clampOrLow (v, 0.0f, (float) (numNoteValues - 1))); };
    leftIndex = toIndex (indexLeft);
    rightIndex = toIndex (indexRight);
    pingPong = values[pingPongValue] > 0.5f;
    // A mix of 0 keeps the lines for when the mix rises again; switching off does not.
    const bool wasEnabled = enabled;
    enabled = values[enabledValue] > 0.5f;
    // Only the change from on to off lets go, so chunks that stay off do not repeat it.
    if (wasEnabled && ! enabled)
        forget();

    feedback = clampOrLow (values[feedbackValue], 0.0f, maxFeedback);
    tone = clampOrLow (values[toneValue], -1.0f, 1.0f);
    mix = clampOrLow (values[mixValue], 0.0f, 1.0f);
    tempo = clampOrLow (tempoBpm, 20.0, 300.0);

    // Two samples short of the line, the same limit that read() applies.
    const double longest = std::max (1.0, (double) left.buffer.size() - 2.0);
    const auto delayFor = [&] (int index, float ms)
    {
        // One beat at 120 BPM is 0.5 s, or 22050 samples at 44.1 kHz.
        const double seconds = sync ? noteValueBeats (index) * 60.0 / tempo
                                    : (double) clampOrLow (ms, 5.0f, 5000.0f) * 0.001;
        return clampOrLow (seconds * sampleRate, 1.0, longest);
    };
    targetDelay[0] = delayFor (leftIndex, msLeft);
    targetDelay[1] = delayFor (rightIndex, msRight);

    const double nyquistGuard = 0.45 * sampleRate;
    // Tone 0 leaves the band at 20 Hz to 18 kHz. Positive values raise the lower edge, to 900 Hz
    // at 1; negative ones drop the upper edge, to 1250 Hz at -1. At usual rates both stay within
    // 0.45 of the sample rate.
    const double highPassHz = std::clamp (20.0 + 880.0 * std::max (tone, 0.0f), 20.0, std::max (20.0, nyquistGuard));
    const double lowPassHz = std::clamp (18000.0 - 16750.0 * std::max (-tone, 0.0f), 20.0, std::max (20.0, nyquistGuard));
    lowPassCoefficient = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * lowPassHz / sampleRate));
    highPassCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * highPassHz / sampleRate);

    if (isActive())
        updateTailEstimate();
}

template <bool mayBeForgotten>
float ZorelDelay::read (const DelayLine& line, double delaySamples) noexcept
{
    const int length = line.size();
    if (length == 0)
        return 0.0f;

    // Write index 5, delay 10.25 and length 100 give -5.25, wrapped to 94.75: a quarter of sample
    // 94 and three quarters of sample 95.
    double position = line.writeIndex - std::clamp (delaySamples, 1.0, std::max (1.0, length - 2.0));
    while (position < 0.0)
        position += length;
    const int whole = (int) position;
    const auto fraction = (float) (position - whole);
    const int i0 = whole % length;
    const int i1 = (i0 + 1) % length;
    const float y0 = line.at<mayBeForgotten> (i0);
    return y0 + (line.at<mayBeForgotten> (i1) - y0) * fraction;
}

void ZorelDelay::clearFor (int numSamples) noexcept
{
    if (! isClearing())
        return;
    // A chunk of 512 samples has 32768 to spend; the right line gets what clearSome() leaves over
    // from the left.
    const int budget = clearedPerSample * std::max (numSamples, 0);
    right.clearSome (budget - left.clearSome (budget));
}

void ZorelDelay::process (const juce::dsp::AudioBlock<float>& block, std::span<const float> inputGains) noexcept
{
    const auto numSamples = block.getNumSamples();
    // Comes before the early return so that clearing goes on while the delay is off.
    clearFor ((int) numSamples);
    if (! isActive() || numSamples == 0 || block.getNumChannels() == 0 || left.buffer.empty() || right.buffer.empty())
        return;

    // The feedback decays geometrically through the tone filter; without flushing,
    // its state would settle on denormals that never reach zero.
    const juce::ScopedNoDenormals noDenormals;
    // Lines let go of check every read; the usual case, nothing let go of, need not.
    if (isClearing())
        render<true> (block, inputGains);
    else
        render<false> (block, inputGains);
    updateTailEstimate();
}

template <bool mayBeForgotten>
void ZorelDelay::render (const juce::dsp::AudioBlock<float>& block, std::span<const float> inputGains) noexcept
{
    const auto numSamples = block.getNumSamples();
    // Equal power: the squares of dry and wet sum to 1, so a mix of 0.5 gives about 0.707 each.
    const float angle = mix * juce::MathConstants<float>::halfPi;
    const float dry = std::cos (angle);
    const float wet = std::sin (angle);
    float* const outLeft = block.getChannelPointer (0);
    float* const outRight = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;

    for (size_t i = 0; i < numSamples; ++i)
    {
        const float inLeft = outLeft[i];
        const float inRight = outRight != nullptr ? outRight[i] : inLeft;

        for (int side = 0; side < 2; ++side)
            currentDelay[side] += (targetDelay[side] - currentDelay[side]) * glidePerSample;

        const float yLeft = read<mayBeForgotten> (left, currentDelay[0]);
        const float yRight = read<mayBeForgotten> (right, currentDelay[1]);

        // Index k is the line being fed, so with ping-pong each filter takes the opposite line's
        // output.
        const float toFilter[2] { pingPong ? yRight : yLeft, pingPong ? yLeft : yRight };
        float returned[2];
        for (int k = 0; k < 2; ++k)
        {
            lowPass[k] += (toFilter[k] - lowPass[k]) * lowPassCoefficient;
            // One-pole high-pass on the change in the low-pass output, so lowPassPrevious must be
            // updated after this line.
            highPass[k] = highPassCoefficient * (highPass[k] + lowPass[k] - lowPassPrevious[k]);
            lowPassPrevious[k] = lowPass[k];
            // Bounds each return to +-1, so repeats cannot build up without limit.
            returned[k] = saturate (highPass[k] * feedback);
        }

        // A non-finite input would stay in the lines for their whole length.
        const float send = i < inputGains.size() ? inputGains[i] : 1.0f;
        const float sendLeft = finiteOrZero (inLeft) * send;
        const float sendRight = finiteOrZero (inRight) * send;
        if (pingPong)
        {
            // The input enters only the left line; the right hears it through the left's feedback,
            // so repeats alternate, beginning on the left.
            left.write<mayBeForgotten> ((sendLeft + sendRight) * 0.5f + returned[0]);
            right.write<mayBeForgotten> (returned[1]);
        }
        else
        {
            left.write<mayBeForgotten> (sendLeft + returned[0]);
            right.write<mayBeForgotten> (sendRight + returned[1]);
        }

        // Dry is the untouched input, without the send ramp or the finite check.
        outLeft[i] = yLeft * wet + inLeft * dry;
        if (outRight != nullptr)
            outRight[i] = yRight * wet + inRight * dry;
    }
}

void ZorelDelay::updateTailEstimate() noexcept
{
    // While a glide runs, the longer of old and new delay counts.
    const double longest = std::max ({ currentDelay[0], currentDelay[1], targetDelay[0], targetDelay[1] });
    const double once = std::min (longest / sampleRate, lineSeconds) + 0.1;
    double tail = once;
    // Counts passes until the repeats fall to 1e-4 (-80 dB). At feedback 0.35 that is 9, plus the
    // first: 10 times 0.6 s for a 0.5 s delay, so 6 s.
    if (feedback >= 1.0f)
        tail = std::numeric_limits<double>::infinity();
    else if (feedback > 0.0f)
        tail = once * (std::ceil (std::log (1.0e-4) / std::log ((double) feedback)) + 1.0);
    tailSeconds.store (tail, std::memory_order_relaxed);
}
} // namespace zorel::dsp
