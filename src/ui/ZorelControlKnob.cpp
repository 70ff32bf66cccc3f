/*
 * Implements a rotary knob that paints its own dial beneath an invisible slider, which holds the
 * value and takes the mouse. PrimarySlider sorts the input into menu, secondary hooks and the
 * framework's own drag. A changed value comes back through sliderValueChanged, which decides
 * whether to repaint, and paint reads the slider afresh. The same layout places the slider and the
 * drawing, so a setter that affects it must refresh both. Derived classes supply the value arc and
 * the pointer's angle and may override the secondary hooks.
 */
#include "ui/ZorelControlKnob.h"

#include <cmath>

#include "ui/KnobAngles.h"
#include "ui/MenuHost.h"
#include "ui/PointerModifiers.h"
#include "ui/StylizedMenu.h"

namespace zorel
{
namespace
{
struct KnobStyle
{
    int width, height, captionHeight;
    float dialScale, arcOffset;
    zorelui::typography::FontRole caption;
    bool large, medium;
};

// The design measurements of a knob size: width, height and caption height in pixels, the dial's
// share of its box, and the arc's distance outside the body.
KnobStyle styleOf (int knobSize)
{
    using zorelui::typography::FontRole;
    switch (knobSize)
    {
        case 0: return { 38, 52, 10, 0.68f, 2.0f, FontRole::compactKnobLabel, false, false };
        case 1: return { 60, 68, 12, 0.76f, 2.8f, FontRole::knobLabel, false, true };
        case 2: return { 104, 116, 12, 0.88f, 3.4f, FontRole::knobLabel, true, false };
        // Any size other than 0, 1 or 2 lands here: a larger box with the dial proportions and
        // caption font of size 0.
        default: return { 68, 76, 12, 0.68f, 2.0f, FontRole::compactKnobLabel, false, false };
    }
}

juce::Colour withAlpha (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) alpha);
}

float fineFactor (const zorelui::PointerModifiers& m)
{
    return zorelui::isFine (m) ? 0.1f : 1.0f;
}

// The primary slider draws nothing, yet the framework repaints it (and so the
// knob under it) on every value change and hover. In its place this image paints
// nothing and swallows the invalidations, so only the knob decides when the dial
// is redrawn.
struct NothingToPaint final : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return false; }
    bool invalidate (const juce::Rectangle<int>&) override { return false; }
    void releaseResources() override {}
};
} // namespace

//==============================================================================
juce::Point<int> ZorelControlKnobBase::designSize (int knobSize)
{
    const auto style = styleOf (knobSize);
    return { style.width, style.height };
}

ZorelControlKnobBase::Layout ZorelControlKnobBase::layoutFor (int w, int h, int knobSize, int anchor,
                                                              int labelPlacement)
{
    const auto style = styleOf (knobSize);
    Layout layout;

    int ax = 0, ay = 0, aw = w, ah = h;
    // A component no larger than the design in both directions is used whole. Otherwise each side
    // is capped at the design size and the anchor places the result: size 1 (60 x 68) in 100 x 60
    // with anchor 4 gives a 60 x 60 area at x = 20, y = 0.
    if (! (style.width >= w && style.height >= h))
    {
        aw = std::min (style.width, w);
        ah = std::min (style.height, h);
        // Anchors 0 to 8 count through a 3 x 3 grid row by row, and higher ones mean the centre.
        // Anchor 5 is column 2, row 1: right edge, middle height.
        const int column = anchor > 8 ? 1 : anchor % 3;
        const int row = anchor > 8 ? 1 : anchor / 3;
        ax = column == 0 ? 0 : column == 2 ? w - aw : (w - aw) / 2;
        ay = row == 0 ? 0 : row == 2 ? h - ah : (h - ah) / 2;
    }
    layout.knobArea = { ax, ay, aw, ah };

    // Limited to the available height so that the dial's height ah - lh cannot go negative.
    const int lh = std::min (ah, style.captionHeight);
    if (labelPlacement == 0)
    {
        layout.caption = { ax, ay - 1, aw, lh };
        layout.dialArea = { ax, ay + lh, aw, ah - lh };
    }
    else if (labelPlacement == 1)
    {
        layout.caption = { ax, ay + ah - lh - 2, aw, lh };
        layout.dialArea = { ax, ay + 2, aw, ah - lh };
    }
    else
    {
        // With other placements the caption rectangle stays empty, which makes drawArtBelow skip
        // the text, and the dial gets the whole area.
        layout.dialArea = layout.knobArea;
    }

    const auto& area = layout.dialArea;
    layout.slider = { area.getX() + 1, area.getY() + 1, std::max (area.getWidth() - 2, 0),
                      std::max (area.getHeight() - 2, 0) };

    auto& g = layout.geometry;
    g.bounds = layout.knobArea.toFloat();
    g.dial = layout.slider.toFloat();
    g.centre = g.dial.getCentre();
    // The shorter side decides. Size 1 at 60 x 68 with the caption above leaves a slider of 58 x
    // 54, so the diameter is 54 * 0.76 = 41.04, the radius 20.52 and the arc radius 23.32.
    g.diameter = std::min (g.dial.getWidth(), g.dial.getHeight()) * style.dialScale;
    g.radius = g.diameter / 2.0f;
    g.arcRadius = g.radius + style.arcOffset;
    g.large = style.large;
    g.medium = style.medium;
    return layout;
}

//==============================================================================
ZorelControlKnobBase::ZorelControlKnobBase (juce::String name)
    : labelText (std::move (name)), primarySlider (*this, labelText)
{
    setName (labelText);
    primarySlider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    primarySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    primarySlider.setLookAndFeel (&invisibleLook);
    primarySlider.setColour (juce::Slider::thumbColourId, zorelui::color::transparent);
    primarySlider.setColour (juce::Slider::rotarySliderFillColourId, zorelui::color::transparent);
    primarySlider.addListener (this);
    // The slider takes ownership of this object.
    primarySlider.setCachedComponentImage (new NothingToPaint());
    addAndMakeVisible (primarySlider);
    // Gives the first value change a real position to be compared with.
    displayedProportion = proportionOfValue();
}

ZorelControlKnobBase::~ZorelControlKnobBase()
{
    // Detached while the slider still exists, because the framework expects a look not to be in
    // use when it is destroyed.
    primarySlider.setLookAndFeel (nullptr);
    primarySlider.removeListener (this);
}

void ZorelControlKnobBase::setLabelText (const juce::String& text)
{
    if (text == labelText)
        return;
    labelText = text;
    setName (text);
    primarySlider.setName (text);
    repaint();
}

void ZorelControlKnobBase::setKnobSize (int size)
{
    if (size == knobSize)
        return;
    knobSize = size;
    // The knob's own bounds have not changed, so the framework would not call this; without it the
    // slider would keep the area of the old layout.
    resized();
    repaint();
}

void ZorelControlKnobBase::setAnchor (int anchorIndex)
{
    if (anchorIndex == anchor)
        return;
    anchor = anchorIndex;
    resized();
    repaint();
}

void ZorelControlKnobBase::setLabelPlacement (int placement)
{
    if (placement == labelPlacement)
        return;
    labelPlacement = placement;
    resized();
    repaint();
}

void ZorelControlKnobBase::setDiscreteSteps (int steps)
{
    if (steps == discreteSteps)
        return;
    // 0 means continuous, 1 holds the pointer at the start, and n above 1 gives n positions. The
    // slider's value is left alone here; just the drawing follows at once.
    discreteSteps = std::max (steps, 0);
    repaint();
}

juce::Point<float> ZorelControlKnobBase::dialCentre() const
{
    return currentLayout().geometry.centre;
}

juce::Rectangle<int> ZorelControlKnobBase::labelArea() const
{
    return currentLayout().caption;
}

void ZorelControlKnobBase::resized()
{
    primarySlider.setBounds (currentLayout().slider);
}

float ZorelControlKnobBase::proportionOfValue()
{
    return (float) std::clamp (primarySlider.valueToProportionOfLength (primarySlider.getValue()), 0.0, 1.0);
}

float ZorelControlKnobBase::snappedProportion() const
{
    const int n = discreteSteps;
    if (n == 1)
        return 0.0f;
    if (n > 1)
        return std::round (displayedProportion * (float) (n - 1)) / (float) (n - 1);
    return displayedProportion;
}

void ZorelControlKnobBase::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &primarySlider)
        return;
    const float q = proportionOfValue();
    // A continuous knob skips repaints for moves of a tenth of a percent or less.
    if (std::abs (q - displayedProportion) > 0.001f || (discreteSteps > 0 && q != displayedProportion))
    {
        // Stored only when a repaint follows, so small moves are measured from the last stored
        // position and add up until they pass the threshold.
        displayedProportion = q;
        repaint();
    }
}

//==============================================================================
void ZorelControlKnobBase::strokeKnobArc (juce::Graphics& g, juce::Point<float> centre, float radius,
                                          float fromAngle, float toAngle, float thickness)
{
    if (g.getClipBounds().isEmpty())
        return;
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    if (arc.isEmpty())
        return;
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ZorelControlKnobBase::paintShadow (juce::Graphics& g, const KnobGeometry& geometry)
{
    const float d = geometry.diameter;
    // The shadow is rendered in physical pixels and scaled back when drawn, because its blur
    // radius and offset are whole numbers. The image depends on diameter and scale alone, so a
    // dial that merely moves reuses it.
    const float s = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    if (shadowImage.isNull() || shadowDiameter != d || shadowScale != s)
    {
        // Leaves 14 units around the body, enough for the blur of 5 plus the downward offset of 7.
        // A diameter of 41.04 at scale 2 needs 69.04 * 2, rounded up to 139 pixels.
        const int side = std::max (1, (int) std::ceil ((d + 28.0f) * s));
        shadowImage = juce::Image (juce::Image::ARGB, side, side, true);
        juce::Graphics sg (shadowImage);
        juce::Path body;
        body.addEllipse (14.0f * s, 14.0f * s, d * s, d * s);
        const juce::DropShadow shadow (withAlpha (zorelui::color::black, 173), std::max (1, juce::roundToInt (5.0f * s)),
                                       { juce::roundToInt (s), juce::roundToInt (7.0f * s) });
        shadow.drawForPath (sg, body);
        shadowDiameter = d;
        shadowScale = s;
    }
    if (g.getClipBounds().isEmpty())
        return;
    // The 14 units are taken off again here so that the body in the image lies exactly under the
    // dial.
    g.drawImageTransformed (shadowImage,
                            juce::AffineTransform::scale (1.0f / s)
                                .translated (geometry.centre.x - geometry.radius - 14.0f,
                                             geometry.centre.y - geometry.radius - 14.0f));
}

void ZorelControlKnobBase::setArtCached (bool shouldCache)
{
    if (shouldCache == cachedArt)
        return;
    cachedArt = shouldCache;
    artBelow.reset();
    artAbove.reset();
    repaint();
}

// Both layers share this key. The value is deliberately no part of it: turning the knob redraws
// the arc and the pointer while the art stays. Anything new that drawArtBelow or drawArtAbove
// reads belongs in here.
ZorelControlKnobBase::ArtKey ZorelControlKnobBase::artKey() const
{
    namespace color = zorelui::color;
    ArtKey key;
    key.width = getWidth();
    key.height = getHeight();
    key.knobSize = knobSize;
    key.anchor = anchor;
    key.labelPlacement = labelPlacement;
    key.label = labelText;
    key.shadows = zorelui::visualEffects.knobShadows;
    key.colours = { zorelui::instanceAccent (this, color::accentPrimary), color::black, color::white, color::knobTop,
                    color::knobMid, color::knobLow, color::knobBottom };
    return key;
}

// Drawn before the value arcs: the caption and the drop shadow.
void ZorelControlKnobBase::drawArtBelow (juce::Graphics& g, const Layout& layout)
{
    const auto& geo = layout.geometry;
    if (! layout.caption.isEmpty())
    {
        g.setFont (zorelui::typography::font (styleOf (knobSize).caption));
        g.setColour (withAlpha (zorelui::instanceAccent (this, zorelui::color::accentPrimary), 230));
        g.drawFittedText (labelText.toUpperCase(), layout.caption, juce::Justification::centred, 1);
    }
    if (zorelui::visualEffects.knobShadows && geo.diameter > 0.0f)
        paintShadow (g, geo);
}

// Drawn over the value arcs: the rim, the body, its bezel rings and the hub.
void ZorelControlKnobBase::drawArtAbove (juce::Graphics& g, const KnobGeometry& geo)
{
    const float d = geo.diameter, r = geo.radius;
    const float x = geo.centre.x - r, y = geo.centre.y - r;

    g.setColour (withAlpha (zorelui::color::black, 230));
    // The rim reaches 1.3 beyond the body. A value arc 1.2 wide at offset 2.0 begins 1.4 out and
    // so just clears it. The lower limits here and below keep the sizes of very small dials from
    // going negative.
    g.fillEllipse (x - 1.3f, y - 1.3f, std::max (d + 2.6f, 0.0f), std::max (d + 2.6f, 0.0f));

    juce::ColourGradient body (zorelui::color::knobTop, x, y, zorelui::color::knobBottom, x, y + d, false);
    body.addColour (0.34, zorelui::color::knobMid);
    body.addColour (0.68, zorelui::color::knobLow);
    g.setGradientFill (body);
    g.fillEllipse (x, y, d, d);

    g.setColour (withAlpha (zorelui::color::white, 51));
    g.drawEllipse (x + 1.0f, y + 1.0f, std::max (d - 2.0f, 0.0f), std::max (d - 2.0f, 0.0f), 0.8f);

    const auto accent = zorelui::instanceAccent (this, zorelui::color::accentPrimary);
    g.setColour (withAlpha (accent, 97));
    g.drawEllipse (x + 2.2f, y + 2.2f, std::max (d - 4.4f, 0.0f), std::max (d - 4.4f, 0.0f), 0.75f);

    const float rc = geo.heavy() ? 5.5f : 4.0f;
    g.setColour (withAlpha (zorelui::color::black, 191));
    g.fillEllipse (juce::Rectangle<float> (2.0f * rc, 2.0f * rc).withCentre (geo.centre));
    g.setColour (withAlpha (zorelui::color::white, 31));
    g.fillEllipse (juce::Rectangle<float> (0.7f * rc, 0.7f * rc).withCentre (geo.centre));
}

void ZorelControlKnobBase::drawPointer (juce::Graphics& g, const KnobGeometry& geo)
{
    const bool heavy = geo.heavy();
    const float a = pointerAngle();
    // Angle 0 points up, as for the arcs. The line runs from 18 % to 86 % of the radius, which is
    // 3.7 to 17.6 for a radius of 20.52.
    const juce::Point<float> direction (std::sin (a), -std::cos (a));
    const auto inner = geo.centre + direction * (0.18f * geo.radius);
    const auto outer = geo.centre + direction * (0.86f * geo.radius);
    const juce::Point<float> offset (0.7f, 0.7f);
    g.setColour (withAlpha (zorelui::color::black, 194));
    // The dark line, wider and shifted by 0.7, goes first so that it shows as the pointer's
    // shadow.
    g.drawLine ({ inner + offset, outer + offset }, heavy ? 2.4f : 1.9f);
    g.setColour (withAlpha (zorelui::instanceAccent (this, zorelui::color::accentPrimary), 242));
    g.drawLine ({ inner, outer }, heavy ? 1.7f : 1.35f);
}

void ZorelControlKnobBase::paint (juce::Graphics& g)
{
    // Read again here so that the drawing shows the slider's present value, even if the change was
    // too small to cause a repaint or came without a notification.
    displayedProportion = proportionOfValue();
    const auto layout = currentLayout();
    const auto& geo = layout.geometry;

    if (! cachedArt)
    {
        drawArtBelow (g, layout);
        drawValueArc (g, geo);
        drawArtAbove (g, geo);
        drawPointer (g, geo);
        return;
    }

    // The arcs lie between the shadow and the body, so the art is kept as two layers.
    const auto key = artKey();
    artBelow.draw (g, getLocalBounds(), key, [this, &layout] (juce::Graphics& ig) { drawArtBelow (ig, layout); });
    drawValueArc (g, geo);
    // The rim's edge, with a pixel for its smoothing.
    const auto body = juce::Rectangle<float> (geo.diameter + 4.6f, geo.diameter + 4.6f).withCentre (geo.centre);
    // The rim adds 2.6 to the diameter and the margin one pixel on either side, 4.6 in all. The
    // upper layer's image covers just this box instead of the whole component.
    artAbove.draw (g, body.getSmallestIntegerContainer(), key, [this, &geo] (juce::Graphics& ig) { drawArtAbove (ig, geo); });
    drawPointer (g, geo);
}

//==============================================================================
bool ZorelControlKnobBase::isCenterTick (float) const
{
    return false;
}

// False means there is no secondary control, and the rest of that press is ignored. An override
// that returns true receives dragSecondary for the moves and endSecondaryDrag on release.
bool ZorelControlKnobBase::beginSecondaryDrag (const juce::MouseEvent&)
{
    return false;
}

void ZorelControlKnobBase::dragSecondary (const juce::MouseEvent&) {}

void ZorelControlKnobBase::endSecondaryDrag() {}

void ZorelControlKnobBase::secondaryWheel (float, bool) {}

void ZorelControlKnobBase::switchPolarity() {}

void ZorelControlKnobBase::showControlMenu()
{
    StylizedMenu menu;
    menu.addItem (1, "Reset Value", true, false);
    // The result may arrive after the knob has been deleted, so the callback holds a SafePointer
    // and checks it before touching the slider.
    showMenu (menu, StylizedMenu::atPointer (&primarySlider),
              [safe = juce::Component::SafePointer<ZorelControlKnobBase> (this)] (int result) {
                  if (result != 1 || safe == nullptr)
                      return;
                  auto& slider = safe->primarySlider;
                  // Wraps the reset in a drag start and end, so listeners see one complete
                  // gesture. The synchronous notification makes the value change arrive inside it.
                  const juce::Slider::ScopedDragNotification gesture (slider);
                  slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
              });
}

//==============================================================================
void ZorelControlKnobContinuous::drawValueArc (juce::Graphics& g, const KnobGeometry& geometry)
{
    g.setColour (withAlpha (zorelui::instanceAccent (this, zorelui::color::accentPrimary), 209));
    // Ends at the angle drawPointer uses, so arc and pointer agree for stepped knobs too.
    strokeKnobArc (g, geometry.centre, geometry.arcRadius, knobAngles::start, pointerAngle(),
                   geometry.heavy() ? 1.75f : 1.2f);
}

float ZorelControlKnobContinuous::pointerAngle() const
{
    return knobAngles::linear (snappedProportion());
}

//==============================================================================
ZorelControlKnobBase::PrimarySlider::PrimarySlider (ZorelControlKnobBase& owner, const juce::String& name)
    : FineTuneSlider (name), knob (&owner)
{
}

void ZorelControlKnobBase::PrimarySlider::mouseDown (const juce::MouseEvent& e)
{
    // Both flags start clear, so a press that returns early below has its moves and its release
    // ignored.
    secondaryDragActive = primaryDragActive = false;
    const auto m = zorelui::readModifiers (e);

    // Tested before the left button, since a menu press need not use it. Of the modifiers further
    // down, Alt wins over Ctrl when both are held.
    if (zorelui::isKnobMenuPress (m))
    {
        knob->showControlMenu();
        return;
    }
    if (! m.left)
        return;
    // Alt never reaches the framework, whose Alt-click would reset the value.
    if (m.alt)
    {
        knob->switchPolarity();
        return;
    }
    if (m.ctrl)
    {
        secondaryDragActive = knob->beginSecondaryDrag (e);
        return;
    }
    primaryDragActive = true;
    // Real and virtual pointer start together; Shift lets them drift apart in mouseDrag.
    lastDragPosition = virtualDragPosition = e.position;
    FineTuneSlider::mouseDown (e);
}

void ZorelControlKnobBase::PrimarySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (secondaryDragActive)
    {
        knob->dragSecondary (e);
        return;
    }
    if (! primaryDragActive)
        return;
    // Per event, so pressing or releasing Shift mid-drag changes the speed from
    // there on without a jump.
    virtualDragPosition += (e.position - lastDragPosition) * fineFactor (zorelui::readModifiers (e));
    // The next event then adds just its own movement: 30 pixels with Shift and 10 without move the
    // virtual pointer by 3 + 10 = 13.
    lastDragPosition = e.position;
    // Rounding applies to the forwarded event alone. The virtual position keeps its fractions, so
    // ten fine moves of one pixel add up to one pixel.
    if (isEnabled())
        FineTuneSlider::mouseDrag (e.withNewPosition (virtualDragPosition.roundToInt()));
}

void ZorelControlKnobBase::PrimarySlider::mouseUp (const juce::MouseEvent& e)
{
    // The framework gets a release only for a press it was given, which keeps its drag start and
    // end paired.
    if (secondaryDragActive)
        knob->endSecondaryDrag();
    else if (primaryDragActive)
        FineTuneSlider::mouseUp (e);
    secondaryDragActive = primaryDragActive = false;
}

void ZorelControlKnobBase::PrimarySlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto m = zorelui::readModifiers (e);
    // Presses with these modifiers or the right button have meanings of their own in mouseDown, so
    // they must not also reset the value.
    if (m.ctrl || m.alt || m.right)
        return;
    if (isEnabled())
        FineTuneSlider::mouseDoubleClick (e);
}

void ZorelControlKnobBase::PrimarySlider::mouseWheelMove (const juce::MouseEvent& e,
                                                          const juce::MouseWheelDetails& wheel)
{
    const auto m = zorelui::readModifiers (e);
    // Momentum events would keep turning the knob after the fingers have left, and a wheel turn
    // with a button held would interfere with the drag.
    if (wheel.isInertial || m.left || m.right || m.middle)
        return;
    if (m.ctrl)
    {
        knob->secondaryWheel (wheel.deltaY, zorelui::isFine (m));
        return;
    }
    // A stepped knob moves one position per event, however large the delta; scaled down as below,
    // a fine movement might never reach the next step.
    if (knob->getDiscreteSteps() > 0 && wheel.deltaY != 0.0f)
    {
        stepByWheel (wheel.deltaY);
        return;
    }
    auto scaled = wheel;
    scaled.deltaX *= fineFactor (m);
    scaled.deltaY *= fineFactor (m);
    FineTuneSlider::mouseWheelMove (e, scaled);
}

void ZorelControlKnobBase::PrimarySlider::stepByWheel (float deltaY)
{
    const int n = knob->getDiscreteSteps();
    const double lo = getMinimum(), range = getMaximum() - lo;
    double target = lo;
    if (n > 1)
    {
        // The nearest step to the present value, then one up or down. With 5 steps over 0..1, a
        // value of 0.6 gives floor (2.9) = 2, so scrolling up leads to 3 and 0.75. The clamp stops
        // at the end positions, and the small constant avoids dividing by an empty range.
        const int index = (int) std::floor ((n - 1) * (getValue() - lo) / std::max (range, 0.000001) + 0.5)
                          + (deltaY > 0.0f ? 1 : -1);
        target = lo + std::clamp (index, 0, n - 1) * range / (n - 1);
    }
    const juce::Slider::ScopedDragNotification gesture (*this);
    setValue (target, juce::sendNotificationSync);
}

// Rounds a value attempted by the framework to the nearest step, spaced as in stepByWheel, so
// dragging and scrolling reach the same values. With 5 steps over 20..100, 47 gives floor (1.35 +
// 0.5) = 1 and becomes 40. A single step returns the minimum before n - 1 can become a divisor.
double ZorelControlKnobBase::PrimarySlider::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    const int n = knob->getDiscreteSteps();
    if (n <= 0)
        return attemptedValue;
    const double lo = getMinimum(), range = getMaximum() - lo;
    if (n == 1)
        return lo;
    const double index =
        std::clamp (std::floor ((attemptedValue - lo) / std::max (range, 0.000001) * (n - 1) + 0.5), 0.0,
                    (double) (n - 1));
    return lo + index * range / (n - 1);
}
} // namespace zorel
