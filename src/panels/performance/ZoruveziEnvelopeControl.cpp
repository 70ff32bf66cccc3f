/*
 * Shows the grain envelope as a plate that narrows downward and edits it by mouse. The values live
 * in two fade sliders and a shape combo, which the constructor does not add as children; this
 * component maps the pointer to them and paints from them. Drawing and hit testing share one set
 * of measurements. A press picks the target and, for a fade, opens a drag notification; drags move
 * a virtual pointer, and the release ends the gesture. The plate is drawn through a keyed store,
 * with the shape preview and the fades painted over it.
 */
#include "panels/performance/ZoruveziEnvelopeControl.h"

#include <array>
#include <cmath>

#include "ui/CaptionStyle.h"
#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelSettingField.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
using Quad = std::array<juce::Point<float>, 4>;

constexpr float frameWidth = 1.5f;

// The corners of the plate, clockwise on screen from the top left.
Quad plateCorners (const ZoruveziEnvelopeControl::Geometry& g)
{
    return { { { g.px, 1.0f }, { g.px + g.pw, 1.0f }, { g.czx + g.cz, 1.0f + g.ch }, { g.czx, 1.0f + g.ch } } };
}

// The same convex quadrilateral with every side moved inward by d.
Quad inset (const Quad& q, float d)
{
    std::array<juce::Line<float>, 4> sides;
    for (size_t i = 0; i < 4; ++i)
    {
        const auto a = q[i], b = q[(i + 1) % 4];
        const auto dir = b - a;
        // The lower bound keeps a side of zero length from dividing by zero.
        const float len = std::max (std::hypot (dir.x, dir.y), 1.0e-6f);
        // With y pointing down and clockwise corners this normal points inward: the top side's
        // direction (1, 0) gives (0, d). Corners in the opposite order would enlarge the shape.
        const juce::Point<float> normal (-dir.y / len * d, dir.x / len * d);
        sides[i] = { a + normal, b + normal };
    }
    Quad result;
    for (size_t i = 0; i < 4; ++i)
    {
        // The extended sides meet at the inset corner.
        result[i] = sides[(i + 3) % 4].getIntersection (sides[i]);
    }
    return result;
}

juce::Path closedPath (const Quad& q, bool reversed = false)
{
    juce::Path p;
    if (reversed)
    {
        p.startNewSubPath (q[0]);
        // Stopping at 1 keeps the unsigned index from wrapping below zero.
        for (size_t i = 3; i >= 1; --i)
            p.lineTo (q[i]);
    }
    else
    {
        p.startNewSubPath (q[0]);
        for (size_t i = 1; i < 4; ++i)
            p.lineTo (q[i]);
    }
    p.closeSubPath();
    return p;
}

// The bevelled frame between the plate's outline and the outline inset by 1.5.
ZorelBeveledShape::Geometry frameGeometry (const ZoruveziEnvelopeControl::Geometry& g)
{
    ZorelBeveledShape::Geometry frame;
    // The frame takes 1.5 from opposite sides, so a height or bottom width of 3 or less has no
    // room for the inner outline; the result is then empty.
    if (g.ch <= 2.0f * frameWidth || g.cz <= 2.0f * frameWidth)
        return frame;
    const auto outer = plateCorners (g);
    const auto inner = inset (outer, frameWidth);
    frame.outline = closedPath (outer);
    // The inner outline runs the other way round, so under juce::Path's non-zero winding it cuts a
    // hole and a fill covers just the frame.
    frame.outline.addPath (closedPath (inner, true));
    const float rim = 0.3f;
    // The kit's grooves sit 1.6 inside each edge; a frame this thin takes them at its middle.
    const float groove = std::min (ZorelBeveledShape::sharedStyle().edgeInset / 2.0f, frameWidth / 2.0f);
    frame.outerEdge = closedPath (inset (outer, rim));
    frame.innerEdge = closedPath (inset (outer, frameWidth - rim));
    frame.outerGroove = closedPath (inset (outer, groove));
    frame.innerGroove = closedPath (inset (outer, frameWidth - groove));
    frame.recess = closedPath (inner);
    return frame;
}

bool fine (const juce::MouseEvent& e)
{
    return zorelui::isFine (zorelui::readModifiers (e));
}
} // namespace

juce::Path ZoruveziEnvelopeControl::Geometry::outline() const
{
    return closedPath (plateCorners (*this));
}

ZoruveziEnvelopeControl::Geometry ZoruveziEnvelopeControl::geometryFor (int width, int height)
{
    Geometry g;
    const float W = (float) width, H = (float) height;
    g.cw = std::max (W - 4.0f, 0.0f);
    g.ch = std::max (std::max (H - 12.0f, 0.0f) - 2.0f, 0.0f);
    // Unless cw limits it, the top is wider than the bottom by ch on both sides, so the slanted
    // sides run at 45 degrees. A size of 132 by 32 gives ch 18, pw 92.32, px 19.84, cz 56.32 and
    // czx 37.84.
    g.pw = std::min (0.44f * g.cw + 2.0f * g.ch, g.cw);
    g.px = 2.0f + (g.cw - g.pw) / 2.0f;
    g.cz = 0.44f * (W - 4.0f);
    g.czx = g.px + (g.pw - g.cz) / 2.0f;
    g.c = g.px + g.pw / 2.0f;
    g.f0 = 0.1f * (g.pw - 0.44f * (W - 4.0f));
    // A fade's offset from the top corner runs from f0 at value 0 to m at value 1, 3.6 to 32.16 in
    // the same example. The 14 keeps a full fade outside the shape zone, which reaches 13 from the
    // centre. On a small plate m falls back to f0 and the travel s is 0.
    g.m = std::max (g.pw / 2.0f - 14.0f, g.f0);
    g.s = g.m - g.f0;
    return g;
}

ZoruveziEnvelopeControl::ZoruveziEnvelopeControl()
{
    for (auto* slider : { &fadeInSlider, &fadeOutSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider->setRange (0.0, 1.0, 0.0001);
        slider->setDoubleClickReturnValue (true, 0.0);
        slider->addListener (this);
    }
    shapeCombo.addListener (this);
    // The first choice leaves each grain the window of its own layer; there is no global square window.
    shapeCombo.addItemList ({ "OFF", "Gaussian", "Falling Saw", "Hann", "Triangle", "Rising Saw" }, 1);
    // Ids start at 1, so OFF has index 0, the index to which the reset returns.
    shapeCombo.setSelectedId (1, juce::dontSendNotification);
    setName ("Zoruvezi envelope");
    setTooltip ("Envelope: drag or scroll over the left/right fades to adjust them; Shift or Command fine-tunes. Drag "
                "the center vertically or scroll over it to choose Shape. Right-click to reset the envelope. A layer's own "
                "longer fade still applies.");
}

ZoruveziEnvelopeControl::~ZoruveziEnvelopeControl()
{
    // Ends an open drag while its slider and the listeners are still in place, since the
    // notification object refers to the slider.
    activeGesture.reset();
    fadeInSlider.removeListener (this);
    fadeOutSlider.removeListener (this);
    shapeCombo.removeListener (this);
}

juce::Rectangle<float> ZoruveziEnvelopeControl::fadeHandleBounds (bool fadeIn) const
{
    const auto g = geometry();
    const auto v = (float) (fadeIn ? fadeInSlider : fadeOutSlider).getValue();
    const float x2 = g.handleOffset (v);
    // The handle is as long as its offset, up to the plate's height, so on a 45 degree side it
    // ends at the slanted edge.
    return { g.handleX (fadeIn, v) - 0.7f, 1.0f, 1.4f, std::min (x2, g.ch) };
}

int ZoruveziEnvelopeControl::findInteractionTarget (juce::Point<float> p) const
{
    const auto g = geometry();
    if (! (g.px <= p.x && p.x < g.px + g.pw && -2.0f <= p.y && p.y < g.ch + 4.0f))
        return none;
    // Tested before the fades, because this zone covers parts of both halves.
    if (g.c - 13.0f <= p.x && p.x < g.c + 13.0f && 1.0f <= p.y && p.y < g.ch + 1.0f)
        return shapeTarget;

    const bool fadeIn = p.x < g.c;
    const int side = fadeIn ? fadeInTarget : fadeOutTarget;
    const float d = fadeIn ? p.x - g.px : g.px + g.pw - p.x;
    // At distance d from the top corner the slanted side lies d below the top. A point 5 in is
    // thus accepted down to y 10, the last 4 being tolerance; below that, just the handle's
    // surroundings count.
    if (p.y <= 1.0f + std::min (d, g.ch) + 4.0f)
        return side;
    return fadeHandleBounds (fadeIn).expanded (4.0f).contains (p) ? side : none;
}

void ZoruveziEnvelopeControl::setFadeValueFromMouse (float x)
{
    const auto g = geometry();
    // Without travel the division below would be by zero.
    if (g.s <= 0.0f || (interactionTarget != fadeInTarget && interactionTarget != fadeOutTarget))
        return;
    const bool fadeIn = interactionTarget == fadeInTarget;
    const float offset = fadeIn ? x - g.px : g.px + g.pw - x;
    // In the 132 wide example, x 23.44 sets the fade-in to 0 and x 52 to 1; positions beyond are
    // clamped.
    fadeSlider (fadeIn).setValue (juce::jlimit (0.0f, 1.0f, (offset - g.f0) / g.s), juce::sendNotificationSync);
}

void ZoruveziEnvelopeControl::mouseDown (const juce::MouseEvent& e)
{
    activeGesture.reset();
    interactionTarget = none;
    const auto mods = zorelui::readModifiers (e);

    if (zorelui::isContextPress (mods))
    {
        showResetMenu();
        return;
    }
    if (! mods.left)
        return;

    interactionTarget = findInteractionTarget (e.position);
    lastDragPosition = virtualDragPosition = e.position;
    if (interactionTarget == shapeTarget)
    {
        // Without a selection the index is -1, which counts as the first item here.
        shapeDragStartIndex = shapeDragIndex = std::max (shapeCombo.getSelectedItemIndex(), 0);
        return;
    }
    if (interactionTarget == none)
        return;

    const bool fadeIn = interactionTarget == fadeInTarget;
    // A fine drag starts from the handle instead of jumping to the pointer.
    if (zorelui::isFine (mods))
        virtualDragPosition.x = fadeHandleBounds (fadeIn).getCentreX();
    // Opened before the first change, so that listeners see the jump to the pointer as part of the
    // drag.
    activeGesture = std::make_unique<juce::Slider::ScopedDragNotification> (fadeSlider (fadeIn));
    setFadeValueFromMouse (virtualDragPosition.x);
}

void ZoruveziEnvelopeControl::mouseDrag (const juce::MouseEvent& e)
{
    // Adding up movements lets the fine key change the speed during a drag without a jump: 10
    // pixels count as 1. The virtual position is not clamped, so a pointer dragged past the end
    // must travel back before the value moves again.
    virtualDragPosition += (e.position - lastDragPosition) * (fine (e) ? 0.1f : 1.0f);
    lastDragPosition = e.position;

    if (interactionTarget == fadeInTarget || interactionTarget == fadeOutTarget)
    {
        setFadeValueFromMouse (virtualDragPosition.x);
        return;
    }
    const int items = shapeCombo.getNumItems();
    if (interactionTarget != shapeTarget || items <= 0)
        return;
    const int dy = (int) std::nearbyint (virtualDragPosition.y - e.mouseDownPosition.y);
    // Upward steps forward, one item per 12 px.
    const int steps = (int) std::round (-(double) dy / 12.0);
    // Steps count from the index at the press: 30 pixels up give 2.5, rounded to 3, so index 1
    // becomes 4.
    const int index = juce::jlimit (0, items - 1, shapeDragStartIndex + steps);
    // Listeners hear of a new item once, not at each mouse event.
    if (index != shapeDragIndex)
    {
        shapeDragIndex = index;
        shapeCombo.setSelectedItemIndex (index, juce::sendNotificationSync);
    }
}

void ZoruveziEnvelopeControl::mouseUp (const juce::MouseEvent&)
{
    endGesture();
}

void ZoruveziEnvelopeControl::endGesture()
{
    activeGesture.reset();
    interactionTarget = none;
}

void ZoruveziEnvelopeControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto mods = zorelui::readModifiers (e);
    // Momentum events are dropped so that the shape does not run on after the scroll, and a held
    // button leaves the values to the drag.
    if (! isEnabled() || wheel.isInertial || mods.ctrl || mods.left || mods.right || mods.middle)
        return;

    const int target = findInteractionTarget (e.position);
    if (target == shapeTarget)
    {
        // The stronger axis decides, and just its sign counts: one event moves the shape by one
        // item, however large the delta.
        float d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
        if (d == 0.0f)
            return;
        if (wheel.isReversed)
            d = -d;
        const int items = shapeCombo.getNumItems();
        if (items <= 0)
            return;
        const int current = shapeCombo.getSelectedItemIndex();
        shapeCombo.setSelectedItemIndex (juce::jlimit (0, items - 1, current + (d > 0.0f ? 1 : -1)),
                                         juce::sendNotificationSync);
        return;
    }
    if (target == none)
        return;

    auto scaled = wheel;
    if (zorelui::isFine (mods))
    {
        scaled.deltaX *= 0.1f;
        scaled.deltaY *= 0.1f;
    }
    // The qualified call runs juce::Slider's own wheel handling, even if the slider's class
    // overrides it.
    fadeSlider (target == fadeInTarget).juce::Slider::mouseWheelMove (e, scaled);
}

void ZoruveziEnvelopeControl::showResetMenu()
{
    StylizedMenu menu;
    menu.addItem (resetItemId, "Reset envelope");
    // The answer comes later, possibly after this component is deleted, which the safe pointer
    // detects.
    showMenu (menu, StylizedMenu::atPointer (this),
              [safe = juce::Component::SafePointer<ZoruveziEnvelopeControl> (this)] (int result) {
                  if (safe == nullptr || result != resetItemId)
                      return;
                  for (auto* slider : { &safe->fadeInSlider, &safe->fadeOutSlider })
                  {
                      // Both sliders get a complete gesture of their own around the reset.
                      const juce::Slider::ScopedDragNotification gesture (*slider);
                      slider->setValue (slider->getDoubleClickReturnValue(), juce::sendNotificationSync);
                  }
                  safe->shapeCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
              });
}

void ZoruveziEnvelopeControl::drawPlate (juce::Graphics& g, const Geometry& geo)
{
    using namespace zorelui;
    const auto outline = geo.outline();

    if (visualEffects.metalFrames)
        frameCache.draw (this, g, getLocalBounds(), frameGeometry (geo));

    g.setColour (instanceAccent (this, color::accentMuted).withAlpha ((juce::uint8) 0x1a));
    g.fillPath (outline);
    g.setColour (instanceAccent (this, color::accentPrimary).withAlpha ((juce::uint8) 0x47));
    g.strokePath (outline, juce::PathStrokeType (0.75f));

    const auto box = geo.centreBox();
    g.setColour (color::panelBottom.withAlpha ((juce::uint8) 0xa6));
    g.fillRect (box);
    g.setColour (instanceAccent (this, color::accentPrimary).withAlpha ((juce::uint8) 0x29));
    g.drawRect (box, 0.65f);

    drawing::settingsCaptionStyle (g, this, true);
    g.drawFittedText ("SHAPE", { 0, getHeight() - 10, getWidth(), 10 }, juce::Justification::centred, 1);
}

void ZoruveziEnvelopeControl::paint (juce::Graphics& g)
{
    using namespace zorelui;
    const auto geo = geometry();

    PlateKey key;
    // The key holds what the plate's picture depends on besides its bounds. A colour newly used in
    // drawPlate() belongs here too, or a stored picture could outlast its change.
    key.colours = { instanceAccent (this, color::accentMuted), instanceAccent (this, color::accentPrimary),
                    instanceAccent (this, color::accentSecondary), color::panelBottom, color::surfaceRaised,
                    color::black, color::white };
    key.caption = discoveryMuted (this, color::textPrimary);
    key.metalFrames = visualEffects.metalFrames;
    plate.draw (g, getLocalBounds(), key, [this, &geo] (juce::Graphics& art) { drawPlate (art, geo); });

    // The caption lies below the plate and the fades stay on it, so drawing
    // these over the copy paints what drawing the caption last did.
    const auto box = geo.centreBox();
    // Neither OFF at index 0 nor a missing selection at -1 has a curve to show.
    if (const int shape = shapeCombo.getSelectedItemIndex(); shape > 0)
        ZorelSettingShape::drawPreview (this, g, juce::Rectangle<float> (22.0f, 7.0f).withCentre (box.getCentre()),
                                        shape, isEnabled());

    for (const bool fadeIn : { true, false })
    {
        const auto v = (float) fadeSlider (fadeIn).getValue();
        const float hx = geo.handleX (fadeIn, v);
        const float barBottom = 1.0f + std::min (geo.handleOffset (v), geo.ch);
        juce::Path region;
        region.startNewSubPath (fadeIn ? geo.px : geo.px + geo.pw, 1.0f);
        region.lineTo (hx, 1.0f);
        region.lineTo (hx, barBottom);
        // A handle still outside the plate's bottom corner makes this point equal to the bar's
        // foot, and the region is a triangle. Further in, the point is the bottom corner, so the
        // closing line follows the slanted side.
        region.lineTo (fadeIn ? std::min (geo.czx, hx) : std::max (geo.czx + geo.cz, hx), barBottom);
        region.closeSubPath();
        // The opacity rises with the fade from 0.08 to 0.28, so a fade of zero still shows
        // faintly.
        g.setColour (instanceAccent (this, fadeIn ? color::accentTertiary : color::accentTertiaryMuted)
                         .withAlpha (0.2f * v + 0.08f));
        g.fillPath (region);
        g.setColour (instanceAccent (this, color::accentHighlight).withAlpha ((juce::uint8) 0xeb));
        g.drawLine (hx, 1.0f, hx, barBottom, 1.35f);
    }
}
} // namespace zorel
