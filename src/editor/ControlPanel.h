#pragma once

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/GrainDisplayTable.h"
#include "panels/PanelFrame.h"
#include "panels/effects/FxPanel.h"
#include "panels/modengine/ModEnginePanel.h"
#include "panels/workbench/MaterialWorkbenchPanel.h"

namespace zorel
{
class ZorelAudioProcessor;
class ModulationSelection;

// The left part of the window: the material workbench over the Mod Engine over
// the effects rack.
class ControlPanel : public PanelFrame
{
public:
    ControlPanel (juce::AudioProcessorValueTreeState& parameters, ZorelAudioProcessor& processor,
                  ModulationSelection& selection, MaterialWorkbenchPanel::Callbacks callbacks);
    ~ControlPanel() override;

    void resized() override;

    // Layer-selection requests of the workbench and of the Mod Engine go here;
    // they are dropped while it is empty.
    void setSelectionRequestCallback (std::function<void (int)> callback);

    FxPanel& fxPanel() noexcept { return fx; }
    MaterialWorkbenchPanel& workbenchPanel() noexcept { return workbench; }
    ModEnginePanel& modEnginePanel() noexcept { return modEngine; }
    ZorelAudioProcessor& owningProcessor() noexcept { return processor; }

private:
    void forwardSelectionRequest (int layer) const;

    ZorelAudioProcessor& processor;

public:
    GrainDisplayTable grainDisplayTable;

private:
    FxPanel fx;
    MaterialWorkbenchPanel workbench;
    ModEnginePanel modEngine;

public:
    std::function<void (int)> onSelectionRequest;
    int workbenchLayer = 0;
};
} // namespace zorel
