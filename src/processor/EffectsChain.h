#pragma once

#include <array>
#include <atomic>
#include <span>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "domain/ExtraFxTargets.h"
#include "dsp/OutputStereo.h"
#include "dsp/ZorelCompressor.h"
#include "dsp/ZorelDelay.h"
#include "dsp/ZorelEq.h"
#include "dsp/ZorelFilter.h"
#include "dsp/ZorelSpaceReverb.h"
#include "params/EffectOrder.h"
#include "processor/ParameterPointerCache.h"

namespace zorel
{
namespace engine { class ZorelEngine; }

// Index of an effect target's parameter; a name that is no effect target does
// not compile where a constant is needed.
consteval int effectIndex (std::string_view parameterId)
{
    const int index = domain::extraFxIndex (parameterId);
    if (index < 0)
        throw "not an effect target";
    return index;
}

// The five effects in the user's order with the fade that hides an order change,
// followed by the engine's per-sample width and pan. Driven by the audio callback
// one range (between MIDI events) at a time; allocates only in prepare.
class EffectsChain
{
public:
    using Frame = std::array<float, 45>;
    using Meters = std::array<std::atomic<float>, 6>;

    dsp::ZorelFilter filter;
    dsp::ZorelEq eq;
    dsp::ZorelDelay delay;
    dsp::ZorelSpaceReverb space;
    dsp::ZorelCompressor compressor;

    using Fade = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    params::EffectOrder effectOrder { 0, 1, 2, 3, 4 };
    Fade orderFade { 1.0f };
    int orderFadeLength = 1;
    int orderFadeCountdown = 0;

    // When the effects before the delay differ between the running order and the
    // one asked for, the delay's input fades out and in with the order too: its
    // lines must not record the swap's edge and replay it one delay time later.
    // The swap waits for it as well.
    Fade delayOrderFade { 1.0f };
    int delayOrderFadeCountdown = 0;
    std::vector<float> delayOrderGains; // one chunk of it, times the delay's enable fade where both run

    // Filter, delay and space switched on or off: the processed and the bypassed
    // signal crossfade over the same 5 ms, so neither the switch nor a ringing tail
    // steps. 1 is fully processed. The delay and the space take their input in (or
    // out) over the same ramp, so their first repeat does not step either.
    std::array<Fade, 3> enableFades;
    juce::AudioBuffer<float> bypassedCopy;
    std::vector<float> fadeGains; // one chunk of an enable fade

    // An effect whose input has stayed silent for longer than its tail, and whose
    // output is silent, rests: it is passed by, costing next to nothing, until its
    // input sounds again. The delay and the space let go of their lines as they
    // come to rest (nothing in them is heard at the settings they rest with, but a
    // longer time, size or mix met on waking would read what is older), and go on
    // zeroing them while they rest; mixed out, they keep their lines for when the
    // mix rises, and so do not rest.
    struct Rest
    {
        double quietSamples = 0.0; // of silent input
        bool resting = true;       // a prepared or reset effect holds nothing
        bool fresh = true;         // not run since prepared or reset
    };
    std::array<Rest, 5> rests {};
    double sampleRate = 44100.0;
    std::array<dsp::ZorelEq::Settings, 3> eqBandsNow {};
    bool eqEnabledNow = false;

    std::vector<Frame> effectModulationFrames;
    std::vector<dsp::OutputStereo> stereoFrames;
    std::array<float, domain::kNumExtraFxTargets> effectBaseValues {};
    std::array<float, domain::kNumExtraFxTargets> effectValues {};

    // What one block hands to every range it renders.
    struct Block
    {
        engine::ZorelEngine& engine;
        juce::AudioBuffer<float>& buffer;
        params::EffectOrder& requestedOrder;
        const ParameterPointerCache& parameters;
        Meters& meters;
        double tempo = 120.0;
        bool effectTargetsModulated = false;
        bool metersEnabled = false;
    };

    void prepare (double sampleRate, int maximumBlockSize, const ParameterPointerCache& p,
                  const std::array<float, 3>& eqFrequencies);
    void reset (const ParameterPointerCache& p, const std::array<float, 3>& eqFrequencies);

    // Block head: the order the parameter asks for, faded in when it differs.
    void requestOrder (const params::EffectOrder& requested) noexcept;

    // Renders samples [start, start + length) of the block's buffer in place.
    void renderRange (Block& block, int start, int length) noexcept;

    // True while the effect of that slot (0 filter, 1 EQ, 2 delay, 3 space, 4 compressor) rests.
    bool isResting (int slot) const noexcept { return rests[(size_t) slot].resting; }

    std::array<dsp::ZorelEq::Settings, 3> eqSettingsFrom (const std::array<float, 3>& frequencies,
                                                          const ParameterPointerCache& p) const noexcept;

private:
    void setFadeTargets (const params::EffectOrder& requested) noexcept;
    void evaluateEffectValues (const Frame& first) noexcept;
    void applySettings (const Block& block) noexcept;
    void runEffects (const Block& block, juce::dsp::AudioBlock<float> view, int length, bool delayInputFades) noexcept;
    void runOrRest (const Block& block, int slot, bool enabled, juce::dsp::AudioBlock<float> view, int length,
                    std::span<const float> inputGains = {}) noexcept;
    void runEffect (const Block& block, int slot, bool enabled, juce::dsp::AudioBlock<float> view, int length, bool waking,
                    std::span<const float> inputGains) noexcept;
    // The delay's or the space's settings, switched on or off as given.
    void setLineSettings (const Block& block, int slot, bool enabled) noexcept;
    // A switch's fade has ended at 0: the effect is off from here.
    void applyOffState (const Block& block, int slot) noexcept;
    // The delay and the space only; the others hold no lines.
    bool keepsLines (int slot) const noexcept;
    void letGo (int slot) noexcept;
    void clearFor (int slot, int length) noexcept;
    dsp::ZorelFilter::Controls filterControls (const Block& block, bool enabled) const noexcept;
    // Samples of silent input after which the effect in `slot` holds nothing audible.
    double restAfter (int slot) const noexcept;
    void resetEnableFades (const ParameterPointerCache& p) noexcept;
    void applyStereo (juce::AudioBuffer<float>& buffer, int start, int length) const noexcept;
    void applyOrderFade (juce::AudioBuffer<float>& buffer, int start, int length) noexcept;
    // While the editor listens: the filter's three targets, and the 42 effect targets.
    void recordFilterValues (const Block& block, const dsp::ZorelFilter::Controls& controls) noexcept;
    void recordEffectValues (const Block& block) noexcept;
    void resetOrderFrom (const ParameterPointerCache& p) noexcept;
};
} // namespace zorel
