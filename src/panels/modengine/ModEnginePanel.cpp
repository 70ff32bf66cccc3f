#include "panels/modengine/ModEnginePanel.h"

namespace zorel
{
ModEnginePanel::ModEnginePanel (juce::AudioProcessorValueTreeState&, ModulationModel&, ModulationSelection&)
    : PanelFrame ("ModEnginePanel")
{
}

ModEnginePanel::~ModEnginePanel() = default;

void ModEnginePanel::setAssignmentView (int view)
{
    shownView = view == 1 ? 1 : 0;
}
} // namespace zorel
