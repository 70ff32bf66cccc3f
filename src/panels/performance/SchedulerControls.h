#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ZorelModeSwitch.h"
#include "ui/ZorelModulationKnob.h"
#include "ui/ZorelValueDisplayKnob.h"

namespace zorel
{
// The centre block of the Zoruvezi Engine panel: Density and Character knobs,
// the Scheduler Mode and Timing switches and the two value read-outs. Five
// modes and four timings on screen stand for four parameters, carried by hidden
// controls the editor attaches; the switches write only through those controls,
// and every change of them brings the switches and texts back in step.
// Message thread only.
class SchedulerControls : public juce::Component, public juce::SettableTooltipClient
{
public:
    SchedulerControls();
    ~SchedulerControls() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Brings the switches, enablement and read-outs in step with the carriers.
    void updateValues();
    // The Normal / Dotted / Triplet menu of the Density read-out (Clock with sync only).
    void showQuantizeMenu();

    // The read-out texts. mode: the mode combo's index (-1: none); synced and
    // quantize as the carriers hold them (sync counts only in Clock).
    static juce::String densityText (int mode, bool synced, int quantize, double value);
    static juce::String characterText (double value);

    static constexpr int modeItemSingle = 4;

    ZorelModulationKnob densityKnob { "Density", ZorelModulationKnob::ValueMode::Linear };
    ZorelModulationKnob characterKnob { "Character", ZorelModulationKnob::ValueMode::Linear };
    juce::ComboBox modeCombo;
    juce::ComboBox quantizeCombo;
    juce::ToggleButton syncToggle;
    juce::ToggleButton singleToggle;
    ZorelModeSwitch modeSwitch { "Scheduler Mode", { "CLOCK", "CLOUD", "CHAIN", "WEAVE", "SINGLE" } };
    ZorelModeSwitch timingSwitch { "Scheduler Timing", { "HZ", "NOTE", "TRIP", "DOT" } };
    ZorelValueDisplayKnob densityValue { "Density value" };
    ZorelValueDisplayKnob characterValue { "Character value" };
    // Half the distance between the two knob centres; set by the panel before a layout.
    float knobSpread = 56.0f;
    // Set while the block synchronises its controls: the handlers then do nothing.
    bool updating = false;

private:
    void modeSwitchChanged();
    void timingSwitchChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SchedulerControls)
};
} // namespace zorel
