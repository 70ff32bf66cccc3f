/*
 * Copies the current parameter values into a value tree that no longer depends on the live
 * parameters.
 */
#include "processor/PresetState.h"

namespace zorel
{
juce::ValueTree parameterSnapshot (juce::AudioProcessorValueTreeState& tree,
                                   const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    juce::ValueTree snapshot ("PARAMETERS");
    for (auto* p : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const auto* raw = tree.getRawParameterValue (ranged->getParameterID());
        // The tree's raw value is already in plain units; a parameter the tree does not know has
        // only its normalised 0 to 1 value, which is converted.
        const float value = raw != nullptr ? raw->load() : ranged->convertFrom0to1 (ranged->getValue());
        // The null undo manager keeps building the snapshot out of the undo history.
        snapshot.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->getParameterID() },
                                                          { "value", static_cast<double> (value) } }),
                              nullptr);
    }
    return snapshot;
}
} // namespace zorel
