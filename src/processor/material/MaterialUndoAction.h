#pragma once

#include <cstdint>

#include "processor/PluginProcessor.h"

namespace zorel
{
// The memory a prepared material keeps alive: the record, its audio and the
// reserved capacity of its vectors.
std::uint64_t retainedBytes (const PreparedMaterial& material);

// The undo history's unit limit bounds retained audio only if no step claims
// more than an int can count.
constexpr std::uint64_t maximumUndoStepSize = 536870911;

// One edit of some slots as an undo step. Its first perform installs the edit
// as the commit prepared it; every later perform and every undo first makes
// pending loads stale, so a load still in flight cannot overwrite the state
// the history just put back.
class ZorelAudioProcessor::MaterialUndoAction final : public juce::UndoableAction
{
public:
    MaterialUndoAction (ZorelAudioProcessor& owner, MaterialEditState before, MaterialEditState after);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

    static std::uint64_t retainedSize (const MaterialEditState& state);

private:
    ZorelAudioProcessor& processor;
    MaterialEditState before;
    MaterialEditState after;
    bool firstPerform = true;
};
} // namespace zorel
