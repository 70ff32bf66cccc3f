#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/effects/EffectPanelLook.h"
#include "panels/effects/OutputLevelMeter.h"
#include "ui/ZorelActivityLedButton.h"
#include "ui/ZorelEffectGlyphToggleButton.h"
#include "ui/ZorelModulationKnob.h"
#include "ui/ZorelValueDisplayKnob.h"

namespace zorel
{
class ModulationModel;
class ModulationSelection;

// The compressor's panel: Ratio with its read-out, attack and release, the Auto
// (makeup gain) and Peak (detector) LEDs, and a level meter on which the input
// gain and the threshold are edited. The compressor switch is attached twice, to
// the glyph toggle and to the meter's own switch, so either follows the other.
// A bypassed compressor dims its controls but never its meter.
class FX_Limiter : public juce::Component, public juce::Button::Listener
{
public:
    // Both pointers must point to live objects: the knobs are always bound.
    FX_Limiter (juce::AudioProcessorValueTreeState& parameters, ModulationModel* model, ModulationSelection* selection);
    ~FX_Limiter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonStateChanged (juce::Button*) override;
    void buttonClicked (juce::Button*) override {}

    void updateControlLook();
    void updateRatioValue();

    // The read-out text of a ratio: one decimal, then ":1".
    static juce::String ratioText (double ratio);

    ZorelEffectGlyphToggleButton enableToggle { zorelui::EffectGlyphKind::compressor };
    ZorelModulationKnob ratioKnob { "Ratio", ZorelModulationKnob::ValueMode::Linear };
    ZorelValueDisplayKnob ratioReadout { "Ratio value" };
    ZorelModulationKnob attackKnob { "Atk", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob releaseKnob { "Rel", ZorelModulationKnob::ValueMode::Linear };
    OutputLevelMeter levelMeter { OutputLevelMeter::Role::compressor };
    ZorelActivityLedButton autoLed { "Auto" };
    ZorelActivityLedButton peakLed { "Peak" };

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    std::unique_ptr<juce::ParameterAttachment> modeAttachment;
    std::unique_ptr<ButtonAttachment> enableAttachment, autoAttachment, meterEnableAttachment;
    std::unique_ptr<SliderAttachment> thresholdAttachment, ratioAttachment, attackAttachment, releaseAttachment,
        inputAttachment;

public:
    effectpanel::Bindings bindings;
};
} // namespace zorel
