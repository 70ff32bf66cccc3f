#include "panels/effects/FxPanel.h"

namespace zorel
{
FxPanel::FxPanel (juce::AudioProcessorValueTreeState&, ModulationModel&, ModulationSelection&) : PanelFrame ("FxPanel") {}

FxPanel::~FxPanel() = default;
} // namespace zorel
