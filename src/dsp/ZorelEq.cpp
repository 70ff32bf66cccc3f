/*
 * Runs up to two channels through three biquads in series, sample by sample in double precision,
 * then blends the result with the dry input by the overall switch. Setting changes only move
 * smoother targets; the audio loop advances the glides and holds a band's coefficients for up to
 * 16 samples between redesigns. A band owns two coefficient sets, so a change of type runs old and
 * new side by side and crossfades them. Once the switch has faded out, blocks pass untouched, and
 * the bands are cleared and snapped to their targets when it comes back on.
 */
#include "dsp/ZorelEq.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace zorel::dsp
{
namespace
{
// Takes a NaN setting as the bottom of its range rather than letting it into a glide.
float limit (float x, float lowest, float highest) noexcept
{
    return x > lowest ? (x < highest ? x : highest) : lowest;
}

// A NaN or infinite sample would stay in the recursive state for good; it enters as silence.
double finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? (double) x : 0.0;
}
} // namespace

ZorelEq::ZorelEq()
{
    setRampLengths();
}

void ZorelEq::prepare (double newSampleRate, bool enabled, const std::array<Settings, numBands>& settings) noexcept
{
    // A rate of 0 would turn every coefficient into NaN.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // Needs the rate set above, since the ramps are counted in samples.
    setRampLengths();
    reset (enabled, settings);
}

void ZorelEq::reset (bool enabled, const std::array<Settings, numBands>& settings) noexcept
{
    snapToSettings();
    setParameters (enabled, settings);
    // setParameters only moves targets, so this second snap is what makes the new settings
    // current; without it they would glide in over 20 ms.
    snapToSettings();
}

void ZorelEq::setParameters (bool enabled, const std::array<Settings, numBands>& settings) noexcept
{
    enabledMix.setTargetValue (enabled ? 1.0f : 0.0f);

    // The middle band wins a conflict: requests of 500, 300 and 200 Hz become 300, 300 and 300, as
    // the low band is capped at the middle and the high band raised to it.
    const float middle = limit (settings[1].frequency, 20.0f, 20000.0f);
    const std::array<float, numBands> frequencies { limit (settings[0].frequency, 20.0f, middle),
                                                    middle,
                                                    limit (settings[2].frequency, middle, 20000.0f) };
    // Caps the targets a little below Nyquist: at 44100 Hz a request for 20000 Hz ends at 19845
    // Hz.
    const auto highest = (float) (0.45 * sampleRate);

    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bands[(size_t) b];
        const auto& s = settings[(size_t) b];
        // Frequency and Q glide by a ratio, which needs values above zero; their lower limits see
        // to that. The gain can be 0 dB or negative and so glides linearly.
        band.frequencySmoother.setTargetValue (limit (frequencies[(size_t) b], 20.0f, highest));
        band.gainSmoother.setTargetValue (limit (s.gainDb, -18.0f, 18.0f));
        band.qSmoother.setTargetValue (limit (s.q, 0.25f, 12.0f));
        // Fixed at true for the middle band, which therefore never starts a type fade.
        band.requestedShelf = b == 1 || s.shelf;
        band.enabledMix.setTargetValue (s.enabled ? 1.0f : 0.0f);
    }
}

void ZorelEq::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // The fade-out has to finish before blocks are skipped, or switching off would click. No glide
    // advances while they are, hence the pending reset.
    if (! enabledMix.isSmoothing() && enabledMix.getCurrentValue() == 0.0f)
    {
        resetPending = true;
        return;
    }

    const int channels = std::min (2, (int) block.getNumChannels());
    if (channels == 0)
        return;

    // Switched back on: start from silence at the current settings, not from a
    // glide out of the values it was left with.
    if (resetPending)
    {
        clearBands();
        resetPending = false;
    }

    float* const samples[2] { block.getChannelPointer (0), block.getChannelPointer ((size_t) (channels - 1)) };
    const int numSamples = (int) block.getNumSamples();

    for (int i = 0; i < numSamples; ++i)
    {
        double input[2] {};
        double x[2] {};
        for (int ch = 0; ch < channels; ++ch)
            input[ch] = x[ch] = finiteOrZero (samples[ch][i]);

        // Each band glides on its own; ordering the glided values keeps a band
        // from crossing a neighbour on the way.
        const float middle = bands[1].frequencySmoother.getNextValue();
        const float low = bands[0].frequencySmoother.getNextValue();
        const float high = bands[2].frequencySmoother.getNextValue();
        processBand (0, std::min (low, middle), x, channels);
        processBand (1, middle, x, channels);
        processBand (2, std::max (middle, high), x, channels);

        // Advanced once per sample, not per channel, so both sides get the same mix and the fade
        // keeps its length.
        const double mix = enabledMix.getNextValue();
        for (int ch = 0; ch < channels; ++ch)
            samples[ch][i] = (float) (input[ch] + (x[ch] - input[ch]) * mix);
    }
}

// Filters one sample of x in place. The band's smoothers advance on each call, so it has to run
// once per sample even for a band that is switched off.
void ZorelEq::processBand (int index, float frequency, double* x, int channels) noexcept
{
    auto& band = bands[(size_t) index];

    // A type change waits for a running fade to end, because both sets are in use until then. A
    // request that flips back in mid-fade starts a second fade afterwards.
    if (! band.typeFade.isSmoothing() && band.requestedShelf != band.currentShelf)
    {
        band.nextShelf = band.requestedShelf;
        // The idle set may still hold state from its last use; it starts from silence while its
        // share of the mix is 0.
        band.sets[1 - band.activeSet].clearState();
        band.typeFade.setCurrentAndTargetValue (0.0f);
        band.typeFade.setTargetValue (1.0f);
        // No band frequency equals -1, so with the countdown at zero both sets are designed on
        // this very sample, before the new one is heard.
        band.lastFrequency = -1.0f;
        band.recomputeCountdown = 0;
        if (! band.typeFade.isSmoothing())
        {
            // No ramp at this sample rate: take the cleared set at once.
            band.activeSet = 1 - band.activeSet;
            band.currentShelf = band.nextShelf;
        }
    }

    const float gain = band.gainSmoother.getNextValue();
    const float q = band.qSmoother.getNextValue();
    const bool fading = band.typeFade.isSmoothing();
    auto& active = band.sets[band.activeSet];
    auto& other = band.sets[1 - band.activeSet];

    // Coefficients are designed on one sample and held for the next 15, so a glide moves them in
    // steps. Unchanged values skip the trigonometry altogether.
    if (band.recomputeCountdown == 0)
    {
        band.recomputeCountdown = 15;
        if (frequency != band.lastFrequency || gain != band.lastGain || q != band.lastQ)
        {
            design (active, index, band.currentShelf, frequency, gain, q);
            if (fading)
                design (other, index, band.nextShelf, frequency, gain, q);
            band.lastFrequency = frequency;
            band.lastGain = gain;
            band.lastQ = q;
        }
    }
    else
    {
        --band.recomputeCountdown;
    }

    double y[2] {};
    active.apply (x, y, channels);
    if (fading)
    {
        double faded[2] {};
        other.apply (x, faded, channels);
        const double m = band.typeFade.getNextValue();
        for (int ch = 0; ch < channels; ++ch)
            y[ch] += (faded[ch] - y[ch]) * m;
        // The last step had a mix of 1, so y is already the new set's output and swapping the
        // roles makes no jump.
        if (! band.typeFade.isSmoothing())
        {
            band.activeSet = 1 - band.activeSet;
            band.currentShelf = band.nextShelf;
        }
    }

    // A switched-off band keeps filtering at a wet of 0, so its state is up to date when it fades
    // back in.
    const double wet = band.enabledMix.getNextValue();
    for (int ch = 0; ch < channels; ++ch)
        x[ch] += (y[ch] - x[ch]) * wet;
}

void ZorelEq::design (CoefficientSet& set, int index, bool shelf, float frequency, float gainDb, float q) const noexcept
{
    const double fc = frequency < 20.0f ? 20.0 : std::min (0.45 * sampleRate, (double) frequency);
    const double quality = q < 0.25f ? 0.25 : std::min (12.0, (double) q);
    const double g = juce::jlimit (-18.0, 18.0, (double) gainDb);
    const double linear = g <= -100.0 ? 0.0 : std::pow (10.0, g / 20.0);
    // A is the root of the linear gain because it acts on numerator and denominator alike: +6 dB
    // is about 1.995 linear and 1.41 for A, and a peak's gain at its centre is A times A. At 0 dB
    // A is 1, both halves match, and a peak or shelf leaves the signal as it is.
    const double A = std::sqrt (std::max (1.0e-15, linear));
    const double w0 = juce::MathConstants<double>::twoPi * std::max (2.0, fc) / sampleRate;
    const double cosW = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * quality);

    double b0, b1, b2, a0, a1, a2;
    if (index == 1)
    {
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cosW;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * cosW;
        a2 = 1.0 - alpha / A;
    }
    else if (shelf && index == 0)
    {
        const double beta = 2.0 * std::sqrt (A) * alpha;
        b0 = A * ((A + 1.0) - (A - 1.0) * cosW + beta);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW);
        b2 = A * ((A + 1.0) - (A - 1.0) * cosW - beta);
        a0 = (A + 1.0) + (A - 1.0) * cosW + beta;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW);
        a2 = (A + 1.0) + (A - 1.0) * cosW - beta;
    }
    else if (shelf)
    {
        const double beta = 2.0 * std::sqrt (A) * alpha;
        b0 = A * ((A + 1.0) + (A - 1.0) * cosW + beta);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW);
        b2 = A * ((A + 1.0) + (A - 1.0) * cosW - beta);
        a0 = (A + 1.0) - (A - 1.0) * cosW + beta;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW);
        a2 = (A + 1.0) - (A - 1.0) * cosW - beta;
    }
    else
    {
        // The pass filters ignore the gain; with the reciprocal of the prewarped
        // frequency the low-pass shares the high-pass's form.
        const double t = std::tan (juce::MathConstants<double>::pi * fc / sampleRate);
        // At a quarter of the sample rate t is 1, and a quality of 1 then gives n = 1/3. The
        // high-pass becomes b = 1/3, -2/3, 1/3 with a1 = 0 and a2 = 1/3: gain 0 at DC and 1 at
        // Nyquist.
        const double K = index == 0 ? t : 1.0 / t;
        const double n = 1.0 / (1.0 + K / quality + K * K);
        b0 = n;
        b1 = index == 0 ? -2.0 * n : 2.0 * n;
        b2 = n;
        a0 = 1.0;
        a1 = index == 0 ? 2.0 * (K * K - 1.0) * n : 2.0 * (1.0 - K * K) * n;
        a2 = (1.0 - K / quality + K * K) * n;
    }

    set.b0 = b0 / a0;
    set.b1 = b1 / a0;
    set.b2 = b2 / a0;
    set.a0 = 1.0;
    set.a1 = a1 / a0;
    set.a2 = a2 / a0;
}

double ZorelEq::magnitude (double b0, double b1, double b2, double /* a0 */, double a1, double a2,
                           double frequency, double sampleRate) noexcept
{
    const double w = juce::MathConstants<double>::twoPi * std::min (frequency, 0.49 * sampleRate) / sampleRate;
    // A delay of one sample at angle w, hence the negative sine. At 0 Hz it is 1, and the result
    // is |b0 + b1 + b2| over |1 + a1 + a2|.
    const std::complex<double> z (std::cos (w), -std::sin (w));
    const auto z2 = z * z;
    return std::abs (b0 + b1 * z + b2 * z2) / std::abs (1.0 + a1 * z + a2 * z2);
}

void ZorelEq::setRampLengths() noexcept
{
    // 882 steps at 44100 Hz. A rate below 50 gives 0 steps, and the smoothers then jump straight
    // to their targets.
    const int steps = (int) std::floor (0.02 * sampleRate);
    enabledMix.reset (steps);
    for (auto& band : bands)
    {
        band.frequencySmoother.reset (steps);
        band.qSmoother.reset (steps);
        band.gainSmoother.reset (steps);
        band.typeFade.reset (steps);
        band.enabledMix.reset (steps);
    }
}

void ZorelEq::snapToSettings() noexcept
{
    enabledMix.setCurrentAndTargetValue (enabledMix.getTargetValue());
    if (enabledMix.getTargetValue() == 0.0f)
        resetPending = true;
    clearBands();
}

// Settles the bands at their targets but leaves the overall switch alone, so process can still
// fade the cleared bands in.
void ZorelEq::clearBands() noexcept
{
    for (auto& band : bands)
    {
        for (auto& set : band.sets)
            set.clearState();
        band.frequencySmoother.setCurrentAndTargetValue (band.frequencySmoother.getTargetValue());
        band.qSmoother.setCurrentAndTargetValue (band.qSmoother.getTargetValue());
        band.gainSmoother.setCurrentAndTargetValue (band.gainSmoother.getTargetValue());
        band.enabledMix.setCurrentAndTargetValue (band.enabledMix.getTargetValue());
        band.typeFade.setCurrentAndTargetValue (1.0f);
        band.activeSet = 0;
        band.recomputeCountdown = 0;
        band.currentShelf = band.requestedShelf;
        band.nextShelf = band.requestedShelf;
        // Forces a design on the next sample; the stored gain and Q can stay, as one mismatch is
        // enough.
        band.lastFrequency = -1.0f;
    }
}
} // namespace zorel::dsp
