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

void GrainCloudPanel::resized()
{
    // A narrow strip along the right edge, clear of the cloud view and of the
    // plate's corner screw below it.
    outputMeter.setBounds (juce::jmax (getWidth() - 30, 0), 6, juce::jmin (24, getWidth()), juce::jmax (getHeight() - 30, 0));
}

void GrainCloudPanel::bindMacroNames (ModulationModel&, ModulationSelection&) {}
} // namespace zorel
