/*
 * Turns live parameters and marker states into ValueTree elements, and a tree into XML text. Each
 * function returns a new result, and properties are set without an undo manager, so building a
 * snapshot leaves no undo steps.
 */
#include "processor/presets/PresetState.h"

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
        // The raw value is already in the parameter's plain units. The fallback serves a ranged
        // parameter that the state tree does not know, whose normalised 0 to 1 value has to be
        // converted first.
        const auto* raw = tree.getRawParameterValue (ranged->getParameterID());
        const float value = raw != nullptr ? raw->load() : ranged->convertFrom0to1 (ranged->getValue());
        snapshot.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->getParameterID() },
                                                          { "value", static_cast<double> (value) } }),
                              nullptr);
    }
    return snapshot;
}

juce::ValueTree writeMarkers (const domain::MaterialMarkerState& state)
{
    juce::ValueTree markers ("markers");
    markers.setProperty ("version", 1, nullptr)
        .setProperty ("threshold", static_cast<double> (state.threshold), nullptr)
        .setProperty ("minimumLengthMs", static_cast<double> (state.minimumLengthMs), nullptr)
        .setProperty ("enabled", state.enabled, nullptr)
        .setProperty ("fragmentLocked", state.fragmentLocked, nullptr);
    // Points and suppressed positions are children of the same element and differ only by type,
    // which is how readMarkers tells them apart.
    for (const auto& marker : state.markers)
        markers.appendChild (juce::ValueTree ("point", { { "position", marker.position },
                                                         { "automatic", marker.automatic } }),
                             nullptr);
    for (const auto position : state.suppressed)
        markers.appendChild (juce::ValueTree ("suppressed", { { "position", position } }), nullptr);
    return markers;
}

bool isDefaultMarkerState (const domain::MaterialMarkerState& state)
{
    // These literals must agree with the defaults of MaterialMarkerState, because readMarkers
    // gives those defaults when the element is absent. A state with a minimum length of 30 ms, for
    // example, is not default and has to be stored.
    return state.markers.empty() && state.suppressed.empty() && state.threshold == 1.0f
           && state.minimumLengthMs == 25.0f && state.enabled && ! state.fragmentLocked;
}

juce::String presetStateText (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return {};
    const auto xml = tree.createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}
} // namespace zorel
