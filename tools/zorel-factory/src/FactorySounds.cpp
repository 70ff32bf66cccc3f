#include "FactorySounds.h"

#include <algorithm>
#include <cmath>

namespace zorel_factory
{
namespace
{
constexpr double twoPi = 6.283185307179586;

juce::AudioBuffer<float> stereo (double seconds)
{
    juce::AudioBuffer<float> b (2, (int) std::lround (seconds * factorySampleRate));
    b.clear();
    return b;
}

// A small deterministic generator: std's distributions differ between libraries.
struct Noise
{
    std::uint32_t state;
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((double) (state >> 8) / 8388608.0 - 1.0);
    }
};

void normalise (juce::AudioBuffer<float>& b, float peak)
{
    const auto magnitude = b.getMagnitude (0, b.getNumSamples());
    if (magnitude > 0.0f)
        b.applyGain (peak / magnitude);
}

// Inharmonic partials with their own decays around C4: bright attack, long glassy tail.
juce::AudioBuffer<float> glassBell()
{
    auto b = stereo (3.0);
    constexpr double root = 261.6256;
    constexpr double ratios[] = { 1.0, 2.76, 5.40, 8.93, 13.34 };
    constexpr double decays[] = { 1.6, 1.1, 0.6, 0.35, 0.2 };
    constexpr double levels[] = { 1.0, 0.55, 0.35, 0.2, 0.12 };
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < b.getNumSamples(); ++k)
        {
            const double t = k / factorySampleRate;
            double v = 0.0;
            for (int p = 0; p < 5; ++p)
                v += levels[p] * std::exp (-t / decays[p]) * std::sin (twoPi * root * ratios[p] * (1.0 + 0.0007 * ch) * t);
            b.setSample (ch, k, (float) (v * std::min (1.0, t / 0.002)));
        }
    normalise (b, 0.8f);
    return b;
}

// Detuned band-limited saws around C3 with a slow swell, looped by the engine.
// The right side is the left a few milliseconds on: detuning the sides apart would
// make them beat apart, so a grain reading one spot would be louder on one side.
juce::AudioBuffer<float> warmPad()
{
    auto b = stereo (4.0);
    constexpr double root = 130.8128;
    constexpr double detune[] = { -0.006, 0.0, 0.0045 };
    constexpr double rightLag = 0.007;
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < b.getNumSamples(); ++k)
        {
            const double t = k / factorySampleRate + (ch == 1 ? rightLag : 0.0);
            double v = 0.0;
            for (int d = 0; d < 3; ++d)
            {
                const double f = root * (1.0 + detune[d]);
                for (int h = 1; h <= 24; ++h)
                    v += std::sin (twoPi * f * h * t + d) / h;
            }
            const double swell = 0.6 + 0.4 * std::sin (twoPi * 0.25 * t);
            b.setSample (ch, k, (float) (v * swell));
        }
    normalise (b, 0.7f);
    return b;
}

// Noise through a slowly sweeping resonant band-pass: an airy, breathing texture.
juce::AudioBuffer<float> breathNoise()
{
    auto b = stereo (4.0);
    for (int ch = 0; ch < 2; ++ch)
    {
        Noise noise { 12345u + (std::uint32_t) ch * 7919u };
        double low = 0.0, band = 0.0;
        for (int k = 0; k < b.getNumSamples(); ++k)
        {
            const double t = k / factorySampleRate;
            const double centre = 600.0 + 500.0 * std::sin (twoPi * 0.2 * t); // the same on both sides, so neither is louder
            const double f = 2.0 * std::sin (juce::MathConstants<double>::pi * centre / factorySampleRate);
            const double input = noise.next();
            low += f * band;
            const double high = input - low - 0.25 * band;
            band += f * high;
            // Breathing, but never silent: a grain may read any part of it.
            const double envelope = 0.7 + 0.3 * std::sin (twoPi * t / 4.0);
            b.setSample (ch, k, (float) (band * envelope));
        }
    }
    normalise (b, 0.7f);
    return b;
}

// A plucked string (delay line with an averaging filter) at A3.
juce::AudioBuffer<float> pluckTone()
{
    auto b = stereo (2.5);
    constexpr double pitch = 220.0;
    const int period = (int) std::lround (factorySampleRate / pitch);
    for (int ch = 0; ch < 2; ++ch)
    {
        Noise noise { 777u + (std::uint32_t) ch };
        std::vector<float> line ((size_t) period);
        for (auto& s : line)
            s = noise.next();
        for (int k = 0; k < b.getNumSamples(); ++k)
        {
            const auto i = (size_t) (k % period);
            const auto next = line[(i + 1) % (size_t) period];
            const float out = line[i];
            line[i] = 0.4985f * (out + next);
            b.setSample (ch, k, out);
        }
    }
    normalise (b, 0.8f);
    return b;
}
// Four struck tones a fifth and a third apart, each in its own quarter of the
// file, so that markers at the quarters cut it into four pitched sections.
juce::AudioBuffer<float> chimeSteps()
{
    auto b = stereo (2.0);
    constexpr double pitches[] = { 392.0, 523.2511, 587.3295, 783.9909 };
    const int quarter = b.getNumSamples() / 4;
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < b.getNumSamples(); ++k)
        {
            const int step = std::min (3, k / quarter);
            const double t = (k - step * quarter) / factorySampleRate;
            const double f = pitches[step];
            const double v = std::sin (twoPi * f * t) + 0.3 * std::exp (-t / 0.15) * std::sin (twoPi * 3.0 * f * t);
            // A slow decay that never reaches silence, and a short fade at both ends
            // of the section so that no section starts or ends on a step.
            const double envelope = (0.35 + 0.65 * std::exp (-t / 0.3)) * std::min ({ 1.0, t / 0.003, (quarter / factorySampleRate - t) / 0.003 });
            b.setSample (ch, k, (float) (v * envelope));
        }
    normalise (b, 0.8f);
    return b;
}
} // namespace

std::vector<FactorySound> makeFactorySounds()
{
    std::vector<FactorySound> sounds;
    sounds.push_back ({ "Glass Bell.wav", glassBell() });
    sounds.push_back ({ "Warm Pad.wav", warmPad() });
    sounds.push_back ({ "Breath Noise.wav", breathNoise() });
    sounds.push_back ({ "Pluck Tone.wav", pluckTone() });
    sounds.push_back ({ "Chime Steps.wav", chimeSteps() });
    return sounds;
}
} // namespace zorel_factory
