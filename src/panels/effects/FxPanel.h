#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/PanelFrame.h"

namespace zorel
{
class ModulationModel;
class ModulationSelection;

// The effects rack: orders, enables and bypasses the five effects.
class FxPanel : public PanelFrame
{
public:
    FxPanel (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model, ModulationSelection& selection);
    ~FxPanel() override;
};
} // namespace zorel
