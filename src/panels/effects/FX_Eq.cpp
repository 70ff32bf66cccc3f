/*
 * Edits a three-band EQ through one set of knobs, which selectBand() attaches to the chosen band.
 * Current values are read from the parameters' atomics, put in order by bandSnapshot() and spread
 * by refresh() to the knobs, read-outs, LEDs and curve. Parameter changes lead back to refresh(),
 * directly on the message thread and through an async update from other threads. The display is
 * thus rebuilt from the parameters and holds no band values of its own.
 */
#include "panels/effects/FX_Eq.h"

#include <cmath>
#include <cstdio>

#include "params/ParameterIds.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// The modulation targets of each band's frequency, gain and Q.
constexpr int bandTargets[eqresponse::numBands][3] = { { 77, 78, 79 }, { 82, 83, 84 }, { 86, 87, 88 } };

// A bypassed band, or any band of a bypassed EQ, is drawn this faint.
constexpr float bypassedBandAlpha = 0.38f;

bool isOn (const std::atomic<float>* value)
{
    // A parameter the tree lacks has a null pointer and counts as off.
    return value != nullptr && value->load() > 0.5f;
}

float read (const std::atomic<float>* value, float fallback)
{
    return value != nullptr ? value->load() : fallback;
}

const char* shelfTooltip (int band)
{
    switch (band)
    {
        case 0: return "On: Low Shelf. Off: 12 dB/oct HP";
        case 1: return "Band 2 is always Bell";
        default: return "On: High Shelf. Off: 12 dB/oct LP";
    }
}

void setEnabledIfDifferent (juce::Component& c, bool enabled)
{
    if (c.isEnabled() != enabled)
        c.setEnabled (enabled);
}
} // namespace

FX_Eq::FX_Eq (juce::AudioProcessorValueTreeState& parameters, ModulationModel* modulationModel,
              ModulationSelection* modulationSelection)
    : state (parameters), model (modulationModel), selection (modulationSelection)
{
    setName ("FX EQ");
    curve.setName ("EQ curve");

    // The pointers are fetched before selectBand() runs below, because its refresh() already reads
    // through them.
    eqEnabledValue = state.getRawParameterValue ("fx_eq_enabled");
    for (int b = 0; b < eqresponse::numBands; ++b)
    {
        auto& values = bandValues[(size_t) b];
        values.frequency = state.getRawParameterValue (params::fxEqFrequency (b));
        values.gain = state.getRawParameterValue (params::fxEqGain (b));
        values.q = state.getRawParameterValue (params::fxEqQ (b));
        values.enabled = state.getRawParameterValue (params::fxEqBandEnabled (b));
        // No shelf value is fetched for band 2, as orderedBands() sets that flag whatever is
        // stored.
        if (b != 1)
            values.shelf = state.getRawParameterValue (params::fxEqShelf (b));
    }

    enableToggle.setName ("EQ enable");
    enableToggle.setTooltip ("Enable the three-band EQ at its position in the FX chain.");
    addAndMakeVisible (enableToggle);
    addAndMakeVisible (curve);

    for (int b = 0; b < eqresponse::numBands; ++b)
    {
        auto& led = bandLeds[(size_t) b];
        const juce::String n (b + 1);
        led.setName ("EQ Band " + n);
        led.setCaptionLayout (1);
        led.setTooltip ("Enable/bypass EQ band " + n + ". Select its point in the graph to edit it.");
        addAndMakeVisible (led);
        // The band LEDs stay attached to their own bands for good, unlike the knobs, which change
        // band with the selection.
        bandLedAttachments[(size_t) b] = std::make_unique<ButtonAttachment> (state, params::fxEqBandEnabled (b), led);
    }

    for (auto* knob : { &frequencyKnob, &gainKnob, &qKnob })
    {
        knob->setKnobSize (0);
        knob->setLabelPlacement (2);
        knob->primarySlider.onDragStart = [this]
        {
            // While curveOpensGesture is set no step is begun here; a new transaction would split
            // an edit already under way into two undo steps.
            if (! curveOpensGesture)
                effectpanel::beginNamedStep (state, "Adjust EQ Band");
        };
        addAndMakeVisible (*knob);
    }
    gainKnob.setReferenceValue (0.0f);
    frequencyKnob.primarySlider.setTooltip ("Selected EQ band's frequency in Hz");
    gainKnob.primarySlider.setTooltip ("Selected EQ band's boost/cut in dB. HP and LP ignore gain");
    qKnob.primarySlider.setTooltip ("Selected EQ band's Q: bandwidth for Bell, resonance for shelf and pass modes.");

    shelfLed.setName ("EQ Shelf");
    shelfLed.setCaptionLayout (1);
    addAndMakeVisible (shelfLed);

    for (auto* box : { &frequencyValue, &gainValue, &qValue })
    {
        box->setCutout (true);
        addAndMakeVisible (*box);
    }

    enableAttachment = std::make_unique<ButtonAttachment> (state, "fx_eq_enabled", enableToggle);
    // Passes the early return even if band 0 is already the selected one, because no frequency
    // attachment exists yet.
    selectBand (0);

    // Registered last, once the controls that refresh() touches are set up. The IDs are kept so
    // that the destructor removes exactly what was added.
    auto listen = [this] (const juce::String& id)
    {
        state.addParameterListener (id, this);
        listenedParameterIds.add (id);
    };
    listen ("fx_eq_enabled");
    for (int b = 0; b < eqresponse::numBands; ++b)
    {
        listen (params::fxEqFrequency (b));
        listen (params::fxEqGain (b));
        listen (params::fxEqQ (b));
        listen (params::fxEqBandEnabled (b));
        if (b != 1)
            listen (params::fxEqShelf (b));
    }
}

FX_Eq::~FX_Eq()
{
    // Listeners go first so that no parameter change can queue another update; the one that may
    // already be queued is then cancelled.
    for (const auto& id : listenedParameterIds)
        state.removeParameterListener (id, this);
    cancelPendingUpdate();
    endCurveGestures();
    // Destroys the bindings last made first, while the knobs they were given still exist.
    while (! bandBindings.empty())
        bandBindings.pop_back();
}

eqresponse::Bands FX_Eq::bandSnapshot() const
{
    std::array<eqresponse::StoredBand, eqresponse::numBands> stored;
    for (size_t b = 0; b < stored.size(); ++b)
    {
        const auto& values = bandValues[b];
        // The fallbacks stand in for missing parameters. The result can differ from what is
        // stored: 500, 200 and 8000 Hz are shown as 200, 200 and 8000.
        stored[b] = { read (values.frequency, 1000.0f), read (values.gain, 0.0f), read (values.q, 1.0f),
                      isOn (values.shelf), isOn (values.enabled) };
    }
    return eqresponse::orderedBands (stored);
}

bool FX_Eq::isEqEnabled() const
{
    return isOn (eqEnabledValue);
}

void FX_Eq::selectBand (int band)
{
    // Gestures begun for the current band are closed before the selection can move to another.
    endCurveGestures();
    band = juce::jlimit (0, eqresponse::numBands - 1, band);
    // Choosing the attached band again keeps its attachments and just updates the display.
    if (band == selectedBand && frequencyAttachment != nullptr)
    {
        refresh();
        return;
    }

    selectedBand = band;
    // All links to the old band go before new ones are made; an attachment left on a slider would
    // carry the new band's values into the old band's parameters.
    shelfAttachment.reset();
    while (! bandBindings.empty())
        bandBindings.pop_back();
    frequencyAttachment.reset();
    gainAttachment.reset();
    qAttachment.reset();

    // A new slider attachment applies its parameter's full range and value; the refresh() at the
    // end narrows the frequency to the band's limits again.
    frequencyAttachment = std::make_unique<SliderAttachment> (state, params::fxEqFrequency (band), frequencyKnob.primarySlider);
    gainAttachment = std::make_unique<SliderAttachment> (state, params::fxEqGain (band), gainKnob.primarySlider);
    qAttachment = std::make_unique<SliderAttachment> (state, params::fxEqQ (band), qKnob.primarySlider);

    if (model != nullptr && selection != nullptr)
    {
        const auto& targets = bandTargets[band];
        effectpanel::setDiscoveryTarget (frequencyValue, targets[0]);
        effectpanel::setDiscoveryTarget (gainValue, targets[1]);
        effectpanel::setDiscoveryTarget (qValue, targets[2]);
        bandBindings.push_back (effectpanel::bindKnob (state, *model, *selection, frequencyKnob, targets[0]));
        bandBindings.push_back (effectpanel::bindKnob (state, *model, *selection, gainKnob, targets[1]));
        bandBindings.push_back (effectpanel::bindKnob (state, *model, *selection, qKnob, targets[2]));
    }

    // Band 2 has no attachment, so its LED is switched off silently and no parameter is written.
    if (band == 1)
        shelfLed.setToggleState (false, juce::dontSendNotification);
    else
        shelfAttachment = std::make_unique<ButtonAttachment> (state, params::fxEqShelf (band), shelfLed);

    refresh();
}

void FX_Eq::updateFrequencyRange (const eqresponse::FrequencyLimits& limits)
{
    // Neighbours at the same frequency leave no span, and the mapping below would divide by log
    // (1) = 0. The full range stands in, and refresh() disables the knob.
    const double lower = limits.open() ? limits.lower : eqresponse::lowestFrequency;
    const double upper = limits.open() ? limits.upper : eqresponse::highestFrequency;
    auto& slider = frequencyKnob.primarySlider;
    // Avoids setting the same range again, since refresh() runs on each parameter change.
    if (slider.getMinimum() == lower && slider.getMaximum() == upper)
        return;

    // The same logarithmic sweep as the parameter's, over the band's own span.
    juce::NormalisableRange<double> range (
        lower, upper,
        [] (double start, double end, double p) { return start * std::pow (end / start, p); },
        [] (double start, double end, double v) { return std::log (v / start) / std::log (end / start); });
    // Between limits of 200 and 3200 Hz, the middle of the knob's travel is 200 * 16^0.5 = 800 Hz.
    slider.setNormalisableRange (range);
}

void FX_Eq::refresh()
{
    // One snapshot feeds the whole update, so the knob, its limits and the texts agree with one
    // another.
    const auto bands = bandSnapshot();
    const bool eqOn = isEqEnabled();
    const int band = selectedBand;
    const auto& selected = bands[(size_t) band];

    const float a = eqOn ? (selected.enabled ? 1.0f : bypassedBandAlpha) : bypassedBandAlpha;

    const auto limits = eqresponse::limitsOf (bands, band);
    // The range comes before the value, because the slider limits a new value to the range it has
    // at that moment.
    updateFrequencyRange (limits);
    // Sent silently, so that a frequency moved by the ordering is not written back to its
    // parameter. The knob is not told either, which is why its handler is called by hand next.
    frequencyKnob.primarySlider.setValue (selected.frequency, juce::dontSendNotification);
    frequencyKnob.sliderValueChanged (&frequencyKnob.primarySlider);
    setEnabledIfDifferent (frequencyKnob, limits.open());

    setEnabledIfDifferent (shelfLed, band != 1);
    effectpanel::setAlpha (shelfLed, band == 1 ? effectpanel::unavailableAlpha : a);
    if (shelfLed.getTooltip() != shelfTooltip (band))
        shelfLed.setTooltip (shelfTooltip (band));

    // A high-pass or low-pass ignores gain, so the gain knob is disabled and fainter than a
    // bypassed band: 0.18 against 0.38.
    const bool gainUsed = eqresponse::bearsGain (bands, band);
    setEnabledIfDifferent (gainKnob, gainUsed);
    effectpanel::setAlpha (gainKnob, gainUsed ? a : effectpanel::unavailableAlpha);
    effectpanel::setAlpha (gainValue, gainUsed ? a : effectpanel::unavailableAlpha);

    for (auto* c : std::initializer_list<juce::Component*> { &frequencyKnob, &qKnob, &frequencyValue, &qValue })
        effectpanel::setAlpha (*c, a);
    for (auto& led : bandLeds)
        effectpanel::setAlpha (led, eqOn ? 1.0f : 0.6f);

    frequencyValue.setValueText (frequencyText (selected.frequency));
    gainValue.setValueText (gainText (selected.gainDb));
    qValue.setValueText (qText (selected.q));

    curve.rebuild();
    // The captions' colours depend on the enabled states, so the panel is repainted along with the
    // curve.
    repaint();
}

juce::String FX_Eq::frequencyText (double hz)
{
    return juce::String (juce::roundToInt (hz));
}

juce::String FX_Eq::gainText (double db)
{
    char text[32];
    // Positive values get an explicit plus and negative ones bring their own sign: "+3.0", "-3.0"
    // and "0.0".
    std::snprintf (text, sizeof (text), "%s%.1f", db > 0.0 ? "+" : "", db);
    return text;
}

juce::String FX_Eq::qText (double q)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.2f", q);
    return text;
}

void FX_Eq::parameterChanged (const juce::String&, float)
{
    // Listeners may be called on the audio thread, where components must not be touched. Several
    // triggers before the message thread gets round to it merge into one refresh. The arguments
    // can be ignored because refresh() reads the current values itself.
    if (juce::MessageManager::existsAndIsCurrentThread())
        refresh();
    else
        triggerAsyncUpdate();
}

void FX_Eq::handleAsyncUpdate()
{
    refresh();
}

void FX_Eq::resized()
{
    // Part of the caption key, so that a new layout redraws the captions' image even if the
    // strip's area stays the same.
    ++layouts;
    const int w = getWidth();
    // c is a column's width and s about half of it. With w 158 they are 50 and 25: the gain knob
    // starts at 63 and its box at 54, both centred on 79.
    const int c = (w - 8) / 3;
    const int s = (w - 8) / 6;
    enableToggle.setBounds (w / 2 - 17, 121, 34, 34);
    for (int b = 0; b < eqresponse::numBands; ++b)
        bandLeds[(size_t) b].setBounds (4, 16 + 10 * b, 19, 10);
    curve.setBounds (24, 11, w - 30, 42);
    frequencyKnob.setBounds (s - 12, 74, 32, 30);
    gainKnob.setBounds (s + c - 12, 74, 32, 30);
    qKnob.setBounds (s + 2 * c - 12, 74, 32, 30);
    frequencyValue.setBounds (4, 104, c, 12);
    gainValue.setBounds (c + 4, 104, c, 12);
    qValue.setBounds (2 * c + 4, 104, c, 12);
    shelfLed.setBounds (w - 38, 54, 34, 12);
    // The curve's bounds have just been set, so it is rebuilt for them.
    curve.rebuild();
}

void FX_Eq::paint (juce::Graphics& g)
{
    effectpanel::paintBody (g, effectpanel::fullBand (getWidth()));

    // The captions are bright just while both the EQ and the selected band are on.
    const bool lit = isEqEnabled() && isOn (bandValues[(size_t) selectedBand].enabled);
    const std::array<std::pair<juce::Component*, const char*>, 3> named { { { &frequencyKnob, "FREQ" },
                                                                            { &gainKnob, "GAIN" },
                                                                            { &qKnob, "Q" } } };
    effectpanel::CaptionKey key;
    key.layout = layouts;
    juce::Rectangle<int> strip;
    for (size_t i = 0; i < named.size(); ++i)
    {
        // The colours are part of the key, so a change of accent or of the lit state yields a
        // different key and new captions.
        key.colours[i] = zorelui::instanceAccent (named[i].first, zorelui::color::accentPrimary)
                             .withAlpha ((juce::uint8) (lit ? 219 : 97));
        // The union with an empty rectangle is the other rectangle, so the first caption starts
        // the strip and the others widen it.
        strip = strip.getUnion ({ named[i].first->getX(), 66, named[i].first->getWidth(), 8 });
    }

    // Antialiasing may reach a unit past the boxes the texts are fitted in.
    captions.draw (g, strip.expanded (1, 2), key, [&] (juce::Graphics& art) {
        art.setFont (compat::FontOptions (8.0f, juce::Font::bold));
        for (size_t i = 0; i < named.size(); ++i)
        {
            const auto* knob = named[i].first;
            art.setColour (key.colours[i]);
            art.drawFittedText (named[i].second, knob->getX(), 66, knob->getWidth(), 8, juce::Justification::centred, 1);
        }
    });
}
} // namespace zorel
