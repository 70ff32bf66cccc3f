// The EQ's response curve: its path and handles, and the edits made on it.

#include "panels/effects/FX_Eq.h"

#include <cmath>
#include <limits>

#include "params/ParameterIds.h"
#include "ui/CloudRail.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
constexpr float margin = 4.0f;
// The 81 points make 80 equal steps along the width, so the first lands exactly on the left edge
// of the drawing area and the last on the right edge.
constexpr int pathPoints = 81;
// A press this close to the selected handle may cycle through handles stacked
// within `stackDistance` of each other.
constexpr float pickDistance = 8.0f;
constexpr float stackDistance = 3.0f;

// Names the end bands by their shelf switch: band index 0 is a low shelf or a high-pass, index 2 a
// high shelf or a low-pass. The middle band has no shelf switch and is a bell either way.
const char* bandType (const eqresponse::Bands& bands, int band)
{
    switch (band)
    {
        case 0: return bands[0].shelf ? "Low Shelf" : "HP";
        case 1: return "Bell";
        default: return bands[2].shelf ? "High Shelf" : "LP";
    }
}

// Scales drags and wheel steps alike. The modifiers are read again at each event, and a drag is
// measured from its press, so a modifier pressed midway rescales the whole distance: 100 units
// then count as 20.
float fineFactor (const juce::MouseEvent& e)
{
    return zorelui::isFine (zorelui::readModifiers (e)) ? 0.2f : 1.0f;
}
} // namespace

FX_Eq::Curve::Curve (FX_Eq& eq) : owner (eq)
{
    responsePath.setUsingNonZeroWinding (true);
}

FX_Eq::Curve::~Curve() = default;

float FX_Eq::Curve::innerWidth() const noexcept
{
    // A component narrower than both margins yields 0 rather than a negative width; rebuild() and
    // dragCurve() test for that before they draw or divide.
    return juce::jmax (0.0f, (float) getWidth() - 2.0f * margin);
}

float FX_Eq::Curve::innerHeight() const noexcept
{
    return juce::jmax (0.0f, (float) getHeight() - 2.0f * margin);
}

float FX_Eq::Curve::yOfLevel (double levelDb) const noexcept
{
    const float h = innerHeight();
    // 0 dB sits in the middle and higher levels have a smaller y. With h = 100, half of
    // displayRangeDb gives 4 + 50 - 25 = 29. Levels beyond the range are not clamped and land
    // outside the drawing area.
    return margin + h / 2.0f - (float) (levelDb / (2.0 * eqresponse::displayRangeDb)) * h;
}

double FX_Eq::Curve::processorSampleRate() const
{
    const double rate = owner.state.processor.getSampleRate();
    // The processor reports 0 until it has been given a rate; the fallback keeps the coefficient
    // maths away from a zero rate.
    return rate > 0.0 ? rate : 44100.0;
}

double FX_Eq::Curve::levelAt (double frequency) const
{
    return eqresponse::summedLevelDb (bandCoefficients, frequency, curveSampleRate);
}

void FX_Eq::Curve::rebuild()
{
    // The rate and the coefficients have to be stored before the path is walked, because levelAt()
    // reads both. They are updated even when there is no area to draw in, so the path may be empty
    // while levelAt() still answers.
    curveSampleRate = processorSampleRate();
    bandCoefficients = eqresponse::coefficientsOf (owner.bandSnapshot(), curveSampleRate);

    responsePath.clear();
    const float w = innerWidth(), h = innerHeight();
    if (w > 0.0f && h > 0.0f)
    {
        for (int i = 0; i < pathPoints; ++i)
        {
            // Even steps in proportion, not in hertz; frequencyAt() turns each into its frequency.
            // The cast avoids an integer division, which would give 0 for every point but the
            // last.
            const double proportion = (double) i / (pathPoints - 1);
            const juce::Point<float> p (margin + (float) proportion * w,
                                        yOfLevel (levelAt (eqresponse::frequencyAt (proportion))));
            if (i == 0)
                responsePath.startNewSubPath (p);
            else
                responsePath.lineTo (p);
        }
    }
    repaint();
}

juce::Point<float> FX_Eq::Curve::point (int band) const
{
    // The frequency comes from a new snapshot but the level from the last rebuild(), so a changed
    // band needs a rebuild before its handle sits at the right height.
    const double f = owner.bandSnapshot()[(size_t) band].frequency;
    return { margin + (float) eqresponse::proportionOf (f) * innerWidth(), yOfLevel (levelAt (f)) };
}

int FX_Eq::Curve::nearestBand (juce::Point<float> position) const
{
    int nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (int b = 0; b < eqresponse::numBands; ++b)
    {
        const auto d = point (b) - position;
        // Squared distances order the handles just as real ones would, so no root is taken.
        const float squared = d.x * d.x + d.y * d.y;
        if (squared < best)
        {
            best = squared;
            nearest = b;
        }
    }
    return nearest;
}

void FX_Eq::Curve::paint (juce::Graphics& g)
{
    // The sample rate can change without any parameter moving, so it is compared here. rebuild()
    // stores the new rate, which keeps the repaint it requests from rebuilding again.
    if (curveSampleRate != processorSampleRate())
        rebuild();

    // The key has to hold every colour and setting the grid's look depends on; a new one used by
    // drawGrid() belongs here too.
    GridKey key;
    key.line = zorelui::instanceAccent (this, zorelui::color::accentMuted);
    key.rail = zorelui::instanceAccent (this, zorelui::color::accentSecondary);
    key.fill = zorelui::color::panelBottom;
    key.shade = zorelui::color::black;
    key.cutout = zorelui::visualEffects.cutoutFrames;
    grid.draw (g, getLocalBounds(), key, [this] (juce::Graphics& art) { drawGrid (art); });

    const bool eqOn = owner.isEqEnabled();
    // The integer cast selects the 0 to 255 form of withAlpha; the handles below use the float
    // form, 0 to 1. A switched-off EQ draws its curve at half the strength.
    g.setColour (zorelui::instanceAccent (this, zorelui::color::accentPrimary).withAlpha ((juce::uint8) (eqOn ? 230 : 115)));
    g.strokePath (responsePath, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto bands = owner.bandSnapshot();
    for (int b = 0; b < eqresponse::numBands; ++b)
    {
        // Size and colour show the selection, filled or hollow shows whether the band is on, so a
        // selected but bypassed band is a large ring.
        const bool selected = b == owner.selectedBand;
        const float diameter = selected ? 5.2f : 3.6f;
        g.setColour (selected ? zorelui::instanceAccent (this, zorelui::color::accentHighlight)
                              : zorelui::instanceAccent (this, zorelui::color::accentPrimary).withAlpha (0.6f));
        const auto handle = juce::Rectangle<float> (diameter, diameter).withCentre (point (b));
        if (bands[(size_t) b].enabled)
            g.fillEllipse (handle);
        else
            g.drawEllipse (handle, 0.8f);
    }
}

void FX_Eq::Curve::drawGrid (juce::Graphics& g) const
{
    cloudRail::cutout (this, g, getLocalBounds().toFloat(), false);

    const float w = innerWidth(), h = innerHeight();
    g.setColour (zorelui::instanceAccent (this, zorelui::color::accentMuted).withAlpha ((juce::uint8) 0x33));
    if (w > 0.0f)
        g.fillRect (juce::Rectangle<float> (margin, (float) juce::roundToInt (margin + h / 2.0f), w, 1.0f));
    // The decade lines use the same proportionOf() mapping as the handles, so a handle at 1000 Hz
    // stands on the middle line, give or take the rounding to whole units.
    if (h > 0.0f)
        for (const double decade : { 100.0, 1000.0, 10000.0 })
            g.fillRect (juce::Rectangle<float> (
                (float) juce::roundToInt (margin + (float) eqresponse::proportionOf (decade) * w), margin, 1.0f, h));
}

juce::String FX_Eq::Curve::getTooltip()
{
    const auto bands = owner.bandSnapshot();
    // The text describes the selected band, not the one under the pointer.
    const int band = owner.selectedBand;
    return "Band " + juce::String (band + 1) + ": " + bandType (bands, band)
         + (bands[(size_t) band].enabled ? " (on). " : " (bypassed). ")
         + "Select points to edit; double-click a point to enable/bypass its band. LEDs enable/bypass bands. Drag "
           "for frequency/gain; HP/LP move horizontally. Scroll for Q. Bands cannot cross. Click overlapping points "
           "again to cycle. Shift or Command for fine adjustment.";
}

void FX_Eq::Curve::mouseDown (const juce::MouseEvent& e) { owner.pressCurve (e); }
void FX_Eq::Curve::mouseDrag (const juce::MouseEvent& e) { owner.dragCurve (e); }
void FX_Eq::Curve::mouseUp (const juce::MouseEvent&) { owner.endCurveGestures(); }
void FX_Eq::Curve::endOpenGestures() { owner.endCurveGestures(); }
void FX_Eq::Curve::mouseDoubleClick (const juce::MouseEvent& e) { owner.doubleClickCurve (e); }

void FX_Eq::Curve::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    owner.wheelCurve (e, wheel);
}

//==============================================================================
void FX_Eq::endCurveGestures()
{
    // Destroying a notification ends its host gesture. Resetting an empty pointer does nothing, so
    // this may be called with no drag open or more than once.
    gainDrag.reset();
    frequencyDrag.reset();
}

std::unique_ptr<juce::Slider::ScopedDragNotification> FX_Eq::openCurveGesture (juce::Slider& slider)
{
    // The flag is up only while the constructor announces the drag start, then returns to its
    // former value. The caller must keep the returned object, since dropping it ends the gesture.
    const juce::ScopedValueSetter<bool> opening (curveOpensGesture, true);
    return std::make_unique<juce::Slider::ScopedDragNotification> (slider);
}

void FX_Eq::nameStep (const juce::String& name)
{
    if (state.undoManager != nullptr)
        state.undoManager->beginNewTransaction (name);
}

void FX_Eq::pressCurve (const juce::MouseEvent& e)
{
    if (! zorelui::readModifiers (e).left)
        return;
    // The second press of a double-click opens no gesture; dragCurve() then finds no frequencyDrag
    // and leaves the band alone.
    if (e.getNumberOfClicks() != 1)
    {
        endCurveGestures();
        return;
    }

    const auto position = e.position;
    const int nearest = curve.nearestBand (position);
    int target = nearest;
    const auto selectedPoint = curve.point (selectedBand);
    const auto nearestPoint = curve.point (nearest);
    if (position.getDistanceFrom (selectedPoint) <= pickDistance
        && nearestPoint.getDistanceFrom (selectedPoint) <= stackDistance)
    {
        // Starts after the selected band and wraps round. With bands 0 and 2 stacked and 0
        // selected, step 1 finds band 1 too far away and step 2 picks band 2; the next press goes
        // back to 0. With nothing else in the stack, the last step returns to the selected band.
        for (int step = 1; step <= eqresponse::numBands; ++step)
        {
            const int candidate = (selectedBand + step) % eqresponse::numBands;
            if (curve.point (candidate).getDistanceFrom (nearestPoint) <= stackDistance)
            {
                target = candidate;
                break;
            }
        }
    }
    // Selecting comes first because it attaches the knobs to the new band; the start values read
    // below must be that band's.
    selectBand (target);

    // Pending values belong to the step before; the gestures' own transactions
    // come next, and the name last so that it is the one that stays.
    state.copyState();
    dragStartFrequency = (float) frequencyKnob.primarySlider.getValue();
    dragStartGain = (float) gainKnob.primarySlider.getValue();
    dragStartScreenPosition = curve.localPointToGlobal (position);
    frequencyDrag = openCurveGesture (frequencyKnob.primarySlider);
    // A band without gain leaves gainDrag empty, which is also how dragCurve() knows to ignore
    // vertical movement.
    if (eqresponse::bearsGain (bandSnapshot(), selectedBand))
        gainDrag = openCurveGesture (gainKnob.primarySlider);
    nameStep ("Shape EQ Band");
}

void FX_Eq::dragCurve (const juce::MouseEvent& e)
{
    const float w = curve.innerWidth(), h = curve.innerHeight();
    if (frequencyDrag == nullptr || w <= 0.0f || h <= 0.0f)
        return;

    const float fine = fineFactor (e);
    const auto delta = e.position - curve.getLocalPoint (nullptr, dragStartScreenPosition);
    const auto bands = bandSnapshot();
    const auto limits = eqresponse::limitsOf (bands, selectedBand);
    // The full width spans a factor of 1000. With w = 300, moving 100 units right multiplies by
    // 10, so 100 Hz becomes 1000 Hz; in fine mode the same movement gives about 158 Hz.
    const double frequency = dragStartFrequency * std::pow (1000.0, (double) (fine * delta.x / w));
    // Keeps the band between its neighbours. Should the limits ever cross, the lower one wins.
    frequencyKnob.primarySlider.setValue (juce::jmax ((double) limits.lower, juce::jmin ((double) limits.upper, frequency)),
                                          juce::sendNotificationSync);

    if (gainDrag != nullptr)
    {
        // A shelf's response at its corner is half its gain: twice the change keeps its handle under the pointer.
        const float k = selectedBand == 1 ? 1.0f : 2.0f;
        // y grows downwards, hence the minus. With h = 90, dragging up 10 units adds 4 dB to the
        // bell and 8 dB to a shelf.
        const float gain = dragStartGain - 36.0f * fine * delta.y / h * k;
        gainKnob.primarySlider.setValue (juce::jlimit (-18.0f, 18.0f, gain), juce::sendNotificationSync);
    }
}

void FX_Eq::wheelCurve (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Momentum after the fingers lift is ignored, and so is scrolling with a button held, which
    // could otherwise select another band in the middle of a drag.
    if (wheel.isInertial || e.mods.isAnyMouseButtonDown() || wheel.deltaY == 0.0f)
        return;

    selectBand (curve.nearestBand (e.position));
    state.copyState();
    auto& slider = qKnob.primarySlider;
    // Held until the function returns, so the value below is set inside the gesture and each wheel
    // event is a complete one.
    const auto gesture = openCurveGesture (slider);
    nameStep ("Adjust EQ Q");
    // Q changes by a ratio, so equal steps up and down cancel out within the knob's range. A
    // deltaY of 0.25 multiplies it by about 1.41, or by about 1.07 in fine mode.
    slider.setValue (slider.getValue() * std::pow (2.0, 2.0 * fineFactor (e) * wheel.deltaY), juce::sendNotificationSync);
}

void FX_Eq::doubleClickCurve (const juce::MouseEvent& e)
{
    if (! zorelui::readModifiers (e).left)
        return;
    endCurveGestures();

    const auto position = e.position;
    // The selected handle takes precedence within reach, so in a stack the switch acts on the band
    // the first click selected, not on whichever is nearest.
    const int target = position.getDistanceFrom (curve.point (selectedBand)) <= pickDistance ? selectedBand
                                                                                             : curve.nearestBand (position);
    if (position.getDistanceFrom (curve.point (target)) > pickDistance)
        return;

    selectBand (target);
    // Read before the switch is written: it serves both as the new state and as the choice of step
    // name.
    const bool wasOff = ! bandSnapshot()[(size_t) target].enabled;
    state.copyState();
    // The LED's attachment writes the switch as a transaction of its own; the name follows it.
    bandLeds[(size_t) target].setToggleState (wasOff, juce::sendNotificationSync);
    nameStep (wasOff ? "Enable EQ Band" : "Bypass EQ Band");
}
} // namespace zorel
