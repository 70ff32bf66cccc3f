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

    // An edit of one slot's markers, threshold or minimum length that keeps its
    // material. Consecutive ones of the same slot within a step merge into one
    // (the first state before, the last after), and they are charged for their
    // marker data only: the audio stays in the slot whatever the history keeps.
    static MaterialUndoAction* markerEdit (ZorelAudioProcessor& owner, MaterialEditState before,
                                           MaterialEditState after);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return sizeInUnits; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override;

    // The audio both states keep alive, each material counted once.
    static std::uint64_t retainedSize (const MaterialEditState& before, const MaterialEditState& after);
    static std::uint64_t retainedSize (const MaterialEditState& state) { return retainedSize (state, {}); }

private:
    MaterialUndoAction (ZorelAudioProcessor& owner, MaterialEditState before, MaterialEditState after,
                        bool markersOnly);
    int computeSize() const;
    int markerSlot() const;

    ZorelAudioProcessor& processor;
    MaterialEditState before;
    MaterialEditState after;
    bool markersOnly = false;
    bool firstPerform = true;
    // Fixed when made: the history subtracts what it once added.
    int sizeInUnits = 0;
};
} // namespace zorel
