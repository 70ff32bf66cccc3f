#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/effects/EffectPanelLook.h"
#include "panels/effects/FX_FilterModeComponent.h"
#include "ui/ZorelActivityLedButton.h"
#include "ui/ZorelEffectGlyphToggleButton.h"
#include "ui/ZorelModulationKnob.h"

namespace zorel
{
class ModulationModel;
class ModulationSelection;

// The ladder filter's panel: Cutoff, Resonance and Drive, the mode and slope
// LEDs, and the Drive switch that selects the Dirty (saturating) model.
class FX_Filter : public juce::Component, public juce::Button::Listener
{
public:
    FX_Filter (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model, ModulationSelection& selection);
    ~FX_Filter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonStateChanged (juce::Button* button) override;
    void buttonClicked (juce::Button*) override {}

    // Fades everything but the toggle while the filter is bypassed; Drive is
    // available only with the Dirty model.
    void updateControlLook();

    static constexpr int maximumWidth = 100;

    ZorelEffectGlyphToggleButton enableToggle { zorelui::EffectGlyphKind::filter };
    ZorelModulationKnob cutoffKnob { "Cutoff", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob resonanceKnob { "Res", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob driveKnob { "Drive", ZorelModulationKnob::ValueMode::Linear };
    FX_FilterModeComponent modeControl;
    ZorelActivityLedButton driveLed { "Drive" };

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    std::unique_ptr<ButtonAttachment> enableAttachment;
    std::unique_ptr<SliderAttachment> cutoffAttachment, resonanceAttachment, driveAttachment;
    std::unique_ptr<ComboBoxAttachment> modeAttachment, slopeAttachment;
    std::unique_ptr<ButtonAttachment> modelAttachment;

public:
    effectpanel::Bindings bindings;
};
} // namespace zorel
