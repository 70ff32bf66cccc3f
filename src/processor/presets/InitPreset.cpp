/*
 * Builds a preset tree from a processor's ranged parameters at their defaults, without changing
 * the processor.
 */
#include "processor/presets/InitPreset.h"

#include "processor/presets/PresetState.h"

namespace zorel
{
juce::ValueTree initPresetState (const juce::AudioProcessor& processor)
{
    juce::ValueTree tree ("PARAMETERS");
    tree.setProperty ("version", presetStateVersion, nullptr);
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", ranged->getParameterID(), nullptr);
            // Defaults are held as 0 to 1 but stored in the parameter's own units: 0.5 on a linear
            // range of 20 to 220 becomes 120.
            param.setProperty ("value", static_cast<double> (ranged->convertFrom0to1 (ranged->getDefaultValue())),
                               nullptr);
            tree.appendChild (param, nullptr);
        }
    return tree;
}
} // namespace zorel
