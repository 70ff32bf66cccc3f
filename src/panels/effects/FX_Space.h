/*
 * Declares a reverb panel that owns its controls together with the objects linking them to
 * parameters and modulation. The order of the members matters: the links are declared after the
 * controls, so C++ destroys them first.
 */
#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/effects/EffectPanelLook.h"
#include "ui/ZorelEffectGlyphToggleButton.h"
#include "ui/ZorelModulationKnob.h"

namespace zorel
{
// Forward declarations are enough, as the header uses these types only by reference.
class ModulationModel;
class ModulationSelection;

// The space reverb's panel: a large Size knob over Color, Duck and Mix.
class FX_Space : public juce::Component, public juce::Button::Listener
{
public:
    FX_Space (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model, ModulationSelection& selection);
    ~FX_Space() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonStateChanged (juce::Button*) override;
    // JUCE requires this override; the attachment already handles the click.
    void buttonClicked (juce::Button*) override {}

    void updateControlLook();

    // Equals the width the rack prefers for this panel, so at full size the body fills its slot.
    static constexpr int maximumWidth = 92;

    ZorelEffectGlyphToggleButton enableToggle { zorelui::EffectGlyphKind::space };
    ZorelModulationKnob sizeKnob { "Size", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob colorKnob { "Color", ZorelModulationKnob::ValueMode::Centred };
    ZorelModulationKnob mixKnob { "Mix", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob duckKnob { "Duck", ZorelModulationKnob::ValueMode::Linear };

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;
    std::unique_ptr<SliderAttachment> sizeAttachment, colorAttachment, mixAttachment, duckAttachment;

public:
    // Public because the rack walks this list in FxPanel::forEachBinding.
    effectpanel::Bindings bindings;
};
} // namespace zorel
