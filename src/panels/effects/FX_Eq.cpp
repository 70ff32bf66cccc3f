#include "panels/effects/FX_Eq.h"

namespace zorel
{
FX_Eq::FX_Eq (juce::AudioProcessorValueTreeState& parameters, ModulationModel*, ModulationSelection*)
{
    setName ("FX EQ");
    enableToggle.setName ("EQ enable");
    enableToggle.setTooltip ("Enable the three-band EQ at its position in the FX chain.");
    addAndMakeVisible (enableToggle);
    enableToggle.addListener (this);
    enableAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, "fx_eq_enabled", enableToggle);
    updateControlLook();
}

FX_Eq::~FX_Eq()
{
    enableToggle.removeListener (this);
}

void FX_Eq::paint (juce::Graphics& g)
{
    updateControlLook();
    effectpanel::paintBody (g, effectpanel::fullBand (getWidth()));
}

void FX_Eq::resized()
{
    enableToggle.setBounds (effectpanel::toggleBounds (effectpanel::fullBand (getWidth())));
}

void FX_Eq::buttonStateChanged (juce::Button*)
{
    updateControlLook();
    repaint();
}

// The band controls come with the EQ's own editor; until then only the toggle shows.
void FX_Eq::updateControlLook() {}
} // namespace zorel
