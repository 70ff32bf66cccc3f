#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "domain/TargetDescriptors.h"
#include "params/ParameterCatalog.h"
#include "support/BareProcessor.h"

namespace zorel::test
{
// The catalog's parameters in a tree of their own, without the rest of the
// processor, so the modulation tables can be checked against the real ranges.
class CatalogParameters : private BareProcessor
{
public:
    CatalogParameters() : tree (*this, nullptr, "PARAMETERS", params::createParameterLayoutFromCatalog()) {}

    juce::RangedAudioParameter* find (const juce::String& id) { return tree.getParameter (id); }

private:
    juce::AudioProcessorValueTreeState tree;
};

// The full identifier of a target's parameter, built the way the rest of the
// program builds it: layer targets through the per-layer identifier builders.
inline juce::String fullParameterId (int target)
{
    using domain::LayerParameter;
    const auto& row = domain::targetDescriptors[(size_t) target];
    if (row.layer < 0)
        return juce::String (row.parameterId.data(), row.parameterId.size());

    switch (domain::layerParameterOf (target))
    {
        case LayerParameter::probe: return params::materialProbe (row.layer);
        case LayerParameter::magnify: return params::materialMagnify (row.layer);
        case LayerParameter::tune: return params::materialTune (row.layer);
        case LayerParameter::pan: return params::materialPan (row.layer);
        case LayerParameter::direction: return params::materialDirection (row.layer);
        case LayerParameter::shape: return params::materialShape (row.layer);
        case LayerParameter::fadeIn: return params::materialFadeIn (row.layer);
        case LayerParameter::fadeOut: return params::materialFadeOut (row.layer);
        case LayerParameter::fragment: return params::materialFragment (row.layer);
        case LayerParameter::gain: return params::materialGain (row.layer);
    }
    return {};
}
} // namespace zorel::test
