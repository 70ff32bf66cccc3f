#pragma once

#include <array>
#include <span>

#include <juce_dsp/juce_dsp.h>

#include "dsp/ZorelFilterLadder.h"

namespace zorel::dsp
{
// Effect slot 0: a resonant high-, band- or low-pass with two models. "Clean" is
// one or two state-variable stages (12 or 24 dB per octave), "Dirty" the ladder
// with drive saturation; a model change crossfades over 20 ms. Cutoff, resonance
// and drive glide over 5 ms and follow their modulation per run of equal frames.
class ZorelFilter
{
public:
    // One sample of effect modulation: offsets of cutoff, resonance and drive,
    // then those of the 42 effect targets.
    using ModulationFrame = std::array<float, 45>;

    // Unmodulated settings of one chunk, as the chain reads them.
    struct Controls
    {
        bool enabled = false;
        int model = 0; // 0 Clean, 1 Dirty
        int mode = 2;  // 0 high-pass, 1 band-pass, 2 low-pass
        bool steep = true;
        float cutoff = 18000.0f; // Hz
        float resonance = 0.1f;  // 0..1
        float drive = 1.0f;      // 1..8
    };

    ZorelFilter();

    // Allocates the scratch and the stages' state; model is the raw "fx_filter_model".
    void prepare (double sampleRate, int maximumBlockSize, int model);

    // Clears all filter state and snaps every glide to its target; the settings
    // given before the filter next sounds are taken at once too.
    void reset() noexcept;

    // Cutoff, resonance and drive are already modulated. While the filter keeps
    // running, a new mode or slope fades the output out and back in over 5 ms
    // each, so the change cannot click; a disabled filter takes it at once.
    void setParameters (bool enabled, int model, int mode, bool steep,
                        float cutoff, float resonance, float drive) noexcept;

    // Filters the first two channels of the block in place; frames[i] belongs to
    // sample i (missing frames count as no modulation). A disabled filter leaves
    // the audio untouched and does not advance its glides.
    void process (const juce::dsp::AudioBlock<float>& block, const Controls& controls,
                  std::span<const ModulationFrame> frames) noexcept;

private:
    void clearState() noexcept;
    void applyShape (int newMode, bool newSteep) noexcept;
    void setLadderMode() noexcept;
    void startSwitchFade (float target) noexcept;
    void renderPiece (const juce::dsp::AudioBlock<float>& block, int start, int length) noexcept;
    void renderClean (const juce::dsp::AudioBlock<float>& block, int start, int length, int channels) noexcept;
    void renderDirty (const juce::dsp::AudioBlock<float>& block, int start, int length, int channels) noexcept;
    void mixModels (const juce::dsp::AudioBlock<float>& block, int start, int length, int channels) noexcept;
    void applySwitchGain (const juce::dsp::AudioBlock<float>& block, int start, int length, int channels) noexcept;
    void advanceSwitchFade (int length) noexcept;
    bool ladderAudible() const noexcept;
    bool cleanAudible() const noexcept;

    ZorelFilterLadder ladder;
    juce::dsp::StateVariableTPTFilter<float> stage1, stage2;
    juce::AudioBuffer<float> scratch;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> cutoffSmoother { 18000.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> qSmoother { 0.70710677f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveSmoother { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> modelMix { 0.0f };
    double sampleRate = 44100.0;
    float lastCutoff = -1.0f;
    float lastQ = -1.0f;
    int mode = 2;
    int ladderModel = 0;
    bool steep = true;

    // Mode and slope changes while running: gain on the output, the shape waiting
    // for the fade-out to end, and samples left in the current fade.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> switchGain { 1.0f };
    int switchRampLength = 0;
    int switchCountdown = 0;
    int pendingMode = 2;
    bool pendingSteep = true;
    bool running = false;

    float lastDrive = -1.0f;
    int ladderModeIndex = 0; // the framework's LPF12, the ladder's mode when constructed
    bool ladderFresh = true; // cleared and not run since: takes new settings without its glide
    bool glidesFresh = true; // prepared or reset and not run since: cutoff, Q and drive start at their targets
};
} // namespace zorel::dsp
