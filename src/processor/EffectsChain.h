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

    params::EffectOrder effectOrder { 0, 1, 2, 3, 4 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> orderFade { 1.0f };
    int orderFadeLength = 1;
    int orderFadeCountdown = 0;

    // Filter, delay and space switched on or off: the processed and the bypassed
    // signal crossfade over the same 5 ms, so neither the switch nor a ringing tail
    // steps. 1 is fully processed. The delay and the space take their input in (or
    // out) over the same ramp, so their first repeat does not step either.
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, 3> enableFades;
    juce::AudioBuffer<float> bypassedCopy;
    std::vector<float> fadeGains; // one chunk of an enable fade

    // An effect whose input has stayed silent for longer than its tail, and whose
    // output is silent, rests: it is passed by, costing nothing, until its input
    // sounds again. One still clearing lines it let go of keeps running.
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
    void setFadeTarget (float target) noexcept;
    void evaluateEffectValues (const Frame& first) noexcept;
    void applySettings (const Block& block) noexcept;
    void runEffects (const Block& block, juce::dsp::AudioBlock<float> view, int length) noexcept;
    void runOrRest (const Block& block, int slot, bool enabled, juce::dsp::AudioBlock<float> view, int length,
                    std::span<const float> inputGains = {}) noexcept;
    void runEffect (const Block& block, int slot, bool enabled, juce::dsp::AudioBlock<float> view, int length, bool waking,
                    std::span<const float> inputGains) noexcept;
    bool isClearing (int slot) const noexcept;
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
