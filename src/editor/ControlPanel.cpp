/*
 * Builds and stacks the three panels and gathers their layer-selection requests in one handler.
 * The workbench is wired up in the constructor, the Mod Engine once setSelectionRequestCallback()
 * has run; both go through forwardSelectionRequest().
 */
#include "editor/ControlPanel.h"

#include "processor/PluginProcessor.h"

namespace zorel
{
ControlPanel::ControlPanel (juce::AudioProcessorValueTreeState& parameters, ZorelAudioProcessor& owner,
                            ModulationSelection& selection, MaterialWorkbenchPanel::Callbacks callbacks)
    : PanelFrame ("ControlPanel"),
      processor (owner),
      fx (parameters, owner.getModulationModel(), selection),
      workbench (parameters, owner, owner.getModulationModel(), selection, std::move (callbacks)),
      modEngine (parameters, owner.getModulationModel(), selection)
{
    workbench.onLayerSelected = [this] (int layer) { forwardSelectionRequest (layer); };
    addAndMakeVisible (workbench);
    addAndMakeVisible (modEngine);
    addAndMakeVisible (fx);
}

ControlPanel::~ControlPanel()
{
    // The panels may still hold requests that reach the handler; it goes first.
    onSelectionRequest = nullptr;
}

void ControlPanel::forwardSelectionRequest (int layer) const
{
    if (onSelectionRequest != nullptr)
        onSelectionRequest (layer);
}

void ControlPanel::setSelectionRequestCallback (std::function<void (int)> callback)
{
    onSelectionRequest = std::move (callback);
    // The callback looks up the handler at call time, so a handler replaced later takes effect
    // without rewiring.
    modEngine.onSelectionRequest = [this] (LayerId layer) { forwardSelectionRequest (static_cast<int> (layer)); };
}

void ControlPanel::resized()
{
    // The workbench takes its height first, then the effects, and the Mod Engine gets the rest,
    // which may be nothing. A height of 600 leaves 596, less 202, 10, 182 and 6: 196 for the Mod
    // Engine.
    auto area = juce::Rectangle<int> (6, 0, juce::jmax (getWidth() - 12, 0), juce::jmax (getHeight() - 4, 0));
    workbench.setBounds (area.removeFromTop (juce::jmin (202, area.getHeight())));
    area.removeFromTop (juce::jmin (10, area.getHeight()));
    fx.setBounds (area.removeFromBottom (juce::jmin (182, area.getHeight())));
    area.removeFromBottom (juce::jmin (6, area.getHeight()));
    modEngine.setBounds (area);
}
} // namespace zorel
