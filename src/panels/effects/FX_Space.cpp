/*
 * Builds the reverb panel, ties its four knobs and its switch to parameters and to modulation, and
 * fades the knobs while the effect is bypassed. The attachments load the current values first, so
 * the closing look update in the constructor already sees the real switch state. Layout and
 * painting derive from the same centred band, which keeps the controls on the body when the panel
 * is wider than its maximum.
 */
#include "panels/effects/FX_Space.h"

namespace zorel
{
FX_Space::FX_Space (juce::AudioProcessorValueTreeState& parameters, ModulationModel& model,
                    ModulationSelection& selection)
{
    colorKnob.primarySlider.setTooltip ("Reverb tone.");
    mixKnob.primarySlider.setTooltip ("Balance of dry sound and reverb.");
    duckKnob.primarySlider.setTooltip ("Duck the wet reverb while its input is strong, then let the tail return. 0% "
                                       "is off; higher values increase ducking. Dry sound is unaffected.");

    sizeKnob.setKnobSize (1);
    colorKnob.setKnobSize (0);
    colorKnob.setReferenceValue (0.0f);
    mixKnob.setKnobSize (0);
    duckKnob.setKnobSize (0);

    addAndMakeVisible (enableToggle);
    addAndMakeVisible (sizeKnob);
    addAndMakeVisible (colorKnob);
    addAndMakeVisible (mixKnob);
    addAndMakeVisible (duckKnob);
    // Brings toggle changes, including those made through the attachment, to buttonStateChanged.
    enableToggle.addListener (this);

    enableAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, "fx_space_enabled", enableToggle);
    sizeAttachment = std::make_unique<SliderAttachment> (parameters, "fx_space_size", sizeKnob.primarySlider);
    colorAttachment = std::make_unique<SliderAttachment> (parameters, "fx_space_color", colorKnob.primarySlider);
    mixAttachment = std::make_unique<SliderAttachment> (parameters, "fx_space_mix", mixKnob.primarySlider);
    duckAttachment = std::make_unique<SliderAttachment> (parameters, "fx_space_duck", duckKnob.primarySlider);

    bindings.push_back (effectpanel::bindKnob (parameters, model, selection, sizeKnob, 100));
    bindings.push_back (effectpanel::bindKnob (parameters, model, selection, colorKnob, 101));
    bindings.push_back (effectpanel::bindKnob (parameters, model, selection, mixKnob, 102));
    bindings.push_back (effectpanel::bindKnob (parameters, model, selection, duckKnob, 113));

    updateControlLook();
}

FX_Space::~FX_Space()
{
    enableToggle.removeListener (this);
    // The bindings are released newest first, while the knobs they were made with still exist.
    while (! bindings.empty())
        bindings.pop_back();
}

void FX_Space::updateControlLook()
{
    const float alpha = effectpanel::alphaFor (enableToggle.getToggleState());
    for (auto* knob : { &sizeKnob, &colorKnob, &mixKnob, &duckKnob })
        effectpanel::setAlpha (*knob, alpha);
}

void FX_Space::paint (juce::Graphics& g)
{
    // Rereads the switch on each repaint, so the knobs' fade agrees with the body being drawn.
    updateControlLook();
    effectpanel::paintBody (g, effectpanel::centredBand (getWidth(), maximumWidth));
}

void FX_Space::resized()
{
    const auto band = effectpanel::centredBand (getWidth(), maximumWidth);
    const int off = band.offset, cx = band.centre;
    enableToggle.setBounds (effectpanel::toggleBounds (band));
    // The size knob keeps 4 pixels free on either side; a band narrower than 8 gives it zero
    // width, not a negative one.
    sizeKnob.setBounds (off + 4, 11, juce::jmax (band.width - 8, 0), 64);
    colorKnob.setBounds (cx - 43, 86, 32, 40);
    mixKnob.setBounds (cx + 11, 86, 32, 40);
    // With a centre of 46, Color spans x 3 to 35, Duck 30 to 62 and Mix 57 to 89. Duck overlaps
    // both by 5 pixels and lies on top because it was added last.
    duckKnob.setBounds (cx - 16, 81, 32, 40);
}

void FX_Space::buttonStateChanged (juce::Button*)
{
    updateControlLook();
    repaint();
}
} // namespace zorel
