/*
 * Runs the reverb in place, one sample at a time. prepare() sizes the lines, and setParameters()
 * turns the control values into targets for loop gain, tank delays and ducking. process() zeroes
 * some let-go memory, then calls one of two builds of render(), which glides towards those
 * targets, sends the input through the four diffusion steps and adds it to what the tank
 * recirculates. The tail length derived from the same gain and delays goes out through an atomic,
 * the one value here meant for other threads.
 */
#include "dsp/ZorelSpaceReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/Saturation.h"

namespace zorel::dsp
{
namespace
{
constexpr auto valueIndex = domain::extraFxIndex;

constexpr int enabledValue = valueIndex ("fx_space_enabled");
constexpr int sizeValue = valueIndex ("fx_space_size");
constexpr int colorValue = valueIndex ("fx_space_color");
constexpr int mixValue = valueIndex ("fx_space_mix");
constexpr int duckValue = valueIndex ("fx_space_duck");
// An index below 0 stops the build, so the lookups in setParameters() need no check at run time.
static_assert (std::min ({ enabledValue, sizeValue, colorValue, mixValue, duckValue }) >= 0);

// A value that is not a number lands on the low end instead of reaching the tank.
float clampOrLow (float value, float low, float high) noexcept
{
    return value > low ? std::min (value, high) : low;
}

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// Tank line lengths relative to the size; 1.63475 is their mean, the loop time
// the decay is set for.
constexpr float tankRatios[ZorelSpaceReverb::numChannels] { 1.0f, 1.137f, 1.291f, 1.467f, 1.669f, 1.899f, 2.159f, 2.456f };
constexpr double meanTankRatio = 1.63475;
// Leaves room for the longest tank delay: at size 1 it is 760 ms × 2.456, about 1.87 s.
constexpr float tankSeconds = 2.6f;
// The four diffusion stages' longest delays together: 42 ms × (1 + 0.55 + 0.55² + 0.55³).
constexpr double diffusionSeconds = 0.084792751505792158;
// 1/√2 for each butterfly stage keeps the energy of a pair unchanged, so the three stages together
// scale by 1/√8.
constexpr float butterflyScale = 0.70710677f;

// XORs the upper 16 bits into the lower ones, which gives 0 to 65535: 0x00010003 becomes 3 ^ 1 =
// 2.
std::uint32_t fold (std::uint32_t y) noexcept { return (y & 65535u) ^ (y >> 16); }

// The whole reverb, some 21 s of line, is cleared in under half a second when
// all of it sounded; less when less did.
constexpr int clearedPerSample = 64;
} // namespace

std::array<float, ZorelSpaceReverb::numChannels>
    ZorelSpaceReverb::DiffusionStep::process (const std::array<float, numChannels>& input) noexcept
{
    // The checked build gives right results whether or not the lines have been let go of, so
    // callers need not know.
    return run<true> (input);
}

template <bool mayBeForgotten>
std::array<float, ZorelSpaceReverb::numChannels>
    ZorelSpaceReverb::DiffusionStep::run (const std::array<float, numChannels>& input) noexcept
{
    // A channel whose line has no storage stays 0 here but still takes part in the mix below.
    std::array<float, numChannels> r {};
    for (int i = 0; i < numChannels; ++i)
    {
        auto& line = lines[(size_t) i];
        const int length = line.size();
        if (length == 0)
            continue;

        line.write<mayBeForgotten> (input[(size_t) i]);
        // The cap is at least 1 and stays below the line length from 2 samples up: length 41
        // allows at most 39, length 2 allows 1.
        const int d = delays[i] <= 0 ? 1 : std::min (std::max (length, 3) - 2, delays[i]);
        int position = line.writeIndex - d;
        while (position < 0)
            position += length;
        // Whole-sample delays: the interpolation's fraction is always 0.
        r[(size_t) i] = line.at<mayBeForgotten> (position % length);
    }

    // Natural-order Hadamard transform, one sum-and-difference stage per bit.
    for (int stride = 1; stride < numChannels; stride *= 2)
        for (int base = 0; base < numChannels; base += 2 * stride)
            for (int k = base; k < base + stride; ++k)
            {
                // Both values are read before either is overwritten, since the transform works in
                // place. The pairs lie 1, then 2, then 4 channels apart.
                const float a = r[(size_t) k], b = r[(size_t) (k + stride)];
                r[(size_t) k] = (a + b) * butterflyScale;
                r[(size_t) (k + stride)] = (a - b) * butterflyScale;
            }

    for (int i = 0; i < numChannels; ++i)
        r[(size_t) i] *= gains[i];
    return r;
}

void ZorelSpaceReverb::prepare (double newSampleRate)
{
    // Zero, a negative rate and a value that is not a number all end up at 44100, so the divisions
    // below stay valid.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    duckSmoother.reset (sampleRate, 0.02);
    // The share of the old distance the duck follower keeps per sample: time constants of 5 ms for
    // rising and 250 ms for falling levels.
    duckAttack = std::exp (-1.0 / (0.005 * sampleRate));
    duckRelease = std::exp (-1.0 / (0.25 * sampleRate));
    setUpDiffusion();

    const int tankLength = std::max (1, (int) (sampleRate * (double) tankSeconds));
    for (auto& line : tank)
        line.resize (tankLength);

    smoothing = (float) (1.0 - std::exp (-1.0 / (0.07 * sampleRate)));
    // Needs the new rate and the resized tank, because the targets are capped by the line length.
    // Copying them to the current values spares the first block a glide from stale delays.
    updateTankTargets();
    std::copy (std::begin (tankTarget), std::end (tankTarget), std::begin (tankDelay));
    feedback = feedbackTarget;
    reset();
}

// Pseudo-random but fixed per sample rate, so a preset always sounds the same.
void ZorelSpaceReverb::setUpDiffusion()
{
    std::uint32_t seed = 2686004373u;
    double longestMs = 42.0;
    for (auto& step : steps)
    {
        // The stage's span in samples: 42 ms at 44100 Hz gives 1852, and the next stage, at 23.1
        // ms, gives 1018.
        const int length = std::max (1, (int) (sampleRate * longestMs * 0.001));
        std::uint32_t x = seed;
        for (int i = 0; i < numChannels; ++i)
        {
            // Each channel draws its delay from its own eighth of the span, so the delays spread
            // out. With 1852 samples, channel 3 starts at 694 and has a width of 232. The 64-bit
            // product cannot overflow.
            const int low = (int) ((long long) i * length / numChannels);
            int width = (int) ((long long) (i + 1) * length / numChannels) - low;
            if (width < 2)
                width = 1;
            // The offset makes this draw differ from the one for the sign. It can reach 1.0, so a
            // delay may equal the next channel's lower bound.
            const double r1 = fold (x + 1317625196u) / 65535.0;
            int delay = low + (int) (width * r1);
            if (delay < 2)
                delay = 1;
            step.delays[i] = delay;
            step.lines[(size_t) i].resize (delay + 1);
            step.gains[i] = fold (x) / 65535.0 > 0.5 ? 1.0f : -1.0f;
            // Unsigned sums wrap by definition, so the sequence is the same on every platform.
            x += 1103515245u;
        }
        seed += 3961763661u;
        longestMs *= 0.55;
    }
}

void ZorelSpaceReverb::reset() noexcept
{
    for (auto& step : steps)
        for (auto& line : step.lines)
            line.clear();
    for (auto& line : tank)
        line.clear();
    duckEnvelope = 0.0;
    std::fill (std::begin (lowPass), std::end (lowPass), 0.0f);
    std::fill (std::begin (highPass), std::end (highPass), 0.0f);
    std::fill (std::begin (lowPassPrevious), std::end (lowPassPrevious), 0.0f);
    // Without this jump a duck change still ramping would carry on into the fresh start.
    duckSmoother.setCurrentAndTargetValue (duckSmoother.getTargetValue());
    tailSeconds.store (0.0, std::memory_order_relaxed);
}

// The filter states go along with the lines, or the damping would feed a remnant of the old tail
// back into the tank. Gains, delays and the duck follower stay as they are.
void ZorelSpaceReverb::forget() noexcept
{
    for (auto& step : steps)
        for (auto& line : step.lines)
            line.forget();
    for (auto& line : tank)
        line.forget();
    std::fill (std::begin (lowPass), std::end (lowPass), 0.0f);
    std::fill (std::begin (highPass), std::end (highPass), 0.0f);
    std::fill (std::begin (lowPassPrevious), std::end (lowPassPrevious), 0.0f);
}

bool ZorelSpaceReverb::isClearing() const noexcept
{
    for (const auto& step : steps)
        for (const auto& line : step.lines)
            if (line.isClearing())
                return true;
    return std::any_of (tank.begin(), tank.end(), [] (const DelayLine& line) { return line.isClearing(); });
}

// The short diffusion lines first: once they are clear, the tank's remain.
void ZorelSpaceReverb::clearFor (int numSamples) noexcept
{
    if (! isClearing())
        return;
    // One budget serves all lines in turn: a block of 512 samples allows 32768 cleared samples,
    // and what one line leaves over goes to the next.
    int budget = clearedPerSample * std::max (numSamples, 0);
    for (auto& step : steps)
        for (auto& line : step.lines)
            budget -= line.clearSome (budget);
    for (auto& line : tank)
        budget -= line.clearSome (budget);
}

void ZorelSpaceReverb::updateTankTargets() noexcept
{
    const float sizeMs = 90.0f + 670.0f * size;
    // All tank lines have the same length, so the first stands for them. The outer max keeps the
    // clamp's bounds in order even before prepare(), when the buffer is empty.
    const auto longest = std::max (1.0f, (float) tank[0].buffer.size() - 2.0f);
    for (int i = 0; i < numChannels; ++i)
        tankTarget[i] = std::clamp (sizeMs * tankRatios[i] * 0.001f * (float) sampleRate, 1.0f, longest);
}

void ZorelSpaceReverb::setParameters (std::span<const float, domain::kNumExtraFxTargets> values) noexcept
{
    // A mix of 0 keeps the tail for when the mix rises again; switching off does not.
    const bool wasEnabled = enabled;
    enabled = values[enabledValue] > 0.5f;
    // Only the change from on to off lets go; repeating it each chunk while off would be needless.
    if (wasEnabled && ! enabled)
        forget();
    size = clampOrLow (values[sizeValue], 0.0f, 1.0f);
    color = clampOrLow (values[colorValue], -1.0f, 1.0f);
    mix = clampOrLow (values[mixValue], 0.0f, 1.0f);
    duckSmoother.setTargetValue (clampOrLow (values[duckValue], 0.0f, 1.0f));

    // At least 20, so both clamps below get ordered bounds. At 44100 Hz it is 19845 and leaves the
    // 18000 Hz low-pass alone; at 32000 Hz it pulls it down to 14400.
    const double nyquistGuard = std::max (20.0, 0.45 * sampleRate);
    // Positive colour raises the high-pass from 20 to 950 Hz, negative colour lowers the low-pass
    // from 18000 to 1150 Hz. At 0 both are wide open.
    const double highPassHz = std::clamp (20.0 + 930.0 * std::max (color, 0.0f), 20.0, nyquistGuard);
    const double lowPassHz = std::clamp (18000.0 - 16850.0 * std::max (-color, 0.0f), 20.0, nyquistGuard);
    lowPassCoefficient = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * lowPassHz / sampleRate));
    highPassCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi * highPassHz / sampleRate);

    const double sizeMs = 90.0 + 670.0 * size;
    // From 3 s at size 0 to 35 s at size 1, growing exponentially.
    const double decaySeconds = 3.0 * std::pow (11.666667, (double) size);
    const double loopSeconds = sizeMs * meanTankRatio * 0.001;
    // The gain per loop that loses 60 dB over the decay time. At size 0 a loop lasts 147 ms and
    // the decay 3 s, so the gain is 10^-0.147, about 0.71.
    feedbackTarget = (float) std::pow (10.0, -3.0 * loopSeconds / decaySeconds);
    updateTankTargets();
    publishTailEstimate();
}

template <bool mayBeForgotten>
float ZorelSpaceReverb::readTank (int i) const noexcept
{
    const auto& line = tank[(size_t) i];
    const int length = line.size();
    if (length == 0)
        return 0.0f;

    // The cap keeps both interpolated samples inside the line.
    const double d = std::clamp ((double) tankDelay[i], 1.0, (double) std::max (length, 3) - 2.0);
    double position = line.writeIndex - d;
    while (position < 0.0)
        position += length;
    const int whole = (int) position;
    // Linear interpolation lets the delay glide by fractions of a sample instead of stepping.
    // Position 99.25 takes 0.75 of sample 99 and 0.25 of sample 100.
    const auto fraction = (float) (position - whole);
    const int i0 = whole % length;
    const int i1 = (i0 + 1) % length;
    const float y0 = line.at<mayBeForgotten> (i0);
    return y0 + (line.at<mayBeForgotten> (i1) - y0) * fraction;
}

void ZorelSpaceReverb::settle() noexcept
{
    feedback = feedbackTarget;
    for (int i = 0; i < numChannels; ++i)
        tankDelay[i] = tankTarget[i];
    duckSmoother.setCurrentAndTargetValue (duckSmoother.getTargetValue());
}

void ZorelSpaceReverb::process (const juce::dsp::AudioBlock<float>& block, std::span<const float> inputGains) noexcept
{
    const auto numSamples = block.getNumSamples();
    // Comes before the early return, so memory is also zeroed while the reverb is off or mixed
    // out.
    clearFor ((int) numSamples);
    if (! isActive() || numSamples == 0 || block.getNumChannels() == 0 || tank[0].buffer.empty())
    {
        duckEnvelope = 0.0;
        // The duck ramp keeps time through bypassed blocks, so it does not resume late.
        duckSmoother.skip ((int) numSamples);
        return;
    }

    const juce::ScopedNoDenormals noDenormals;
    // Lines let go of check every read; the usual case, nothing let go of, need not.
    if (isClearing())
        render<true> (block, inputGains);
    else
        render<false> (block, inputGains);
    // render() has moved the feedback and the delays, so the estimate is renewed from where they
    // now stand.
    publishTailEstimate();
}

template <bool mayBeForgotten>
void ZorelSpaceReverb::render (const juce::dsp::AudioBlock<float>& block, std::span<const float> inputGains) noexcept
{
    const auto numSamples = block.getNumSamples();
    // An equal-power crossfade: a mix of 0.5 gives 45°, so dry is 0.707 and wet 0.707 × 0.28,
    // about 0.198.
    const float angle = mix * juce::MathConstants<float>::halfPi;
    const float dry = std::cos (angle);
    const float wet = std::sin (angle) * 0.28f;
    float* const outLeft = block.getChannelPointer (0);
    float* const outRight = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;

    for (size_t n = 0; n < numSamples; ++n)
    {
        // A non-finite input would circulate in the tank for ever.
        const float inLeft = finiteOrZero (outLeft[n]);
        const float inRight = outRight != nullptr ? finiteOrZero (outRight[n]) : inLeft;

        feedback += (feedbackTarget - feedback) * smoothing;

        const double level = std::max (std::abs (inLeft), std::abs (inRight));
        duckEnvelope = level + (duckEnvelope - level) * (level > duckEnvelope ? duckAttack : duckRelease);
        // Ducking approaches 24 dB as the level grows. With full duck and an envelope of 0.125 it
        // is 12 dB, a gain of about 0.25.
        const double duckDb = duckSmoother.getNextValue() * 24.0 * duckEnvelope / (duckEnvelope + 0.125);
        // No ducking skips the costly pow(); a result that is not a number fails both comparisons
        // and mutes the wet signal.
        const float duckGain = duckDb == 0.0 ? 1.0f : duckDb < 100.0 ? (float) std::pow (10.0, -duckDb / 20.0) : 0.0f;

        // About 1/√8, so spreading one input over eight channels keeps its energy. Samples past
        // the end of inputGains get a gain of 1.
        const float send = n < inputGains.size() ? 0.353553385f * inputGains[n] : 0.353553385f;
        const float a = send * inLeft;
        std::array<float, numChannels> v { a, -a, a, -a, a, -a, a, -a };
        if (outRight != nullptr)
        {
            const float b = send * inRight;
            // The sign patterns of left and right are orthogonal, so the two inputs stay separable
            // across the eight channels.
            v = { a + b, b - a, a - b, -(a + b), a + b, b - a, a - b, -(a + b) };
        }
        for (auto& step : steps)
            v = step.run<mayBeForgotten> (v);

        float y[numChannels];
        float sum = 0.0f;
        // All eight lines are read before any is written, because the mix below needs the complete
        // sum of this sample.
        for (int i = 0; i < numChannels; ++i)
        {
            tankDelay[i] += (tankTarget[i] - tankDelay[i]) * smoothing;
            y[i] = readTank<mayBeForgotten> (i);
            sum += y[i];
        }

        for (int i = 0; i < numChannels; ++i)
        {
            // The Householder reflection, which keeps energy: a lone 1 comes back as -0.75 in its
            // own line and 0.25 in the other seven, and those squares add up to 1.
            const float f = sum / 4.0f - y[i];
            lowPass[i] += (f - lowPass[i]) * lowPassCoefficient;
            // With a coefficient of 0, its value until setParameters() runs, the high-pass formula
            // would give silence, so the low-passed signal goes through instead.
            highPass[i] = highPassCoefficient > 0.0001f ? highPassCoefficient * (highPass[i] + lowPass[i] - lowPassPrevious[i])
                                                        : lowPass[i];
            lowPassPrevious[i] = lowPass[i];
            // Only the recirculated part is saturated; the fresh diffused input is added after it.
            tank[(size_t) i].write<mayBeForgotten> (saturate (highPass[i] * feedback) + v[(size_t) i]);
        }

        // Left takes the even lines and right the odd ones, so the two outputs share no tank line
        // directly.
        outLeft[n] = outLeft[n] * dry + wet * duckGain * (y[0] - y[2] + y[4] - y[6]);
        if (outRight != nullptr)
            outRight[n] = outRight[n] * dry + wet * duckGain * (y[1] - y[3] + y[5] - y[7]);
    }
}

void ZorelSpaceReverb::publishTailEstimate() noexcept
{
    if (! isActive())
        return;

    float longest = 0.0f;
    // While a delay glides, the longer of its present and target values counts, so the estimate
    // does not come out short.
    for (int i = 0; i < numChannels; ++i)
        longest = std::max ({ longest, tankDelay[i], tankTarget[i] });
    const double once = longest / sampleRate + 0.1;
    const double g = std::max (feedback, feedbackTarget);
    double tail = once;
    if (g >= 1.0)
        tail = std::numeric_limits<double>::infinity();
    else if (g > 0.0)
        tail = once * (std::ceil (std::log (1.0e-4) / std::log (g)) + 1.0);
    tailSeconds.store (tail + diffusionSeconds, std::memory_order_relaxed);
}
} // namespace zorel::dsp
