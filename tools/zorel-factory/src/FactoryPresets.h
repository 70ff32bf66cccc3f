#pragma once

#include <juce_core/juce_core.h>

namespace zorel_factory
{
// The factory presets as ".zrpreset" documents: name (the file name without its
// extension) and the XML of the preset file. Materials are referred to by their
// library keys below "Factory/Materials".
struct FactoryPreset
{
    juce::String name;
    std::unique_ptr<juce::XmlElement> document;
};

std::vector<FactoryPreset> makeFactoryPresets();
} // namespace zorel_factory
