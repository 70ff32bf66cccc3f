#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/effects/EffectPanelLook.h"
#include "ui/ZorelEffectGlyphToggleButton.h"

namespace zorel
{
class ModulationModel;
class ModulationSelection;

// The rack's panel of the three-band EQ: its body and its enable toggle, which the rack
// also uses to drag the effect to another place in the chain.
class FX_Eq : public juce::Component, public juce::Button::Listener
{
public:
    FX_Eq (juce::AudioProcessorValueTreeState& parameters, ModulationModel* model, ModulationSelection* selection);
    ~FX_Eq() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonStateChanged (juce::Button*) override;
    void buttonClicked (juce::Button*) override {}

    void updateControlLook();

    ZorelEffectGlyphToggleButton enableToggle { zorelui::EffectGlyphKind::eq };

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;

public:
    effectpanel::Bindings bindings;
};
} // namespace zorel
