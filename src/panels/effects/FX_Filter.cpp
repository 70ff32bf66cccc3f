/*
 * Builds and lays out the filter effect's panel and keeps its controls' look in step with two
 * switches. The constructor binds the knobs to modulation and attaches the controls to their
 * parameters. Button changes and paints then both go through updateControlLook(), which dims the
 * controls by the enable toggle and makes Drive usable only while its LED is lit.
 */
#include "panels/effects/FX_Filter.h"

namespace zorel
{
FX_Filter::FX_Filter (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model,
                      ModulationSelection& selection)
{
    bindings.push_back (effectpanel::bindKnob (parameters, model, selection, cutoffKnob, 64));
    bindings.push_back (effectpanel::bindKnob (parameters, model, selection, resonanceKnob, 65));
    bindings.push_back (effectpanel::bindKnob (parameters, model, selection, driveKnob, 66));

    resonanceKnob.primarySlider.setTooltip ("Emphasis around the cutoff frequency.");
    driveKnob.primarySlider.setTooltip (
        "Ladder saturation, available in Dirty mode. Clean bypasses saturation entirely.");
    // The Drive LED underneath is the knob's caption.
    driveKnob.setLabelText ({});
    // With the caption blanked, the knob and its slider are given their name directly.
    driveKnob.setName ("Drive");
    driveKnob.primarySlider.setName ("Drive");

    driveLed.setName ("Filter Drive enable");
    driveLed.setCaptionLayout (1);
    driveLed.setTooltip ("Click Drive or its LED to enable saturation and the Dirty ladder filter. Off selects the "
                         "Clean filter.");

    cutoffKnob.setKnobSize (1);
    resonanceKnob.setKnobSize (0);
    driveKnob.setKnobSize (0);

    addAndMakeVisible (enableToggle);
    addAndMakeVisible (cutoffKnob);
    addAndMakeVisible (resonanceKnob);
    addAndMakeVisible (driveKnob);
    addAndMakeVisible (modeControl);
    // Added last so that it lies in front of the Drive knob, whose bottom 14 units it covers.
    addAndMakeVisible (driveLed);

    // Listening starts before the attachments exist, so a stored value that flips a button while
    // being attached already updates the look.
    enableToggle.addListener (this);
    driveLed.addListener (this);

    enableAttachment = std::make_unique<ButtonAttachment> (parameters, "fx_ladder_enabled", enableToggle);
    cutoffAttachment = std::make_unique<SliderAttachment> (parameters, "fx_ladder_cutoff", cutoffKnob.primarySlider);
    resonanceAttachment =
        std::make_unique<SliderAttachment> (parameters, "fx_ladder_resonance", resonanceKnob.primarySlider);
    driveAttachment = std::make_unique<SliderAttachment> (parameters, "fx_ladder_drive", driveKnob.primarySlider);
    modeAttachment = std::make_unique<ComboBoxAttachment> (parameters, "fx_ladder_mode", modeControl.modeCombo);
    slopeAttachment = std::make_unique<ComboBoxAttachment> (parameters, "fx_ladder_slope", modeControl.slopeCombo);
    modelAttachment = std::make_unique<ButtonAttachment> (parameters, "fx_filter_model", driveLed);

    // A button whose stored value equals its initial state sends no change, so the look is set
    // once here regardless.
    updateControlLook();
}

FX_Filter::~FX_Filter()
{
    enableToggle.removeListener (this);
    driveLed.removeListener (this);
    // The bindings go last first, before the attachments and the controls.
    while (! bindings.empty())
        bindings.pop_back();
}

void FX_Filter::updateControlLook()
{
    const float alpha = effectpanel::alphaFor (enableToggle.getToggleState());
    // The Drive LED is dimmed but stays enabled, so the model can be switched while the effect is
    // off.
    for (auto* c : std::initializer_list<juce::Component*> { &cutoffKnob, &resonanceKnob, &driveLed, &modeControl })
        effectpanel::setAlpha (*c, alpha);

    const bool dirty = driveLed.getToggleState();
    // This runs from paint() too, so the enabled state is written only when it differs.
    if (driveKnob.isEnabled() != dirty)
        driveKnob.setEnabled (dirty);
    // Without the LED, Drive looks unavailable whether or not the effect is on.
    effectpanel::setAlpha (driveKnob, dirty ? alpha : effectpanel::unavailableAlpha);
}

void FX_Filter::paint (juce::Graphics& g)
{
    updateControlLook();
    effectpanel::paintBody (g, effectpanel::centredBand (getWidth(), maximumWidth));
}

void FX_Filter::resized()
{
    const auto band = effectpanel::centredBand (getWidth(), maximumWidth);
    // Left-hand controls are placed from x0 and right-hand ones back from x0 + m, so both follow
    // the band's edges when its width changes.
    const int x0 = band.offset, m = band.width;
    enableToggle.setBounds (effectpanel::toggleBounds (band));
    cutoffKnob.setBounds (x0 + 4, 11, 58, 64);
    modeControl.setBounds (x0 + m - 37, 10, 32, 62);
    resonanceKnob.setBounds (x0 + 17, 75, 32, 40);
    driveKnob.setBounds (x0 + m - 37, 75, 32, 40);
    // Works out to x0 + m - 45: the LED starts 8 units left of the knob and ends 2 units short of
    // its right edge.
    driveLed.setBounds (driveKnob.getX() + driveKnob.getWidth() / 2 - 24,
                        driveKnob.getY() + driveKnob.getHeight() - 14, 38, 14);
}

// Also called for hover and press changes, and for either button, so it rereads both switches
// instead of looking at the argument.
void FX_Filter::buttonStateChanged (juce::Button*)
{
    updateControlLook();
    repaint();
}
} // namespace zorel
