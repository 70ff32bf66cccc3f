#include "panels/workbench/MaterialWorkbenchPanel.h"

namespace zorel
{
MaterialWorkbenchPanel::MaterialWorkbenchPanel (juce::AudioProcessorValueTreeState&, const ZorelAudioProcessor&,
                                                ModulationModel&, ModulationSelection&, Callbacks callbacks)
    : PanelFrame ("MaterialWorkbenchPanel"), workbenchCallbacks (std::move (callbacks))
{
    ornament.onModifierClick = [this] (int glyphLayer, juce::ModifierKeys mods)
    {
        if (onModifierClick != nullptr)
            onModifierClick (glyphLayer, mods);
    };
    addAndMakeVisible (ornament);
}

MaterialWorkbenchPanel::~MaterialWorkbenchPanel() = default;

void MaterialWorkbenchPanel::resized()
{
    ornament.setBounds (getLocalBounds().removeFromLeft (40).removeFromTop (40));
}

void MaterialWorkbenchPanel::bindLayer (LayerId newLayer)
{
    layer = newLayer;
    ornament.layer = newLayer;
}

void MaterialWorkbenchPanel::refreshLabel() {}
} // namespace zorel
