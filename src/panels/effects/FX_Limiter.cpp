/*
 * Connects the compressor's knobs, LEDs and level meter to their parameters and keeps the dimming
 * and the ratio text in step with them. User edits go out through the attachments, and parameter
 * changes come back through them and trigger the handlers that refresh the display. The Peak LED
 * has a hand-made attachment, because its on/off state must be translated to and from a mode
 * index. The modulation bindings come after the attachments and are released, newest first, while
 * the knobs still exist.
 */
#include "panels/effects/FX_Limiter.h"

#include <cmath>
#include <cstdio>

namespace zorel
{
namespace
{
// The meter calls its hook once more after its gesture opened (the attachment's
// own transaction would otherwise leave the step unnamed); flushing then would
// split the step, so the second call only names it.
std::function<void()> namingHook (juce::AudioProcessorValueTreeState& parameters, const OutputLevelMeter& meter,
                                  const juce::String& name)
{
    // The hook holds references to the parameters and the meter, so it must not outlive either;
    // the name is copied.
    return [&parameters, &meter, name]
    {
        // Called for its side effect, with the returned copy dropped: it writes pending parameter
        // values into the state tree, so earlier edits land in the transaction that is still open
        // and not in the one begun below.
        if (! meter.isNamingAgain())
            parameters.copyState();
        if (parameters.undoManager != nullptr)
            parameters.undoManager->beginNewTransaction (name);
    };
}
} // namespace

FX_Limiter::FX_Limiter (juce::AudioProcessorValueTreeState& parameters, ModulationModel* model,
                        ModulationSelection* selection)
{
    // Checked in debug builds; elsewhere a null pointer skips the bindings further down while the
    // rest of the panel is still built.
    jassert (model != nullptr && selection != nullptr);

    setName ("FX compressor");
    enableToggle.setName ("Compressor enable");
    enableToggle.setTooltip ("Enable the FX compressor. Final output protection is controlled separately at the output meter.");

    ratioKnob.primarySlider.setTooltip ("Compression ratio.");
    attackKnob.primarySlider.setTooltip ("Gain-envelope attack in milliseconds. A separate 1 ms smoothing stage rounds "
                                         "very fast attacks; normal compression also averages 20 ms of signal energy.");
    releaseKnob.primarySlider.setTooltip ("Nominal recovery in milliseconds. Brief peaks recover faster; sustained "
                                          "compression releases more slowly.");
    peakLed.setTooltip ("Enable Peak for transient-sensitive compression. Off uses the normal averaged-energy "
                        "compression with a broader knee. Both are stereo linked. Enable the separate output limiter "
                        "for peak protection.");
    autoLed.setTooltip ("Automatic makeup gain. Off applies compression without makeup.");

    for (auto* knob : { &ratioKnob, &attackKnob, &releaseKnob })
    {
        knob->setKnobSize (0);
        addAndMakeVisible (*knob);
    }
    ratioKnob.setLabelPlacement (2);
    // Installed before the ratio attachment is made, so the value that attachment loads already
    // reaches the read-out.
    ratioKnob.primarySlider.onValueChange = [this] { updateRatioValue(); };

    addAndMakeVisible (ratioReadout);
    // Shares the number 106 with the ratio knob's binding below; the two have to change together.
    effectpanel::setDiscoveryTarget (ratioReadout, 106);

    // Added later lies above: the release knob covers the attack knob where they overlap.
    for (auto* c : std::initializer_list<juce::Component*> { &enableToggle, &autoLed, &peakLed, &levelMeter })
        addAndMakeVisible (*c);
    enableToggle.addListener (this);

    enableAttachment = std::make_unique<ButtonAttachment> (parameters, "fx_limiter_enabled", enableToggle);
    meterEnableAttachment = std::make_unique<ButtonAttachment> (parameters, "fx_limiter_enabled", levelMeter.stageSwitch());
    // The threshold and input gain sliders belong to the meter, so these attachments must be gone
    // before the meter is; being declared after it, they are destroyed first.
    thresholdAttachment = std::make_unique<SliderAttachment> (parameters, "fx_limiter_threshold", levelMeter.threshold());
    inputAttachment = std::make_unique<SliderAttachment> (parameters, "fx_compressor_input", levelMeter.gain());
    releaseAttachment = std::make_unique<SliderAttachment> (parameters, "fx_limiter_release", releaseKnob.primarySlider);
    ratioAttachment = std::make_unique<SliderAttachment> (parameters, "fx_limiter_ratio", ratioKnob.primarySlider);
    attackAttachment = std::make_unique<SliderAttachment> (parameters, "fx_limiter_attack", attackKnob.primarySlider);
    autoAttachment = std::make_unique<ButtonAttachment> (parameters, "fx_compressor_auto_gain", autoLed);

    // The id must exist in the parameter tree, as the attachment takes the parameter by reference.
    auto* mode = parameters.getParameter ("fx_compressor_mode");
    jassert (mode != nullptr);
    // Index 0 is Peak; whatever does not round to it shows Glue.
    modeAttachment = std::make_unique<juce::ParameterAttachment> (
        *mode, [this] (float value) { peakLed.setToggleState (std::nearbyint (value) == 0.0f, juce::dontSendNotification); },
        parameters.undoManager);
    // A lit LED writes index 0 and a dark one index 1, as one complete host gesture. The value
    // then returns through the callback above, which sets the LED without notification and so
    // cannot start another write.
    peakLed.onClick = [this] { modeAttachment->setValueAsCompleteGesture (peakLed.getToggleState() ? 0.0f : 1.0f); };
    // A plain ParameterAttachment does not deliver its value on construction, unlike the slider
    // and button attachments above, so the LED would otherwise show its default until the first
    // change.
    modeAttachment->sendInitialUpdate();

    levelMeter.onGainEditStart = namingHook (parameters, levelMeter, "Adjust Compressor Input");
    levelMeter.onThresholdEditStart = namingHook (parameters, levelMeter, "Adjust Compressor Threshold");

    if (model != nullptr && selection != nullptr)
    {
        bindings.push_back (effectpanel::bindKnob (parameters, *model, *selection, ratioKnob, 106));
        bindings.push_back (effectpanel::bindKnob (parameters, *model, *selection, attackKnob, 107));
        bindings.push_back (effectpanel::bindKnob (parameters, *model, *selection, releaseKnob, 108));
    }

    updateControlLook();
    // Covers the case where the loaded ratio equals the slider's starting value and no change was
    // reported.
    updateRatioValue();
}

FX_Limiter::~FX_Limiter()
{
    // A host must see the end of a gesture the meter still holds open, and it
    // can only while the attachments exist.
    levelMeter.endOpenGestures();
    enableToggle.removeListener (this);
    // Releases the bindings in reverse order of creation.
    while (! bindings.empty())
        bindings.pop_back();
}

// Rounds halves upwards before formatting. 2.25 becomes floor(22.5 + 0.5) / 10 = 2.3 and reads
// "2.3:1", where formatting alone would give 2.2 because 2.25 is an exact tie.
juce::String FX_Limiter::ratioText (double ratio)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f:1", std::floor (ratio * 10.0 + 0.5) / 10.0);
    return text;
}

void FX_Limiter::updateRatioValue()
{
    ratioReadout.setValueText (ratioText (ratioKnob.primarySlider.getValue()));
}

// The enable toggle is left out along with the meter, so the switch keeps its full strength while
// the controls it governs fade.
void FX_Limiter::updateControlLook()
{
    const float alpha = effectpanel::alphaFor (enableToggle.getToggleState());
    for (auto* c : std::initializer_list<juce::Component*> { &ratioKnob, &attackKnob, &releaseKnob, &ratioReadout,
                                                             &autoLed, &peakLed })
        effectpanel::setAlpha (*c, alpha);
}

void FX_Limiter::paint (juce::Graphics& g)
{
    effectpanel::paintBody (g, effectpanel::fullBand (getWidth()));
}

// The left column is fixed and the right one hangs from the right edge: at width 96 the Peak LED
// spans x 57 to 91. The attack knob ends at y 92 and the release knob starts at 88, which is the
// overlap that the order of adding settles.
void FX_Limiter::resized()
{
    const int w = getWidth();
    enableToggle.setBounds (effectpanel::toggleBounds (effectpanel::fullBand (w)));
    ratioKnob.setBounds (10, 10, 32, 30);
    ratioReadout.setBounds (4, 40, 44, 11);
    attackKnob.setBounds (10, 52, 32, 40);
    releaseKnob.setBounds (10, 88, 32, 40);
    peakLed.setBounds (w - 39, 8, 34, 22);
    levelMeter.setBounds (w - 34, 33, 24, 68);
    autoLed.setBounds (w - 39, 106, 34, 22);
}

// JUCE reports hover and press here as well as toggling, and the attachment's changes arrive too,
// so a bypass switched by the host also updates the dimming.
void FX_Limiter::buttonStateChanged (juce::Button*)
{
    updateControlLook();
    repaint();
}
} // namespace zorel
