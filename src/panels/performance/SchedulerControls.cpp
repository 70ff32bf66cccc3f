/*
 * Turns two knobs and four hidden controls into the scheduler's switches, read-outs and captions,
 * and turns switch clicks back into values of the hidden controls. A click on a switch goes to its
 * handler, which writes the hidden controls and then calls updateValues; changes to the knobs or
 * hidden controls call updateValues directly. The shared flag `updating` stops these paths from
 * calling each other in a loop. The read-out texts come from static functions that depend only on
 * their arguments.
 */
#include "panels/performance/SchedulerControls.h"

#include <array>
#include <cmath>

#include "domain/ModulationDivisions.h"
#include "ui/CaptionStyle.h"
#include "ui/MenuHost.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// These two numbers must agree with the cases for the same knobs in
// PerformancePanel::modulationViewFor.
constexpr int densityTarget = 68;
constexpr int characterTarget = 69;
constexpr float singleAlpha = 0.34f;

// Halves to even, as in every placement and read-out of the block.
int roundEven (double x)
{
    return (int) std::nearbyint (x);
}

// Linear interpolation over five points, one segment per quarter of the travel.
double overQuarters (const std::array<double, 5>& points, double v)
{
    // v must lie in 0 to 1, since the index is not checked from below. At v = 1, t is 4 and the
    // cap holds k at 3, so f becomes 1 and the last point is returned instead of reading past the
    // array.
    const double t = 4.0 * v;
    const int k = std::min ((int) std::floor (t), 3);
    const double f = t - k;
    return points[(size_t) k] + (points[(size_t) k + 1] - points[(size_t) k]) * f;
}

void configureKnob (ZorelModulationKnob& knob, const juce::String& tooltip)
{
    knob.setKnobSize (0);
    knob.setAnchor (4);
    knob.setLabelPlacement (2);
    knob.primarySlider.setRange (0.0, 1.0, 0.0001);
    // The centre is a breakpoint on both knobs: 8.0 Hz or 1.0x for Density, and 100% for
    // Character.
    knob.primarySlider.setDoubleClickReturnValue (true, 0.5);
    knob.primarySlider.setTooltip (tooltip);
}
} // namespace

juce::String SchedulerControls::densityText (int mode, bool synced, int quantize, double value)
{
    const double v = juce::jlimit (0.0, 1.0, value);
    if (mode == 0 && synced)
    {
        static constexpr std::array<int, 7> rows { 1, 2, 3, 6, 9, 12, 15 };
        // Snaps to the nearest of seven rows, halves upwards: 0.75 gives floor (5.0) = 5 and so
        // row 12, where roundEven (4.5) would pick 4. The two end rows get half as much travel as
        // the others.
        const auto row = rows[(size_t) juce::jlimit (0, 6, (int) std::floor (6.0 * v + 0.5))];
        juce::String text (domain::modulationDivisions[(size_t) row].label.data(),
                           domain::modulationDivisions[(size_t) row].label.size());
        // "2 BARST" for the first row with Triplet: the suffix rule holds for every row.
        if (quantize == 1)
            text << "D";
        else if (quantize == 2)
            text << "T";
        return text;
    }
    if (mode == 0)
    {
        // The period is interpolated, not the rate, so the read-out is not linear in Hz between
        // the points: 0.125 gives 1250 ms and "0.8 Hz", 0.5 gives 125 ms and "8.0 Hz".
        const double periodMs = overQuarters ({ 2000.0, 500.0, 125.0, 50.0, 20.0 }, v);
        return juce::String (1000.0 / periodMs, 1) + " Hz";
    }
    if (mode == 1 || mode == 3)
    {
        // Below one, two decimals keep small overlaps apart: 0.25 reads "0.50x", 0.5 reads "1.0x"
        // and 0.875 reads "34.0x".
        const double overlap = overQuarters ({ 0.25, 0.5, 1.0, 4.0, 64.0 }, v);
        return juce::String (overlap, overlap < 1.0 ? 2 : 1) + "x";
    }
    // Reached by CHAIN and by an index of -1, when the combo has no selection.
    return juce::String (roundEven (100.0 * v)) + "%";
}

juce::String SchedulerControls::characterText (double c)
{
    // Each half of the travel covers a full 0 to 100: 0.25 reads "50%", 0.5 reads "100%" and 0.75
    // reads "S 50%". The centre itself belongs to the left half.
    if (c <= 0.5)
        return juce::String (roundEven (100.0 * std::min (2.0 * c, 1.0))) + "%";
    return "S " + juce::String (roundEven (100.0 * std::max (2.0 * c - 1.0, 0.0))) + "%";
}

SchedulerControls::SchedulerControls()
{
    setName ("Grain scheduler");

    configureKnob (densityKnob, "Density: Clock rate, Sync note division, Cloud overlap, Chain gap/overlap, or Weave gap "
                                "through 64-fold overlap. Double-click for centre. Ctrl-drag assigns ordinary modulation.");
    configureKnob (characterKnob, "Character: left is trigger chance; centre is certainty; right is timing scatter (S in "
                                  "the value). Ctrl-drag assigns ordinary modulation; EVO is unsupported.");
    for (auto* knob : { &densityKnob, &characterKnob })
    {
        knob->primarySlider.onValueChange = [this] { updateValues(); };
        addAndMakeVisible (*knob);
    }

    // Ids start at 1 because JUCE keeps 0 for no selection; the code elsewhere uses indices, which
    // start at 0. SINGLE is absent here, as singleToggle carries it.
    modeCombo.addItemList ({ "CLOCK", "CLOUD", "CHAIN", "WEAVE" }, 1);
    modeCombo.setSelectedId (1, juce::dontSendNotification);
    quantizeCombo.addItemList ({ "Normal", "Dotted", "Triplet" }, 1);
    quantizeCombo.setSelectedId (1, juce::dontSendNotification);
    modeCombo.onChange = [this] { updateValues(); };
    syncToggle.onStateChange = [this] { updateValues(); };
    singleToggle.onStateChange = [this] { updateValues(); };
    quantizeCombo.onChange = [this] { updateValues(); };

    for (auto* hidden : std::initializer_list<juce::Component*> { &modeCombo, &syncToggle, &singleToggle, &quantizeCombo })
        addChildComponent (hidden);
    for (auto* shown : std::initializer_list<juce::Component*> { &modeSwitch, &timingSwitch, &densityValue, &characterValue })
        addAndMakeVisible (shown);

    densityValue.setFrameVisible (false);
    characterValue.setFrameVisible (false);
    modeSwitch.setCutout (true);
    timingSwitch.setCutout (true);
    densityValue.getProperties().set (modulationDiscoveryTargetIndexProperty, densityTarget);
    characterValue.getProperties().set (modulationDiscoveryTargetIndexProperty, characterTarget);

    modeSwitch.choices.onChange = [this] { modeSwitchChanged(); };
    timingSwitch.choices.onChange = [this] { timingSwitchChanged(); };
    densityValue.onContextClick = [this] (const juce::MouseEvent&) { showQuantizeMenu(); };

    modeSwitch.setTooltip ("Scheduler mode: SINGLE launches one grain per note-on (or Drone enable), with no repeats. "
                           "Other modes repeat while held. Click, drag or scroll to cycle; right-click for a menu.");
    timingSwitch.setTooltip ("Clock timing: Hz, straight notes, triplets or dotted notes. Click, drag or scroll to "
                             "cycle. Applies to Clock mode.");
    densityValue.setTooltip ("Density value follows the base knob. In Sync, right-click for Normal, Dotted or Triplet "
                             "note divisions.");
    characterValue.setTooltip ("Chance percentage, or S-prefixed Scatter percentage. Follows the base knob.");
    setTooltip ("Scheduler: density, scheduling mode and character. The Conduit dotted ring previews effective "
                "trigger spacing.");

    // The initial selections were made without notification, so this first pass fills in the
    // switches and texts.
    updateValues();
}

SchedulerControls::~SchedulerControls() = default;

void SchedulerControls::modeSwitchChanged()
{
    if (updating)
        return;
    const int i = modeSwitch.choices.getSelectedItemIndex();
    // Each write below notifies at once and would run updateValues on a half-applied choice.
    // Leaving SINGLE for CHAIN, for instance, would first show the old repeating mode.
    updating = true;
    // SINGLE keeps the repeating mode stored; a repeating item also leaves SINGLE.
    singleToggle.setToggleState (i == modeItemSingle, juce::sendNotificationSync);
    if (i >= 0 && i < modeItemSingle)
        modeCombo.setSelectedItemIndex (i, juce::sendNotificationSync);
    updating = false;
    updateValues();
}

void SchedulerControls::timingSwitchChanged()
{
    if (updating)
        return;
    const int i = timingSwitch.choices.getSelectedItemIndex();
    updating = true;
    // The switch and the combo order their items differently: TRIP is 2 in both, but DOT is 3 here
    // and Dotted is 1 there. HZ also sets the division back to Normal. updateValues holds the
    // inverse mapping, so change both together.
    quantizeCombo.setSelectedItemIndex (i == 2 ? 2 : (i == 3 ? 1 : 0), juce::sendNotificationSync);
    syncToggle.setToggleState (i != 0, juce::sendNotificationSync);
    updating = false;
    updateValues();
}

void SchedulerControls::updateValues()
{
    if (updating)
        return;
    // Restores the flag on leaving, so that a later change is not ignored.
    const juce::ScopedValueSetter<bool> guard (updating, true);

    const int m = modeCombo.getSelectedItemIndex();
    const bool single = singleToggle.getToggleState();
    const bool synced = m == 0 && syncToggle.getToggleState();
    const int q = quantizeCombo.getSelectedItemIndex();

    modeSwitch.choices.setSelectedItemIndex (single ? modeItemSingle : m, juce::dontSendNotification);

    // Outside Clock the timing switch is unlit but still usable; only SINGLE disables it. The
    // read-outs are dimmed in SINGLE but stay enabled, and keep showing the stored mode's value.
    timingSwitch.setLit (m == 0 && ! single);
    for (auto* c : std::initializer_list<juce::Component*> { &timingSwitch, &densityKnob, &characterKnob })
        c->setEnabled (! single);
    for (auto* c : std::initializer_list<juce::Component*> { &densityKnob, &characterKnob, &densityValue, &characterValue })
        c->setAlpha (single ? singleAlpha : 1.0f);

    // The switch shows the sync state in every mode; only its lit state needs Clock.
    const int timing = ! syncToggle.getToggleState() ? 0 : (q == 2 ? 2 : (q == 1 ? 3 : 1));
    timingSwitch.choices.setSelectedItemIndex (timing, juce::dontSendNotification);

    densityValue.setValueText (densityText (m, synced, q, densityKnob.primarySlider.getValue()));
    const double c = characterKnob.primarySlider.getValue();
    characterValue.setValueText (characterText (c));
    // Uses the same boundary as characterText, so the label and the S prefix change together.
    characterKnob.setLabelText (c <= 0.5 ? "Chance" : "Scatter");

    modeSwitch.repaint();
    timingSwitch.repaint();
    repaint();
}

void SchedulerControls::showQuantizeMenu()
{
    // The division affects the read-out only in Clock with sync on, so otherwise no menu opens.
    if (singleToggle.getToggleState() || modeCombo.getSelectedItemIndex() != 0 || ! syncToggle.getToggleState())
        return;
    showMenu (StylizedMenu::forChoices (quantizeCombo), StylizedMenu::atPointer (&densityValue),
              [safe = juce::Component::SafePointer<SchedulerControls> (this)] (int result) {
                  // The menu may finish after this component is gone, hence the safe pointer. A
                  // result of 0 means nothing was chosen; 1 to 3 map to the combo's indices 0 to
                  // 2, and the change then reaches updateValues through onChange.
                  if (safe == nullptr || result <= 0)
                      return;
                  safe->quantizeCombo.setSelectedItemIndex (result - 1, juce::sendNotificationSync);
              });
}

void SchedulerControls::resized()
{
    const float cx = (float) getWidth() / 2.0f;
    // At a width of 200 and a spread of 56 the centres fall at 44 and 156. Each knob is 38 wide
    // and starts 19 to the left of its centre.
    const int L = roundEven (cx - knobSpread), R = roundEven (cx + knobSpread);
    densityKnob.setBounds (L - 19, 5, 38, 34);
    characterKnob.setBounds (R - 19, 5, 38, 34);

    // The knobs must be placed first, as the switches take their height from the dial centre. The
    // seam between the two 12 px switches lies on that centre line.
    const float Y = (float) densityKnob.getY() + densityKnob.dialCentre().y;
    modeSwitch.setBounds (roundEven (cx) - 32, roundEven (Y - 12.0f), 64, 12);
    timingSwitch.setBounds (modeSwitch.getX(), modeSwitch.getBottom(), 64, 12);

    densityValue.setBounds (L - 23, 45, 46, 12);
    characterValue.setBounds (R - 20, 45, 40, 12);
}

void SchedulerControls::paint (juce::Graphics& g)
{
    using namespace zorelui;
    g.setFont (compat::FontOptions (8.0f, juce::Font::bold));
    const std::pair<ZorelModulationKnob*, const char*> captions[] = { { &densityKnob, "DENSITY" },
                                                                       { &characterKnob, "CHARACTER" } };
    for (const auto& [knob, text] : captions)
    {
        // The captions are painted by this component, so a knob's alpha does not reach them by
        // itself. Multiplying it in dims them along with the knob: 0.9 becomes about 0.31 in
        // SINGLE.
        g.setColour (instanceAccent (knob, color::accentPrimary).withAlpha (0.9f * knob->getAlpha()));
        g.drawFittedText (text, { knob->getX() - 11, 35, 60, 11 }, juce::Justification::centred, 1);
    }

    const auto accent = instanceAccent (this, color::accentPrimary).withAlpha ((juce::uint8) 0x59);
    const float cx = (float) getWidth() / 2.0f;
    // The bracket and the caption hang from the timing switch, so they follow whatever resized()
    // decided. The bracket's middle dips 3 px, and the caption starts 3 px below that tip.
    const float y0 = (float) timingSwitch.getBottom() + 3.0f;
    juce::Path bracket;
    bracket.startNewSubPath (cx - 23.0f, y0);
    bracket.lineTo (cx - 7.0f, y0);
    bracket.lineTo (cx, y0 + 3.0f);
    bracket.lineTo (cx + 7.0f, y0);
    bracket.lineTo (cx + 23.0f, y0);
    g.setColour (accent);
    g.strokePath (bracket, juce::PathStrokeType (0.8f));
    for (const float x : { cx - 23.0f, cx + 23.0f })
        g.fillEllipse (x - 0.7f, y0 - 0.7f, 1.4f, 1.4f);

    drawing::settingsCaptionStyle (g, this, true);
    g.drawFittedText ("SCHEDULER", { 0, roundEven (y0 + 3.0f) + 3, getWidth(), 10 }, juce::Justification::centred, 1);
}
} // namespace zorel
