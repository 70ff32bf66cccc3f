/*
 * Shows two sliders as a draggable dot on a pad and draws grain flashes as short streaks between
 * the dot and the rim. The sliders hold the position: dragging the handle sets them, their change
 * callback runs resized, and that moves the handle. Everything else reads the dot from the
 * handle's bounds, so glows and streaks match what is on screen. Painting lays down a cached
 * background first and then the flashes, whose shape is computed afresh from their age at each
 * paint. Both sliders must outlive the view, which listens to them and may hold drags open on
 * them.
 */
#include "panels/performance/GrainCloudView.h"

#include <cmath>

#include "ui/AlphaByte.h"
#include "ui/EmbeddedArt.h"
#include "ui/PointerModifiers.h"
#include "ui/UiEnvironment.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Wraps into 0 to 1 for negative input as well: -0.25 gives 0.75.
float fractionOf (float v)
{
    const auto f = v - std::trunc (v);
    return f < 0.0f ? f + 1.0f : f;
}

// A repeatable scatter value between 0 and 1: the same seed gives the same result, so a streak
// doesn't jitter from frame to frame.
float hashOf (float v)
{
    return fractionOf (std::sin (v * 12.9898f) * 43758.5453f);
}

juce::Colour accentWithAlpha (const juce::Component* c, juce::Colour colour, float alpha)
{
    return zorelui::instanceAccent (c, colour).withAlpha (zorelui::alphaByte (alpha));
}

// Ages are this minus a flash's startMs, so start times have to be stamped from the same clock.
double nowMilliseconds()
{
    return zorelui::environment::nowSeconds() * 1000.0;
}
} // namespace

//==============================================================================
GrainCloudView::XYHandle::XYHandle (GrainCloudView& o) : owner (o) {}

GrainCloudView::XYHandle::~XYHandle() = default;

void GrainCloudView::XYHandle::mouseDown (const juce::MouseEvent& e)
{
    // Any other press opens no drag, and mouseDrag then ignores the movement that follows.
    if (! zorelui::isPlainLeftPress (zorelui::readModifiers (e)))
        return;
    owner.yDrag.reset();
    owner.xDrag.reset();
    // Positions are taken relative to the view because the handle itself moves under the pointer.
    const auto p = e.getEventRelativeTo (&owner).position;
    // Remembering where in the handle it was grabbed keeps the dot from jumping to the pointer on
    // the first movement.
    grabOffset = p - owner.dotCentre();
    lastPos = accPos = p;
    owner.xDrag.emplace (owner.xSlider);
    owner.yDrag.emplace (owner.ySlider);
}

void GrainCloudView::XYHandle::mouseDrag (const juce::MouseEvent& e)
{
    if (! owner.xDrag.has_value() || ! owner.yDrag.has_value())
        return;
    const auto p = e.getEventRelativeTo (&owner).position;
    const auto f = zorelui::isFine (zorelui::readModifiers (e)) ? 0.1f : 1.0f;
    // Movement is added up step by step, so switching fine mode during a drag causes no jump: 50
    // pixels in fine mode move the dot 5. The sum isn't limited, so a pointer that went past the
    // edge must come back as far before the dot follows.
    accPos += (p - lastPos) * f;
    lastPos = p;

    const auto [m, iw, ih] = owner.inner();
    // A view without inner area would divide by zero below.
    if (! (iw > 0.0f && ih > 0.0f))
        return;
    const auto c = accPos - grabOffset;
    // In a 200 by 100 view m is 5, iw 190 and ih 90, so c = (100, 27.5) gives px = 95 / 190 = 0.5
    // and py = 67.5 / 90 = 0.75. Y is flipped because values grow upwards.
    const auto px = juce::jlimit (0.0f, 1.0f, (c.x - m) / iw);
    const auto py = juce::jlimit (0.0f, 1.0f, (m + ih - c.y) / ih);
    owner.xSlider.setValue (owner.xSlider.proportionOfLengthToValue (px), juce::sendNotificationSync);
    owner.ySlider.setValue (owner.ySlider.proportionOfLengthToValue (py), juce::sendNotificationSync);
}

void GrainCloudView::XYHandle::mouseUp (const juce::MouseEvent&)
{
    owner.yDrag.reset();
    owner.xDrag.reset();
}

void GrainCloudView::XYHandle::paint (juce::Graphics& g)
{
    g.setColour (zorelui::instanceAccent (this, zorelui::color::accentHighlight));
    // The disc is 7 pixels across in an 18-pixel handle, which leaves a wider area to grab.
    g.fillEllipse ((static_cast<float> (getWidth()) - 7.0f) / 2.0f, (static_cast<float> (getHeight()) - 7.0f) / 2.0f,
                   7.0f, 7.0f);
}

//==============================================================================
GrainCloudView::GrainCloudView (juce::Slider& x, juce::Slider& y)
    : xSlider (x),
      ySlider (y),
      reticle (EmbeddedArt::acquire()->reticle())
{
    // It fills itself whole; what lies beneath it never needs drawing for it.
    setOpaque (true);
    background.setOpaque (true);
    handle.setName ("Cloud XY handle");
    addAndMakeVisible (handle);
    handle.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    xSlider.addListener (this);
    ySlider.addListener (this);
}

GrainCloudView::~GrainCloudView()
{
    // Open drags refer to the sliders, so they are closed before the view lets go of them.
    endOpenGestures();
    xSlider.removeListener (this);
    ySlider.removeListener (this);
}

void GrainCloudView::endOpenGestures()
{
    yDrag.reset();
    xDrag.reset();
}

void GrainCloudView::sliderValueChanged (juce::Slider*)
{
    // Runs the layout directly: the view's size hasn't changed, only the dot's place.
    resized();
}

GrainCloudView::Inner GrainCloudView::inner() const noexcept
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // The margin is 5% of the shorter side, equal on all four sides.
    const auto m = juce::jmin (w, h) * (1.0f - 0.9f) / 2.0f;
    return { m, juce::jmax (w - 2.0f * m, 0.0f), juce::jmax (h - 2.0f * m, 0.0f) };
}

juce::Point<float> GrainCloudView::dotCentre() const noexcept
{
    // With an 18-pixel handle this returns exactly the whole-pixel point that resized chose, not
    // the unrounded slider position.
    const auto b = handle.getBounds();
    return { static_cast<float> (b.getX() + b.getWidth() / 2), static_cast<float> (b.getY() + b.getHeight() / 2) };
}

void GrainCloudView::resized()
{
    const auto [m, iw, ih] = inner();
    const auto px = static_cast<float> (xSlider.valueToProportionOfLength (xSlider.getValue()));
    const auto py = static_cast<float> (ySlider.valueToProportionOfLength (ySlider.getValue()));
    const auto x = static_cast<int> (std::nearbyint (m + iw * px));
    const auto y = static_cast<int> (std::nearbyint (m + ih * (1.0f - py)));
    handle.setBounds (x - 9, y - 9, 18, 18);
    // Moving the handle repaints only its own area, but the glows and streaks elsewhere follow the
    // dot as well.
    repaint();
}

//==============================================================================
void GrainCloudView::paint (juce::Graphics& g)
{
    paints.note (g);
    paintBackground (g);
    paintFlashes (g);
}

// The art that changes only with the size, the colours and the dot is composed
// once at the device's pixel scale; a frame of flashes copies it and draws them over it.
void GrainCloudView::paintBackground (juce::Graphics& g)
{
    // Holds what drawStaticArt reads apart from the size, which is passed as the bounds. Moving
    // the dot therefore changes the key.
    BackgroundKey key;
    key.dot = dotCentre();
    key.fill = zorelui::color::panelBottom;
    key.tint = zorelui::instanceAccent (this, zorelui::color::accentPrimary);
    key.reticle = reticle;
    background.draw (g, getLocalBounds(), key, [this] (juce::Graphics& ig) { drawStaticArt (ig); });
}

void GrainCloudView::setDrawnDirectly (bool direct)
{
    background.setDrawnDirectly (direct);
    repaint();
}

void GrainCloudView::drawStaticArt (juce::Graphics& g)
{
    namespace color = zorelui::color;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // Full alpha is forced because the view is declared opaque and must cover every pixel.
    g.fillAll (color::panelBottom.withAlpha (1.0f));

    // The image serves as a mask: its alpha is filled with the current colour, so one without an
    // alpha channel is skipped. Width and height are scaled separately to fill the view.
    if (reticle.isValid() && reticle.hasAlphaChannel())
    {
        g.setColour (accentWithAlpha (this, color::accentPrimary, 0x59 / 255.0f));
        g.drawImageTransformed (reticle,
                                juce::AffineTransform::scale (w / static_cast<float> (reticle.getWidth()),
                                                              h / static_cast<float> (reticle.getHeight())),
                                true);
    }

    paintEdgeGlows (g, dotCentre());
}

void GrainCloudView::paintEdgeGlows (juce::Graphics& g, juce::Point<float> hc)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto [m, iw, ih] = inner();
    struct Glow
    {
        juce::Point<float> edge;
        float distance, reach;
    };
    // Each glow sits on one edge level with the dot. Its distance counts from the inner area's
    // border and its reach is 45% of the inner extent: with iw = 190 it fades out 85.5 pixels
    // away, so a centred dot lights none.
    const Glow glows[] = { { { 0.0f, hc.y }, hc.x - m, 0.45f * iw },
                           { { w, hc.y }, m + iw - hc.x, 0.45f * iw },
                           { { hc.x, 0.0f }, hc.y - m, 0.45f * ih },
                           { { hc.x, h }, m + ih - hc.y, 0.45f * ih } };
    const auto accent = zorelui::instanceAccent (this, zorelui::color::accentPrimary);
    const auto radius = 0.48f * juce::jmin (w, h);
    for (const auto& glow : glows)
    {
        const auto q = glow.distance / glow.reach;
        // A view without inner area can give 0 / 0, which counts as no glow.
        const auto f = std::isnan (q) ? 0.0f : juce::jmax (0.0f, 1.0f - q);
        if (! (f > 0.0f) || ! (radius > 0.0f))
            continue;
        juce::ColourGradient gradient (accent.withAlpha (zorelui::alphaByte (0.32f * f * f)), glow.edge,
                                       accent.withAlpha (static_cast<juce::uint8> (0)),
                                       glow.edge.translated (radius, 0.0f), true);
        // The extra stop makes the light drop quickly near the edge and trail off after it.
        // Strength goes with the square of f: f = 0.5 starts at 0.32 * 0.25 = 0.08.
        gradient.addColour (0.18, accent.withAlpha (zorelui::alphaByte (0.13f * f * f)));
        g.setGradientFill (gradient);
        g.fillRect (getLocalBounds());
    }
}

// Angles start at the top and run clockwise, with one sector for each loaded item and 8% left free
// at either side. With loadedCount 4, ordinal 1, position 0.5 and pan 0, t is 0.5 and the angle 45
// degrees, the middle of the second quarter.
float GrainCloudView::flashAngle (const GrainFlash& flash)
{
    const auto n = flash.loadedCount >= 2 ? flash.loadedCount : 1;
    const auto sector = 2.0f * pi / static_cast<float> (n);
    const auto pad = flash.loadedCount >= 2 ? 0.08f * sector : 0.0f;
    const auto k = juce::jlimit (0, n - 1, flash.ordinal);
    const auto base = static_cast<float> (k) * sector - pi / 2.0f;
    const auto span = juce::jmax (sector - 2.0f * pad, 0.01f);
    // A lone item owns the whole circle, so its position wraps round; with several, the clamp
    // keeps a flash inside its own sector.
    const auto t = flash.loadedCount <= 1 ? fractionOf (flash.position + 0.42f * flash.pan + 1.0f)
                                          : juce::jlimit (0.0f, 1.0f, 0.82f * flash.position + 0.18f * (0.5f * flash.pan + 0.5f));
    return base + pad + t * span;
}

std::optional<GrainCloudView::Streak> GrainCloudView::streakFor (const GrainFlash& flash, float age) const
{
    // An age below zero hasn't started yet. This test also turns away a lifetime of zero, so the
    // division by it further down is never reached.
    if (! flash.active || age < 0.0f || age >= flash.lifetimeMs)
        return std::nullopt;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto theta = flashAngle (flash);
    const auto ja = hashOf (flash.seed + 3.0f), jb = hashOf (flash.seed + 5.0f);
    // Straight left or right the rim lies 0.56 to 0.64 of the width from the centre, beyond the
    // view's edge at 0.5. The two hashes vary the axes separately.
    const juce::Point<float> rim { w / 2.0f + std::cos (theta) * w * (0.56f + 0.08f * ja),
                                   h / 2.0f + std::sin (theta) * h * (0.58f + 0.10f * jb) };
    const auto dot = dotCentre();
    const bool outgoing = flash.direction >= 0;
    const auto a = outgoing ? dot : rim, b = outgoing ? rim : dot;

    const auto reach = 0.43f * juce::jmin (w, h);
    // The rate bends the path by its pitch: 1 is straight, 2 gives 0.5 * 0.34 of reach and 0.5 the
    // same to the other side, with the limit at 4 and 0.25. The floor of 0.001 keeps log2 finite.
    const auto bend = juce::jlimit (-1.0f, 1.0f, std::log2 (juce::jmax (flash.rate, 0.001f)) * 12.0f / 24.0f) * reach * 0.34f;
    const auto chord = b - a;
    const auto length = chord.getDistanceFromOrigin();
    // When both ends coincide there is no direction to normalise, so a fixed one stands in.
    const auto dir = length > 0.0001f ? chord / length : juce::Point<float> { 1.0f, 0.0f };
    const auto q = (a + b) / 2.0f + juce::Point<float> { -dir.y, dir.x } * bend;
    const auto bezier = [a, b, q] (float t) { return a * ((1.0f - t) * (1.0f - t)) + q * (2.0f * (1.0f - t) * t) + b * (t * t); };

    const auto u = juce::jlimit (0.0f, 1.0f, age / flash.lifetimeMs);
    // Both directions are fastest near the dot: halfway through its life an outgoing streak has
    // done 0.875 of its path, an incoming one 0.125.
    const auto e = outgoing ? 1.0f - (1.0f - u) * (1.0f - u) * (1.0f - u) : u * u * u;
    // The sine fades the streak in and out with its peak at half life. The slot adds 0, 0.1 or 0.2
    // to tell neighbours apart, and amplitude at most 0.38.
    const auto intensity = std::sin (u * pi)
                           * (0.45f + 0.1f * static_cast<float> (flash.slot % 3) + juce::jlimit (0.0f, 0.38f, 0.22f * flash.amplitude));
    const auto lag = juce::jlimit (0.035f, 0.11f, 0.11f * flash.lengthMs / 5000.0f);
    // Outgoing heads grow from 0.75 to 2.5 times the base radius, while incoming ones shrink from
    // 2.8 to 0.65 times.
    const auto radius = juce::jlimit (0.75f, 1.65f, flash.lengthMs / 900.0f) * (outgoing ? 0.75f + 1.75f * e : 2.8f - 2.15f * e);
    return Streak { rim, bezier (juce::jlimit (0.0f, 1.0f, e - lag)), bezier (e), radius, intensity };
}

void GrainCloudView::paintFlashes (juce::Graphics& g)
{
    // Read once so that all flashes in this frame are drawn for the same moment.
    const auto now = nowMilliseconds();
    const auto line = zorelui::instanceAccent (this, zorelui::color::accentPrimary);
    const auto head = zorelui::instanceAccent (this, zorelui::color::accentHighlight);
    for (const auto& flash : flashes)
    {
        if (! flash.active)
            continue;
        // The subtraction is done in double and only the small difference is narrowed; a large
        // millisecond time would lose precision as a float.
        const auto streak = streakFor (flash, static_cast<float> (now - flash.startMs));
        if (! streak.has_value())
            continue;
        g.setColour (line.withAlpha (zorelui::alphaByte (0.22f * streak->intensity)));
        // A straight line from tail to head stands for that short piece of the curve; the head is
        // drawn after it and covers its end.
        g.drawLine ({ streak->tail, streak->head }, juce::jlimit (0.4f, 1.6f, 0.55f * streak->radius));
        g.setColour (head.withAlpha (zorelui::alphaByte (streak->intensity)));
        g.fillEllipse (juce::Rectangle<float> (2.0f * streak->radius, 2.0f * streak->radius).withCentre (streak->head));
    }
}
} // namespace zorel
