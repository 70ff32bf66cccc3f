#pragma once

#include <array>
#include <atomic>
#include <span>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "domain/ExtraFxTargets.h"
#include "dsp/DelayLine.h"

namespace zorel::dsp
{
// Effect slot 3: an eight-channel feedback-delay-network reverb. The input is
// spread over eight channels, diffused by four Hadamard-mixed stages and fed into
// a Householder-mixed tank of eight lines, damped by the colour filter and
// soft-saturated. Size sets both the tank delays and the decay time; the wet
// signal can duck under the input level. Switched off, it lets go of what its
// lines hold: an old tail must not come back when it is switched on again.
//
// prepare() allocates; everything else is for the audio thread and allocates nothing.
class ZorelSpaceReverb
{
public:
    static constexpr int numChannels = 8;

    struct DiffusionStep
    {
        std::array<DelayLine, numChannels> lines;
        int delays[numChannels] {};
        float gains[numChannels] {};

        // Delays each channel by its line, then mixes all eight by a normalised
        // Hadamard matrix and applies the channel's sign.
        std::array<float, numChannels> process (const std::array<float, numChannels>& input) noexcept;

        template <bool mayBeForgotten>
        std::array<float, numChannels> run (const std::array<float, numChannels>& input) noexcept;
    };

    void prepare (double sampleRate);
    // Silences every line, the damping and the duck follower; sizes stay as prepared.
    void reset() noexcept;

    // Once per chunk. effectValues are the chunk's values of modulation targets
    // 72..113 in the order of domain::extraFxTargets, in target units.
    void setParameters (std::span<const float, domain::kNumExtraFxTargets> effectValues) noexcept;

    // Ends the feedback, tank-length and duck glides at their targets, for a tank
    // that holds only silence.
    void settle() noexcept;

    // In place; a mono block feeds the spread from its one channel and gets the
    // left output only. While it is being switched on or off, inputGains (one per
    // sample) ramp what the lines take in; empty means 1.
    void process (const juce::dsp::AudioBlock<float>& block, std::span<const float> inputGains = {}) noexcept;

    // From now on the lines read as silence, as if switched off; one switched off
    // has let go already.
    void letGo() noexcept
    {
        if (enabled)
            forget();
    }

    // True while lines let go of still hold old samples in memory (they read as
    // silence); process() zeroes a bounded number of them per sample it is given,
    // switched on or off, and clearFor() as many as process() would.
    bool isClearing() const noexcept;
    void clearFor (int numSamples) noexcept;

    // On, with a mix too small to be heard: the input passes untouched and the
    // lines keep what they hold for when the mix rises again.
    bool isMixedOut() const noexcept { return enabled && ! (mix > bypassMix); }

    void publishTailEstimate() noexcept;
    // How long the tail lasts; safe to read from any thread.
    double getTailSeconds() const noexcept { return tailSeconds.load (std::memory_order_relaxed); }

private:
    // A mix at or below this bypasses the reverb.
    static constexpr float bypassMix = 0.0001f;
    bool isActive() const noexcept { return enabled && mix > bypassMix; }
    void forget() noexcept;
    void setUpDiffusion();
    void updateTankTargets() noexcept;
    template <bool mayBeForgotten>
    float readTank (int line) const noexcept;
    template <bool mayBeForgotten>
    void render (const juce::dsp::AudioBlock<float>& block, std::span<const float> inputGains) noexcept;

    std::atomic<double> tailSeconds { 0.0 };
    double sampleRate = 44100.0;
    bool enabled = false;
    float size = 0.65f;
    float color = 0.0f;
    float mix = 0.25f;
    float feedbackTarget = 0.88f;
    float feedback = 0.88f;
    float smoothing = 0.0f;
    float lowPassCoefficient = 1.0f;
    float highPassCoefficient = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> duckSmoother { 0.0f };
    double duckEnvelope = 0.0;
    double duckAttack = 0.0;
    double duckRelease = 0.0;
    std::array<DiffusionStep, 4> steps;
    std::array<DelayLine, numChannels> tank;
    float tankDelay[numChannels] {};
    float tankTarget[numChannels] {};
    float lowPass[numChannels] {};
    float highPass[numChannels] {};
    float lowPassPrevious[numChannels] {};

    friend struct ZorelSpaceReverbProbe;
};
} // namespace zorel::dsp
