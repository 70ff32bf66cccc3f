/*
 * Shows output width above output pan as two lanes of 33 LEDs and turns mouse gestures on them
 * into changes of two sliders held by reference. The rail controls cover the lanes and get the
 * mouse first: Ctrl, Alt and right presses stay with ZorelSettingValue, the others go to the bar,
 * which opens a gesture on press, moves the slider in steps and closes the gesture on release.
 * Painting prefers a rail's live value to the slider's, and gathers each lane's look in a
 * LaneShown that serves as part of the cache key and as the drawing input.
 */
#include "panels/performance/GrainCloudPanWidthBar.h"

#include <cmath>

#include "ui/AlphaByte.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
constexpr int ledsEachSide = 16;

int roundToEven (double v)
{
    // Halves go to the even neighbour in the default rounding mode: 10.5 gives 10 and 11.5 gives
    // 12.
    return static_cast<int> (std::nearbyint (v));
}

// Muted like the accents when the component or an ancestor is discovery-muted.
juce::Colour mutedText (const juce::Component* c, juce::Colour colour)
{
    return zorelui::discoveryMuted (c, colour);
}
} // namespace

//==============================================================================
GrainCloudPanWidthBar::RailControl::RailControl (GrainCloudPanWidthBar& o, int laneNumber, const juce::String& caption)
    : ZorelSettingValue (caption), owner (o), lane (laneNumber)
{
    setWantsKeyboardFocus (false);
}

GrainCloudPanWidthBar::RailControl::~RailControl() = default;

void GrainCloudPanWidthBar::RailControl::mouseDown (const juce::MouseEvent& e)
{
    const auto m = zorelui::readModifiers (e);
    // Decided once per press and kept until the release, so letting go of Ctrl midway can't send
    // the rest of the drag to a handler that never saw its start.
    passThrough = m.ctrl || m.alt || m.right;
    // The bar works in its own coordinates. Without the conversion, a press at the top of the pan
    // rail would have y near 0 and count as the width lane.
    if (passThrough)
        ZorelSettingValue::mouseDown (e);
    else
        owner.mouseDown (e.getEventRelativeTo (&owner));
}

void GrainCloudPanWidthBar::RailControl::mouseDrag (const juce::MouseEvent& e)
{
    if (passThrough)
        ZorelSettingValue::mouseDrag (e);
    else
        owner.mouseDrag (e.getEventRelativeTo (&owner));
}

void GrainCloudPanWidthBar::RailControl::mouseUp (const juce::MouseEvent& e)
{
    if (passThrough)
        ZorelSettingValue::mouseUp (e);
    else
        owner.mouseUp (e.getEventRelativeTo (&owner));
    passThrough = false;
}

void GrainCloudPanWidthBar::RailControl::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto m = zorelui::readModifiers (e);
    if (m.ctrl)
    {
        // A Ctrl double-click resets the modulation, not the slider. onRangeReset takes precedence
        // over setting the amount to 0, but neither runs unless onAmountChanged is set.
        if (m.left && ! m.right && onAmountChanged)
        {
            if (onRangeReset)
                onRangeReset();
            else
                onAmountChanged (0.0f);
        }
        return;
    }
    if (m.alt)
        return;
    owner.mouseDoubleClick (e.getEventRelativeTo (&owner));
}

void GrainCloudPanWidthBar::RailControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto m = zorelui::readModifiers (e);
    if (m.ctrl)
    {
        ZorelSettingValue::mouseWheelMove (e, wheel);
        return;
    }
    // Horizontal scrolling counts when there is no vertical movement.
    const auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    // Inertial events are dropped so that the value stops when the fingers leave the trackpad; a
    // held button blocks the wheel so it can't interfere with a drag.
    if (m.left || m.right || m.middle || wheel.isInertial || delta == 0.0f)
        return;
    auto& slider = owner.sliderOf (lane);
    // Each wheel event is a complete gesture of its own, closed when this function returns.
    const juce::Slider::ScopedDragNotification gesture (slider);
    const auto f = zorelui::isFine (m) ? 0.1 : 1.0;
    // A delta of 1 moves 15% of the range, or 1.5% when fine. On a -1..1 slider, a delta of 0.5
    // adds 2 * 0.5 * 0.15 = 0.15; setValue itself keeps the result within the range.
    slider.setValue (slider.getValue() + (slider.getMaximum() - slider.getMinimum()) * delta * 0.15 * f,
                     juce::sendNotificationSync);
}

bool GrainCloudPanWidthBar::RailControl::hitTest (int x, int y)
{
    // Asking the bar keeps the rails and the bar's own handlers agreed on where one lane ends.
    const auto p = owner.getLocalPoint (this, juce::Point<int> (x, y)).toFloat();
    return owner.laneAt (p) == lane;
}

//==============================================================================
GrainCloudPanWidthBar::GrainCloudPanWidthBar (juce::Slider& pan, juce::Slider& width)
    : panSlider (pan), widthSlider (width)
{
    setName ("Cloud Pan/Width");
    addAndMakeVisible (widthRail);
    addAndMakeVisible (panRail);
    widthRail.setTooltip ("Output width: drag either side outwards to widen, inwards for mono. Double-click for 100%.");
    panRail.setTooltip ("Output pan: drag left or right. Double-click to center. LEDs show the live value.");
    panSlider.addListener (this);
    widthSlider.addListener (this);
}

GrainCloudPanWidthBar::~GrainCloudPanWidthBar()
{
    // Open gestures end while the sliders are still connected. The listeners have to be removed
    // because the sliders hold plain pointers to this bar.
    drag.reset();
    dragLane = noLane;
    panRail.cancelModulationGesture();
    widthRail.cancelModulationGesture();
    panSlider.removeListener (this);
    widthSlider.removeListener (this);
}

void GrainCloudPanWidthBar::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The pan rail takes the odd pixel: a height of 25 gives 12 and 13. laneAt uses the same
    // integer division, so the two have to change together.
    widthRail.setBounds (0, 0, w, h / 2);
    panRail.setBounds (0, h / 2, w, h - h / 2);
}

int GrainCloudPanWidthBar::laneAt (juce::Point<float> p) const noexcept
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    if (p.x < 0.0f || p.y < 0.0f || p.x >= w || p.y >= h)
        return noLane;
    return p.y < static_cast<float> (getHeight() / 2) ? widthLane : panLane;
}

void GrainCloudPanWidthBar::mouseDown (const juce::MouseEvent& e)
{
    // A new press first ends whatever gesture is still open, even if it then starts none.
    drag.reset();
    dragLane = noLane;
    const auto m = zorelui::readModifiers (e);
    const auto lane = laneAt (e.position);
    if (! zorelui::isPlainLeftPress (m) || lane == noLane)
        return;
    dragLane = lane;
    auto& slider = sliderOf (lane);
    drag = std::make_unique<juce::Slider::ScopedDragNotification> (slider);
    lastValue = slider.getValue();
    lastX = e.position.x;
    const auto iw = static_cast<float> (juce::jmax (getWidth() - 4, 0));
    // The side is fixed at the press, so crossing the centre during a drag doesn't reverse its
    // direction. With a width of 204 the centre is at 102, and a press at 50 gives -1: dragging
    // left then widens.
    dragSide = e.position.x < iw / 2.0f + 2.0f ? -1.0f : 1.0f;
}

void GrainCloudPanWidthBar::mouseDrag (const juce::MouseEvent& e)
{
    const auto iw = static_cast<double> (juce::jmax (getWidth() - 4, 0));
    if (dragLane == noLane || ! (iw > 0.0))
        return;
    auto& slider = sliderOf (dragLane);
    const auto f = zorelui::isFine (zorelui::readModifiers (e)) ? 0.1 : 1.0;
    // Width spreads from the centre, so half the rail covers the same change of 2 that pan gets
    // from the whole rail. On a 200 px rail, 10 px to the right adds 0.2 to width on the right
    // side, takes 0.2 away on the left, and adds 0.1 to pan.
    const auto gain = dragLane == widthLane ? 4.0 * dragSide : 2.0;
    const auto v = lastValue + static_cast<double> (e.position.x - lastX) / iw * f * gain;
    slider.setValue (juce::jlimit (slider.getMinimum(), slider.getMaximum(), v), juce::sendNotificationSync);
    // Continuing from the value the slider accepted means that movement past an end isn't stored
    // up, so turning back acts at once. Working in steps also lets fine mode switch on mid-drag
    // without a jump.
    lastValue = slider.getValue();
    lastX = e.position.x;
}

void GrainCloudPanWidthBar::mouseUp (const juce::MouseEvent&)
{
    endOpenGestures();
}

void GrainCloudPanWidthBar::endOpenGestures()
{
    // Destroying the notification tells the slider that the drag has ended; with none open this
    // does nothing.
    drag.reset();
    dragLane = noLane;
}

void GrainCloudPanWidthBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto m = zorelui::readModifiers (e);
    const auto lane = laneAt (e.position);
    if (! m.left || m.ctrl || lane == noLane)
        return;
    // Any open gesture ends before the reset starts its own, so the two can't nest.
    drag.reset();
    dragLane = noLane;
    auto& slider = sliderOf (lane);
    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
}

//==============================================================================
double GrainCloudPanWidthBar::shownPan() const
{
    // The live value runs 0..1 and pan -1..1, so 0.75 becomes 0.5.
    if (panRail.liveValue.has_value())
        return 2.0 * static_cast<double> (*panRail.liveValue) - 1.0;
    return panSlider.getValue();
}

double GrainCloudPanWidthBar::shownWidthProportion() const
{
    if (widthRail.liveValue.has_value())
        return static_cast<double> (*widthRail.liveValue);
    // Uses the slider's own mapping, so a skewed range still lands where the slider would show it.
    return widthSlider.valueToProportionOfLength (widthSlider.getValue());
}

int GrainCloudPanWidthBar::widthMarker (double proportion)
{
    // Gives 1..15: a proportion of 0 gives 1, 0.5 gives 8 and 1 gives 15. The outermost LEDs, at
    // 16, are thus never width markers.
    return roundToEven (juce::jlimit (0.0, 1.0, proportion) * 14.0) + 1;
}

int GrainCloudPanWidthBar::panMarker (double pan)
{
    // Gives -16..16, one step per LED, so a pan of 0.5 marks LED 8.
    return roundToEven (juce::jlimit (-1.0, 1.0, pan) * 16.0);
}

float GrainCloudPanWidthBar::widthLedBrightness (int i, int n)
{
    // Symmetric about the centre. With n = 8, LEDs up to 7 get 0.88, LED 8 gets 0.96, LED 9 a
    // faint 0.25 and the rest 0.08.
    const auto d = std::abs (i) - n;
    if (d == 1)
        return 0.25f;
    if (d > 1)
        return 0.08f;
    return d == 0 ? 0.96f : 0.88f;
}

float GrainCloudPanWidthBar::panLedBrightness (int i, float ledX, float panX, float iw)
{
    // The seventh power makes a narrow glow. At centre pan the middle LED gets 0.05 + 0.1 + 0.8 =
    // 0.95, while an end LED has q = 0.5 and gets about 0.056.
    const auto q = juce::jlimit (0.0f, 1.0f, 1.0f - std::abs (ledX - panX) / juce::jmax (iw, 1.0f));
    return 0.05f + 0.1f * (1.0f - static_cast<float> (std::abs (i)) / 16.0f) + 0.8f * std::pow (q, 7.0f);
}

void GrainCloudPanWidthBar::setArtCached (bool shouldCache)
{
    if (shouldCache == cachedArt)
        return;
    cachedArt = shouldCache;
    railArt.reset();
    ledArt.reset();
    repaint();
}

float GrainCloudPanWidthBar::laneY (int lane) const
{
    const auto ih = juce::jmax (static_cast<float> (getHeight()) - 4.0f, 0.0f);
    // At a height of 36 the inner height is 32, which puts the width lane at y = 6 and the pan
    // lane at y = 24.
    return 2.0f + (lane == widthLane ? 0.125f : 0.6875f) * ih;
}

GrainCloudPanWidthBar::LaneShown GrainCloudPanWidthBar::laneShown (int lane) const
{
    namespace color = zorelui::color;
    const auto& rail = lane == widthLane ? widthRail : panRail;
    const auto iw = juce::jmax (static_cast<float> (getWidth()) - 4.0f, 0.0f);
    const auto cx = 2.0f + iw / 2.0f;
    const auto s = iw / 32.0f;
    const auto pan = juce::jlimit (-1.0, 1.0, shownPan());
    const auto n = widthMarker (shownWidthProportion());
    const auto panX = 2.0f + iw * static_cast<float> (pan + 1.0) / 2.0f;

    LaneShown shown;
    // Width LEDs depend on the marker alone: proportions 0.50 and 0.52 both give 8 and the same
    // alphas. Pan's alphas follow the exact position, even between two markers.
    shown.marker = lane == widthLane ? n : panMarker (pan);
    for (int i = -ledsEachSide; i <= ledsEachSide; ++i)
    {
        const auto x = cx + static_cast<float> (i) * s;
        const auto b = lane == widthLane ? widthLedBrightness (i, n) : panLedBrightness (i, x, panX, iw);
        shown.alphas[static_cast<size_t> (i + ledsEachSide)] = zorelui::alphaByte (juce::jlimit (0.0f, 1.0f, b));
    }
    shown.range = rail.displayState;
    // The painters pick these by index: 0 for the LEDs, 1 for other segments, 2 for the rail's own
    // range and 3 for that range when inverted.
    shown.colours = { zorelui::instanceAccent (&rail, color::accentPrimary), mutedText (&rail, color::textMuted),
                      zorelui::instanceAccent (&rail, color::accentTertiary),
                      zorelui::instanceAccent (&rail, color::accentTertiaryMuted) };
    return shown;
}

void GrainCloudPanWidthBar::paint (juce::Graphics& g)
{
    if (! cachedArt)
    {
        g.fillAll (zorelui::color::panelBottom.withAlpha (1.0f));
        paintLane (g, panLane, laneY (panLane));
        paintLane (g, widthLane, laneY (widthLane));
        return;
    }

    // The LEDs never touch the rail under them, so the rails and the LEDs can be
    // two images: a moving value composes only the second.
    const auto area = getLocalBounds();
    // Holds size and colours but no values, since the rails look the same at every setting. A
    // colour added to paintRails belongs here too.
    RailKey rails;
    rails.width = getWidth();
    rails.height = getHeight();
    rails.colours = { zorelui::color::panelBottom, zorelui::instanceAccent (&panRail, zorelui::color::accentMuted),
                      zorelui::instanceAccent (&widthRail, zorelui::color::accentMuted) };
    railArt.draw (g, area, rails, [this] (juce::Graphics& rg) {
        rg.fillAll (zorelui::color::panelBottom.withAlpha (1.0f));
        for (const auto lane : { panLane, widthLane })
            paintRails (rg, lane, laneY (lane));
    });

    LedKey leds;
    leds.width = getWidth();
    leds.height = getHeight();
    leds.panLeds = laneShown (panLane);
    leds.widthLeds = laneShown (widthLane);
    // This image has no background fill, so the rails show through and have to be drawn first.
    ledArt.draw (g, area, leds, [this, &leds] (juce::Graphics& lg) {
        for (const auto lane : { panLane, widthLane })
        {
            const auto& shown = lane == panLane ? leds.panLeds : leds.widthLeds;
            paintLeds (lg, lane, laneY (lane), shown);
            paintRangeSegments (lg, lane, laneY (lane), shown);
        }
    });
}

// The uncached route. Its lines have to match paintRails in place, width and alpha, or switching
// the cache would change the look.
void GrainCloudPanWidthBar::paintLane (juce::Graphics& g, int lane, float y)
{
    namespace color = zorelui::color;
    const auto& rail = lane == widthLane ? widthRail : panRail;
    const auto iw = juce::jmax (static_cast<float> (getWidth()) - 4.0f, 0.0f);
    const auto shown = laneShown (lane);

    g.setColour (zorelui::instanceAccent (&rail, color::accentMuted).withAlpha (static_cast<juce::uint8> (0x29)));
    g.drawLine (2.0f, y, iw + 2.0f, y, 0.7f);
    paintLeds (g, lane, y, shown);
    g.setColour (zorelui::instanceAccent (&rail, color::accentMuted).withAlpha (static_cast<juce::uint8> (0x1f)));
    // Drawn after the LEDs here but before them in the cached route; the result is the same
    // because the largest LED ends 1.75 px below y and this line lies at 3 px.
    g.drawLine (2.0f, y + 3.0f, iw + 2.0f, y + 3.0f, 0.5f);
    paintRangeSegments (g, lane, y, shown);
}

void GrainCloudPanWidthBar::paintRails (juce::Graphics& g, int lane, float y)
{
    const auto& rail = lane == widthLane ? widthRail : panRail;
    const auto iw = juce::jmax (static_cast<float> (getWidth()) - 4.0f, 0.0f);
    const auto muted = zorelui::instanceAccent (&rail, zorelui::color::accentMuted);
    g.setColour (muted.withAlpha (static_cast<juce::uint8> (0x29)));
    g.drawLine (2.0f, y, iw + 2.0f, y, 0.7f);
    g.setColour (muted.withAlpha (static_cast<juce::uint8> (0x1f)));
    g.drawLine (2.0f, y + 3.0f, iw + 2.0f, y + 3.0f, 0.5f);
}

void GrainCloudPanWidthBar::paintLeds (juce::Graphics& g, int lane, float y, const LaneShown& shown)
{
    const auto iw = juce::jmax (static_cast<float> (getWidth()) - 4.0f, 0.0f);
    const auto cx = 2.0f + iw / 2.0f;
    const auto s = iw / 32.0f;
    for (int i = -ledsEachSide; i <= ledsEachSide; ++i)
    {
        const auto x = cx + static_cast<float> (i) * s;
        // Width has a marker on both sides of the centre, pan just one.
        const bool marker = lane == widthLane ? std::abs (i) == shown.marker : i == shown.marker;
        const auto r = marker ? 1.75f : 1.25f;
        g.setColour (shown.colours[0].withAlpha (shown.alphas[static_cast<size_t> (i + ledsEachSide)]));
        g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
    }
}

void GrainCloudPanWidthBar::paintRangeSegments (juce::Graphics& g, int lane, float y, const LaneShown& shown)
{
    if (! shown.range.has_value())
        return;
    const auto iw = juce::jmax (static_cast<float> (getWidth()) - 4.0f, 0.0f);
    const auto cx = 2.0f + iw / 2.0f;
    const auto& state = *shown.range;
    // Takes proportions 0..1. On a 200 px rail, 0.25 to 0.5 runs from x = 52 to 102 for pan; for
    // width it is mirrored about the centre at 102, giving 52 to 77 and 127 to 152.
    const auto segment = [&] (float lo, float hi)
    {
        if (lane == panLane)
        {
            g.drawLine (2.0f + lo * iw, y + 3.0f, 2.0f + hi * iw, y + 3.0f, 1.0f);
            return;
        }
        g.drawLine (cx - lo * iw / 2.0f, y + 3.0f, cx - hi * iw / 2.0f, y + 3.0f, 1.0f);
        g.drawLine (cx + lo * iw / 2.0f, y + 3.0f, cx + hi * iw / 2.0f, y + 3.0f, 1.0f);
    };
    // Other segments come first so that the rail's own range lies on top, and they show even when
    // it has none.
    g.setColour (shown.colours[1].withAlpha (static_cast<juce::uint8> (0x59)));
    for (const auto& [lo, hi] : state.otherSegments)
        segment (lo, hi);
    if (! state.exists)
        return;
    // Inversion picks the colour and the disabled state the alpha, so the two combine freely.
    g.setColour (shown.colours[state.inverted ? 3 : 2].withAlpha (static_cast<juce::uint8> (state.disabled ? 0x33 : 0xa6)));
    for (const auto& [lo, hi] : state.rangeSegments)
        segment (lo, hi);
}
} // namespace zorel
