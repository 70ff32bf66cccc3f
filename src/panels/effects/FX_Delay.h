#pragma once

#include <array>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/effects/EffectPanelLook.h"
#include "ui/ZorelActivityLedButton.h"
#include "ui/ZorelEffectGlyphToggleButton.h"
#include "ui/ZorelModulationKnob.h"
#include "ui/ZorelValueDisplayKnob.h"

namespace zorel
{
class ModulationModel;
class ModulationSelection;

// The stereo delay's panel. Its two time knobs edit note divisions while Sync
// is on and milliseconds while it is off, so they are attached (and bound to
// modulation) anew whenever Sync changes. A drag of either time is one undo step
// "Adjust Delay Time"; with Link on it also holds the host's gesture open on the
// other side's time, which the processor keeps equal.
class FX_Delay : public juce::Component, public juce::Button::Listener
{
public:
    // Without a model or a selection the knobs are not bound to modulation.
    FX_Delay (juce::AudioProcessorValueTreeState& parameters, ModulationModel* model, ModulationSelection* selection);
    ~FX_Delay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonStateChanged (juce::Button*) override;
    void buttonClicked (juce::Button*) override {}

    void updateControlLook();
    // Re-attaches the time knobs when the Sync state differs from the one they show.
    void updateTimeMode();
    void updateTimeValues();
    void showTimeMenu (bool left);
    void beginTimeGesture (bool left);

    bool showsSyncedTimes() const noexcept { return shownSyncState; }
    // The read-out text of a time value: a division name with Sync on, milliseconds without.
    static juce::String timeText (double value, bool sync, const juce::StringArray& divisions);

    static constexpr int maximumWidth = 100;
    static constexpr std::array<int, 12> msPresets { 5, 10, 15, 20, 30, 50, 100, 250, 500, 1000, 2500, 5000 };

private:
    void endTimeGesture();

    juce::AudioProcessorValueTreeState& parameters;
    ModulationModel* model;
    ModulationSelection* selection;
    bool shownSyncState = false;
    bool timeModeKnown = false;
    juce::StringArray syncChoices;
    juce::RangedAudioParameter* timeGestureParameter = nullptr;
    // The time knob being dragged: 0 left, 1 right, -1 none.
    int draggedTimeSide = -1;

public:
    ZorelEffectGlyphToggleButton enableToggle { zorelui::EffectGlyphKind::delay };
    ZorelModulationKnob leftTimeKnob { "Delay L", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob rightTimeKnob { "Delay R", ZorelModulationKnob::ValueMode::Linear };
    ZorelValueDisplayKnob leftReadout { "Delay L value" };
    ZorelValueDisplayKnob rightReadout { "Delay R value" };
    ZorelActivityLedButton linkLed { "Link" };
    ZorelActivityLedButton syncLed { "Sync" };
    ZorelActivityLedButton pingPongLed { "Ping" };
    ZorelModulationKnob feedbackKnob { "FB", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob toneKnob { "Tone", ZorelModulationKnob::ValueMode::Centred };
    ZorelModulationKnob mixKnob { "Mix", ZorelModulationKnob::ValueMode::Linear };

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    std::unique_ptr<ButtonAttachment> enableAttachment;
    std::unique_ptr<SliderAttachment> leftTimeAttachment, rightTimeAttachment;
    std::unique_ptr<ButtonAttachment> linkAttachment, syncAttachment, pingPongAttachment;
    std::unique_ptr<SliderAttachment> feedbackAttachment, toneAttachment, mixAttachment;

public:
    effectpanel::Bindings bindings;
    std::array<std::unique_ptr<ModulationTargetBinding>, 2> timeBindings;
};
} // namespace zorel
