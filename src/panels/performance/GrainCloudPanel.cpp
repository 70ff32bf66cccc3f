#include "panels/performance/GrainCloudPanel.h"

namespace zorel
{
GrainCloudPanel::GrainCloudPanel() : PanelFrame ("GrainCloudPanel")
{
    for (auto* control : std::initializer_list<juce::Component*> { &width, &pan, &macroX, &macroY, &macro1, &macro2 })
        addChildComponent (control);
    addAndMakeVisible (outputMeter);
}

GrainCloudPanel::~GrainCloudPanel() = default;

void GrainCloudPanel::bindMacroNames (ModulationModel&, ModulationSelection&) {}
} // namespace zorel
