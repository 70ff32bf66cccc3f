#pragma once

#include <atomic>
#include <span>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "domain/ExtraFxTargets.h"
#include "dsp/DelayLine.h"

namespace zorel::dsp
{
// Effect slot 2: a stereo delay with one line per side. Times follow the host tempo
// (21 note values) or are free (5 to 5000 ms); the feedback runs through a tone
// filter and a soft saturator, and times glide so a change bends the repeats'
// pitch instead of clicking. Switched off, it lets go of what its lines hold: an
// old echo must not come back over whatever plays when it is switched on again.
//
// prepare() allocates; everything else is for the audio thread and allocates nothing.
class ZorelDelay
{
public:
    static constexpr int numNoteValues = 21;
    static constexpr float maxFeedback = 0.92f;
    // Index 7 (two bars dotted) at 20 BPM needs 36 s.
    static constexpr double lineSeconds = 36.1;

    // Quarter-note beats of note-value index 0..20 (clamped): straight, dotted, triplet.
    static double noteValueBeats (int index) noexcept;

    void prepare (double sampleRate);
    // Silences the lines and the tone filter without resizing anything.
    void reset() noexcept;

    // Once per chunk. effectValues are the chunk's values of modulation targets
    // 72..113 in the order of domain::extraFxTargets, in target units; sync is the raw
    // "fx_delay_sync" switch (no modulation target), tempo the block's BPM.
    void setParameters (std::span<const float, domain::kNumExtraFxTargets> effectValues,
                        bool sync,
                        double tempoBpm) noexcept;

    // Ends the delay-time glide at its target, for lines that hold only silence.
    void settle() noexcept
    {
        currentDelay[0] = targetDelay[0];
        currentDelay[1] = targetDelay[1];
    }

    // In place; a mono block feeds both lines from its one channel. While it is
    // being switched on or off, inputGains (one per sample) ramp what the lines
    // take in, so the first repeat starts as smoothly as the switch; empty means 1.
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
    bool isClearing() const noexcept { return left.isClearing() || right.isClearing(); }
    void clearFor (int numSamples) noexcept;

    // On, with a mix too small to be heard: the input passes untouched and the
    // lines keep what they hold for when the mix rises again.
    bool isMixedOut() const noexcept { return enabled && ! (mix > bypassMix); }

    // How long the repeats last; safe to read from any thread.
    double getTailSeconds() const noexcept { return tailSeconds.load (std::memory_order_relaxed); }

private:
    // A mix at or below this bypasses the delay.
    static constexpr float bypassMix = 0.0001f;
    bool isActive() const noexcept { return enabled && mix > bypassMix; }
    void forget() noexcept;
    void updateTailEstimate() noexcept;
    template <bool mayBeForgotten>
    void render (const juce::dsp::AudioBlock<float>& block, std::span<const float> inputGains) noexcept;
    template <bool mayBeForgotten>
    static float read (const DelayLine& line, double delaySamples) noexcept;

    std::atomic<double> tailSeconds { 0.0 };
    double sampleRate = 44100.0;
    bool enabled = false;
    int leftIndex = 3;
    int rightIndex = 3;
    bool pingPong = false;
    float feedback = 0.35f;
    float tone = 0.0f;
    float mix = 0.22f;
    double tempo = 120.0;
    double currentDelay[2] { 22050.0, 22050.0 };
    double targetDelay[2] { 22050.0, 22050.0 };
    float lowPassCoefficient = 1.0f;
    float highPassCoefficient = 0.0f;
    DelayLine left;
    DelayLine right;
    float lowPass[2] {};
    float highPass[2] {};
    float lowPassPrevious[2] {};

    friend struct ZorelDelayProbe;
};
} // namespace zorel::dsp
