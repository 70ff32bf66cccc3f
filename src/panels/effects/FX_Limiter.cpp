#include "panels/effects/FX_Limiter.h"

namespace zorel
{
FX_Limiter::FX_Limiter (juce::AudioProcessorValueTreeState& parameters, ModulationModel*, ModulationSelection*)
{
    setName ("FX compressor");
    enableToggle.setName ("Compressor enable");
    enableToggle.setTooltip ("Enable the FX compressor. Final output protection is controlled separately at the output meter.");
    addAndMakeVisible (enableToggle);
    enableToggle.addListener (this);
    enableAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, "fx_limiter_enabled", enableToggle);
    updateControlLook();
}

FX_Limiter::~FX_Limiter()
{
    enableToggle.removeListener (this);
}

void FX_Limiter::paint (juce::Graphics& g)
{
    updateControlLook();
    effectpanel::paintBody (g, effectpanel::fullBand (getWidth()));
}

void FX_Limiter::resized()
{
    enableToggle.setBounds (effectpanel::toggleBounds (effectpanel::fullBand (getWidth())));
}

void FX_Limiter::buttonStateChanged (juce::Button*)
{
    updateControlLook();
    repaint();
}

// The ratio, timing and meter controls come with the compressor's own editor; until then only the toggle shows.
void FX_Limiter::updateControlLook() {}
} // namespace zorel
