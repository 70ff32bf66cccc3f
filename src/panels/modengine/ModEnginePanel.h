#pragma once

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ZorelEngineKeyState.h"
#include "panels/PanelFrame.h"
#include "processor/modulation/ModulationIds.h"

namespace zorel
{
class ModulationModel;
class ModulationSelection;

// The modulation editor: source tabs, assignment rows and the modulator views.
class ModEnginePanel : public PanelFrame
{
public:
    ModEnginePanel (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model, ModulationSelection& selection);
    ~ModEnginePanel() override;

    // 0: the selected source's targets; 1: the focused target's sources.
    void setAssignmentView (int view);
    int assignmentView() const noexcept { return shownView; }

    std::function<void (LayerId)> onLayerSelectionRequest;
    // The held keys as the key and velocity view draws them.
    engine::keyStateRecord keyState {};

private:
    int shownView = 0;
};
} // namespace zorel
