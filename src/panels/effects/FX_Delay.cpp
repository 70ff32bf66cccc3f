/*
 * Ties the delay's controls to the parameter tree, with the two time knobs switching between a
 * synced and a millisecond pair of parameters. The Sync LED's state drives updateTimeMode(), which
 * ends a running drag, drops the old attachments and bindings and builds those of the other pair.
 * A time drag opens a named undo step and, while linked, a gesture on the opposite side's
 * parameter, which is closed when the drag ends, the mode changes or the panel goes away. The
 * read-outs' context menu sets a knob through that same drag path.
 */
#include "panels/effects/FX_Delay.h"

#include <cmath>
#include <cstdio>

#include "ui/MenuHost.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// Modulation target numbers, left then right. The two modes edit different parameters, so they
// have different targets too.
constexpr int syncedTargets[2] = { 92, 93 };
constexpr int freeTargets[2] = { 111, 112 };

const char* timeParameterId (bool left, bool sync)
{
    if (sync)
        return left ? "fx_delay_time_left" : "fx_delay_time_right";
    return left ? "fx_delay_time_left_ms" : "fx_delay_time_right_ms";
}

juce::String timeTooltip (bool sync)
{
    return sync ? "Delay division. Link adjusts both channels."
                : juce::String (juce::CharPointer_UTF8 (
                    "Delay time in milliseconds (5\xe2\x80\x93" "5000 ms). Link adjusts both channels."));
}

// Halves to even, like the processor's reading of the same values.
int nearestInteger (double value)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (value);
}
} // namespace

FX_Delay::FX_Delay (juce::AudioProcessorValueTreeState& tree, ModulationModel* modulationModel,
                    ModulationSelection* modulationSelection)
    : parameters (tree), model (modulationModel), selection (modulationSelection)
{
    // The left parameter's names serve both sides. They must be in place before updateTimeMode()
    // first writes the read-outs. If the parameter is not a choice, the list stays empty.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter ("fx_delay_time_left")))
        syncChoices = choice->choices;

    for (auto* knob : { &leftTimeKnob, &rightTimeKnob })
    {
        knob->setKnobSize (0);
        knob->setLabelPlacement (2);
        // Also runs when an attachment moves the slider, so host automation reaches the read-outs
        // without a drag.
        knob->primarySlider.onValueChange = [this] { updateTimeValues(); };
        knob->primarySlider.onDragEnd = [this] {
            draggedTimeSide = -1;
            endTimeGesture();
        };
    }
    leftTimeKnob.primarySlider.onDragStart = [this] {
        // Remembered so that updateTimeMode() knows which knob to release if Sync flips during the
        // drag.
        draggedTimeSide = 0;
        beginTimeGesture (true);
    };
    rightTimeKnob.primarySlider.onDragStart = [this] {
        draggedTimeSide = 1;
        beginTimeGesture (false);
    };
    leftReadout.onContextClick = [this] (const juce::MouseEvent&) { showTimeMenu (true); };
    rightReadout.onContextClick = [this] (const juce::MouseEvent&) { showTimeMenu (false); };
    // Starting values; updateTimeMode() replaces them below with the targets of the actual mode.
    effectpanel::setDiscoveryTarget (leftReadout, syncedTargets[0]);
    effectpanel::setDiscoveryTarget (rightReadout, syncedTargets[1]);

    linkLed.setTooltip ("Link delay times. Enabling matches R to L; either knob then changes both.");
    syncLed.setTooltip (juce::String (juce::CharPointer_UTF8 (
        "Sync delay times to host tempo. Turn off for 5\xe2\x80\x93" "5000 ms delays.")));
    pingPongLed.setTooltip ("Alternate delay repeats between left and right.");
    // Set before the Sync attachment is made, because that attachment may flip the LED at once.
    syncLed.onStateChange = [this] { updateTimeMode(); };
    feedbackKnob.primarySlider.setTooltip ("Amount of delay fed back into itself.");
    toneKnob.primarySlider.setTooltip ("Tone of delay repeats.");
    mixKnob.primarySlider.setTooltip ("Balance of dry sound and delay.");
    for (auto* knob : { &feedbackKnob, &toneKnob, &mixKnob })
        knob->setKnobSize (0);
    toneKnob.setReferenceValue (0.0f);

    for (auto* c : std::initializer_list<juce::Component*> { &enableToggle, &leftTimeKnob, &rightTimeKnob,
                                                             &leftReadout, &rightReadout, &linkLed, &syncLed,
                                                             &pingPongLed, &feedbackKnob, &toneKnob, &mixKnob })
        addAndMakeVisible (*c);
    enableToggle.addListener (this);

    enableAttachment = std::make_unique<ButtonAttachment> (parameters, "fx_delay_enabled", enableToggle);
    syncAttachment = std::make_unique<ButtonAttachment> (parameters, "fx_delay_sync", syncLed);
    // If the stored Sync state matches the LED's, the attachment causes no state change, and this
    // call does the first set-up. If the callback has already done it, this returns at once.
    updateTimeMode();
    linkAttachment = std::make_unique<ButtonAttachment> (parameters, "fx_delay_link", linkLed);
    pingPongAttachment = std::make_unique<ButtonAttachment> (parameters, "fx_delay_ping_pong", pingPongLed);
    feedbackAttachment = std::make_unique<SliderAttachment> (parameters, "fx_delay_feedback", feedbackKnob.primarySlider);
    toneAttachment = std::make_unique<SliderAttachment> (parameters, "fx_delay_tone", toneKnob.primarySlider);
    mixAttachment = std::make_unique<SliderAttachment> (parameters, "fx_delay_mix", mixKnob.primarySlider);

    // These three bindings last as long as the panel; those of the time knobs are made and remade
    // in updateTimeMode().
    if (model != nullptr && selection != nullptr)
    {
        bindings.push_back (effectpanel::bindKnob (parameters, *model, *selection, feedbackKnob, 96));
        bindings.push_back (effectpanel::bindKnob (parameters, *model, *selection, toneKnob, 97));
        bindings.push_back (effectpanel::bindKnob (parameters, *model, *selection, mixKnob, 98));
    }

    updateControlLook();
    updateTimeValues();
}

FX_Delay::~FX_Delay()
{
    // A host must never be left with a gesture that no drag will end.
    endTimeGesture();
    enableToggle.removeListener (this);
    // Members are destroyed after this body; without the callback, a late change of the LED cannot
    // start building attachments again.
    syncLed.onStateChange = nullptr;
}

void FX_Delay::endTimeGesture()
{
    // Several paths end here, some with no gesture open. Clearing the pointer keeps a begin from
    // being ended twice.
    if (timeGestureParameter != nullptr)
        timeGestureParameter->endChangeGesture();
    timeGestureParameter = nullptr;
}

void FX_Delay::updateTimeMode()
{
    const bool sync = syncLed.getToggleState();
    // A button's state callback also fires on hovering and pressing, so calls that change nothing
    // must stop here. timeModeKnown lets the first call through even when Sync is off, the initial
    // value of shownSyncState.
    if (timeModeKnown && sync == shownSyncState)
        return;

    // A knob held while Sync changes (host automation, an undo) would go on from
    // a press value in the other parameter's units: its drag ends here, on the
    // parameter it began on, and the rest of the press moves nothing.
    if (timeModeKnown && draggedTimeSide >= 0)
        (draggedTimeSide == 0 ? leftTimeKnob : rightTimeKnob).primarySlider.endDragEarly();
    endTimeGesture();
    // The old attachments go before the new ones are made; with two on one slider, a move would
    // write a millisecond value into the division parameter or the reverse.
    leftTimeAttachment.reset();
    rightTimeAttachment.reset();
    for (auto& binding : timeBindings)
        binding.reset();

    // Set before the attachments are built, since their first value triggers updateTimeValues(),
    // which would otherwise read 500 ms as a division index.
    shownSyncState = sync;
    timeModeKnown = true;
    leftTimeAttachment =
        std::make_unique<SliderAttachment> (parameters, timeParameterId (true, sync), leftTimeKnob.primarySlider);
    rightTimeAttachment =
        std::make_unique<SliderAttachment> (parameters, timeParameterId (false, sync), rightTimeKnob.primarySlider);

    const auto* targets = sync ? syncedTargets : freeTargets;
    ZorelModulationKnob* knobs[2] = { &leftTimeKnob, &rightTimeKnob };
    ZorelValueDisplayKnob* readouts[2] = { &leftReadout, &rightReadout };
    for (size_t side = 0; side < 2; ++side)
    {
        knobs[side]->primarySlider.setTooltip (timeTooltip (sync));
        effectpanel::setDiscoveryTarget (*readouts[side], targets[side]);
        if (model != nullptr && selection != nullptr)
            timeBindings[side] = effectpanel::bindKnob (parameters, *model, *selection, *knobs[side], targets[side]);
    }
    // An attachment that finds the slider already at its value sends no change, yet the same
    // number now reads differently, so the texts are rewritten here.
    updateTimeValues();
}

juce::String FX_Delay::timeText (double value, bool sync, const juce::StringArray& divisions)
{
    // The index is clamped to the list: with three names, 7 gives the third and -1 the first. An
    // empty list gives an empty text.
    if (sync)
        return divisions.isEmpty() ? juce::String()
                                   : divisions[juce::jlimit (0, divisions.size() - 1, nearestInteger (value))];
    // One decimal below 100: 12.34 becomes "12.3 ms".
    if (value < 100.0)
        return juce::String (value, 1) + " ms";
    // Five significant digits keep every time up to 5000 ms whole in the read-out's box.
    char text[32];
    // Trailing zeros are dropped: 250 becomes "250 ms" and 1234.56 becomes "1234.6 ms".
    std::snprintf (text, sizeof (text), "%.5g", value);
    return juce::String (text) + " ms";
}

void FX_Delay::updateTimeValues()
{
    // Without division names the read-outs keep their text, rather than take the empty one
    // timeText() would return.
    if (shownSyncState && syncChoices.isEmpty())
        return;
    leftReadout.setValueText (timeText (leftTimeKnob.primarySlider.getValue(), shownSyncState, syncChoices));
    rightReadout.setValueText (timeText (rightTimeKnob.primarySlider.getValue(), shownSyncState, syncChoices));
}

void FX_Delay::beginTimeGesture (bool left)
{
    // Closes a gesture still open from before, since the pointer below holds just one.
    endTimeGesture();
    effectpanel::beginNamedStep (parameters, "Adjust Delay Time");
    if (! linkLed.getToggleState())
        return;
    // The dragged side's own gesture comes from its slider attachment, so this one is for the
    // opposite side. Keeping the pointer, not the ID, lets the end reach this same parameter even
    // after Sync has changed.
    timeGestureParameter = parameters.getParameter (timeParameterId (! left, shownSyncState));
    if (timeGestureParameter != nullptr)
        timeGestureParameter->beginChangeGesture();
}

void FX_Delay::showTimeMenu (bool left)
{
    auto& slider = (left ? leftTimeKnob : rightTimeKnob).primarySlider;
    // Rounded so that a value between steps can still tick an item: 99.6 ms ticks the 100 ms
    // preset.
    const int current = nearestInteger (slider.getValue());
    const bool sync = shownSyncState;

    StylizedMenu menu;
    if (sync)
    {
        // Item numbers start at 1 because the result handler treats 0 and below as no choice.
        for (int i = 0; i < syncChoices.size(); ++i)
            menu.addItem (i + 1, syncChoices[i], true, i == current);
    }
    else
    {
        for (size_t i = 0; i < msPresets.size(); ++i)
            menu.addItem ((int) i + 1, juce::String (msPresets[i]) + " ms", true, msPresets[i] == current);
    }

    auto& readout = left ? leftReadout : rightReadout;
    showMenu (menu, StylizedMenu::atPointer (&readout),
              [safe = juce::Component::SafePointer<FX_Delay> (this), left, sync, presets = msPresets] (int r) {
                  // The item number has meaning just for the list that was open, so it is dropped
                  // if Sync has flipped since, and also if the panel is gone.
                  if (r <= 0 || safe == nullptr || safe->syncLed.getToggleState() != sync)
                      return;
                  if (! sync && r > (int) presets.size())
                      return;
                  auto& knob = (left ? safe->leftTimeKnob : safe->rightTimeKnob).primarySlider;
                  // The same gesture and undo step as a drag of the knob.
                  const juce::Slider::ScopedDragNotification drag (knob);
                  // Item 4 is division index 3 with Sync on and 20 ms with it off. The synchronous
                  // notification delivers the value before the drag notification ends.
                  knob.setValue (sync ? (double) (r - 1) : (double) presets[(size_t) r - 1], juce::sendNotificationSync);
              });
}

void FX_Delay::updateControlLook()
{
    const float alpha = effectpanel::alphaFor (enableToggle.getToggleState());
    // The enable toggle is left out and keeps its own opacity while the rest fades.
    for (auto* c : std::initializer_list<juce::Component*> { &leftTimeKnob, &rightTimeKnob, &leftReadout,
                                                             &rightReadout, &linkLed, &syncLed, &pingPongLed,
                                                             &feedbackKnob, &toneKnob, &mixKnob })
        effectpanel::setAlpha (*c, alpha);
}

void FX_Delay::paint (juce::Graphics& g)
{
    // Setting an opacity asks for a repaint, but equal values are skipped, so calling this while
    // painting does not loop.
    updateControlLook();
    effectpanel::paintBody (g, effectpanel::centredBand (getWidth(), maximumWidth));

    g.setFont (compat::FontOptions (8.0f, juce::Font::bold));
    const auto accent = zorelui::instanceAccent (this, zorelui::color::accentPrimary);
    g.setColour (accent.withAlpha ((juce::uint8) (enableToggle.getToggleState() ? 219 : 102)));
    g.drawText ("L", leftTimeKnob.getX(), 11, leftTimeKnob.getWidth(), 9, juce::Justification::centred, false);
    g.drawText ("R", rightTimeKnob.getX(), 11, rightTimeKnob.getWidth(), 9, juce::Justification::centred, false);
}

void FX_Delay::resized()
{
    const auto band = effectpanel::centredBand (getWidth(), maximumWidth);
    // Positions are offsets from the centre, mirrored left and right. In a panel 100 wide cx is
    // 50, so the read-outs span 3 to 43 and 57 to 97.
    const int cx = band.centre;
    enableToggle.setBounds (effectpanel::toggleBounds (band));
    leftTimeKnob.setBounds (cx - 43, 18, 32, 30);
    rightTimeKnob.setBounds (cx + 11, 18, 32, 30);
    leftReadout.setBounds (cx - 47, 50, 40, 12);
    rightReadout.setBounds (cx + 7, 50, 40, 12);
    linkLed.setBounds (cx - 12, 29, 24, 20);
    syncLed.setBounds (cx - 14, 6, 28, 20);
    pingPongLed.setBounds (cx - 12, 63, 24, 20);
    feedbackKnob.setBounds (cx - 43, 86, 32, 40);
    toneKnob.setBounds (cx + 11, 86, 32, 40);
    // Ends at 81 + 40 = 121, the toggle's top edge.
    mixKnob.setBounds (cx - 16, 81, 32, 40);
}

void FX_Delay::buttonStateChanged (juce::Button*)
{
    // The panel listens to enableToggle alone. The repaint is for the L and R captions, whose
    // opacity is chosen in paint().
    updateControlLook();
    repaint();
}
} // namespace zorel
