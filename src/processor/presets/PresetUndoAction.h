#pragma once

#include <cstdint>

#include "processor/PluginProcessor.h"

namespace zorel
{
// Everything a preset load replaces. The modulation document is the model's
// own tree object, never a copy: undo steps recorded around the load refer to
// its nodes, and they must find those nodes live again once it is put back.
struct ZorelAudioProcessor::PresetHistoryState
{
    juce::ValueTree parameterTree;
    juce::ValueTree modulation;
    std::array<MaterialSlotState, numSlots> slots;
    juce::File presetFile;
    juce::String cleanFingerprint;
    juce::String name;
    juce::String loadWarnings;
    juce::String recoveryNote;
};

// A whole preset load as one undo step.
class ZorelAudioProcessor::PresetUndoAction final : public juce::UndoableAction
{
public:
    PresetUndoAction (ZorelAudioProcessor& owner, PresetHistoryState before, PresetHistoryState after);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return sizeInUnits; }

    static std::uint64_t retainedSize (const PresetHistoryState& state);

private:
    ZorelAudioProcessor& processor;
    PresetHistoryState before;
    PresetHistoryState after;
    int sizeInUnits = 0;
    bool firstPerform = true;
};
} // namespace zorel
