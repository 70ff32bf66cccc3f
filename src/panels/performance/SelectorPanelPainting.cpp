// The selector ring's drawing: the static art and each layer's token, cached in
// images at the device pixel scale, and the live overlay drawn over them on every
// paint. A repaint of one LED draws only what reaches the area it repaints.

#include "panels/performance/SelectorPanel.h"

#include <optional>

#include "ui/CaptionStyle.h"
#include "ui/MaterialGlyph.h"
#include "ui/ZorelActivityLed.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;
using Ring = SelectorRingGeometry;

// Angles run clockwise from the top, as in juce::Path. The end is written as 495 rather than 135
// so that it stays above the start and the 270 degree sweep passes over the top.
constexpr float startAngle = 225.0f, endAngle = 495.0f;

juce::Colour accent (const juce::Component* c, juce::Colour colour) { return zorelui::instanceAccent (c, colour); }
// Takes alpha as 0 to 255, as in the hex values below; a value outside that range would wrap in
// the cast.
juce::Colour withAlpha (juce::Colour colour, int alpha) { return colour.withAlpha (static_cast<juce::uint8> (alpha)); }

// Angles are in radians. The rounded ends reach half the thickness beyond the given angles.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

void drawMetalRing (const juce::Component* c, juce::Graphics& g, juce::Point<float> centre, float inner, float outer,
                    float from, float to, bool full)
{
    ZorelBeveledShape::draw (c, g, ZorelBeveledShape::ring (centre, inner, outer, from, to, full));
}

// A sunken band whose ends are pulled in a little, so the metal around it shows.
void drawRecessedTrack (const juce::Component* c, juce::Graphics& g, juce::Point<float> centre, float inner,
                        float outer, float from, float to)
{
    const auto span = to - from;
    // Turns 3.2 units at the band's mean radius into an angle, at most a fifth of the span so that
    // short bands survive. It takes the sign of the span, so a band that runs backwards is also
    // shortened at both ends: at a mean radius of 100 the pull is 0.032 radians, or -0.032 for a
    // negative span.
    const auto pull = std::copysign (std::min (3.2f / ((inner + outer) / 2.0f), 0.2f * std::abs (span)), span);
    juce::Path band;
    // The outer edge runs forwards and the inner edge back, so closing the path joins the two ends
    // into one band.
    band.addCentredArc (centre.x, centre.y, outer, outer, 0.0f, from + pull, to - pull, true);
    band.addCentredArc (centre.x, centre.y, inner, inner, 0.0f, to - pull, from + pull, false);
    band.closeSubPath();
    ZorelBeveledShape::drawRecess (c, g, band);
}

// Whether a part within `area` can show under the clip; parts the repaint does
// not reach are not drawn at all.
bool reaches (const juce::Graphics& g, juce::Rectangle<float> area)
{
    // The margin and the outward rounding err towards drawing, so antialiased edges on the border
    // of the clip are not lost.
    return g.clipRegionIntersects (area.expanded (1.0f).getSmallestIntegerContainer());
}

// Runs diagonally from the top left to the bottom right corner of the square around the centre, so
// a disc of any size gets the same shading.
juce::ColourGradient faceGradient (juce::Point<float> centre, float halfSide)
{
    juce::ColourGradient gradient (color::selectorTop, centre.x - halfSide, centre.y - halfSide, color::selectorBottom,
                                   centre.x + halfSide, centre.y + halfSide, false);
    gradient.addColour (0.32, color::selectorMidTop);
    gradient.addColour (0.7, color::selectorMidBottom);
    return gradient;
}
} // namespace

void SelectorPanel::repaintLayerLed (int layer)
{
    // The LED's halo reaches 13 units from its centre; the glyph's glow 22 from its own.
    const auto ring = geometry();
    const auto led = ring.at (Ring::layerAngle (layer), ring.trackMiddle);
    // Both boxes must cover what drawLayers paints, or stale pixels stay behind when a level
    // falls. For the selected token the glow reaches 17 + 4 + 0.75 = 21.75 units, within the 24
    // that the second box allows each way.
    repaint (juce::Rectangle<float> (30.0f, 30.0f).withCentre (led).getSmallestIntegerContainer());
    repaint (juce::Rectangle<float> (48.0f, 48.0f).withCentre (ring.glyphCentre (layer)).getSmallestIntegerContainer());
}

void SelectorPanel::setArtDrawnDirectly (bool direct)
{
    // The cached images are kept, so switching back can use them again if their keys still match.
    artDrawnDirectly = direct;
    repaint();
}

void SelectorPanel::paint (juce::Graphics& g)
{
    paints.note (g);
    // Worked out again here because a slider value set without notification does not reach
    // sliderValueChanged.
    updateRandomnessPosition();
    const auto ring = geometry();
    const auto current = currentMaterialLayer();
    // Whether this holds a key decides the mode for the rest of the paint: with one, tokens and
    // pointer come from their caches; without one, they are drawn directly.
    std::optional<BackgroundKey> key;
    if (getWidth() > 0 && getHeight() > 0)
    {
        // In motion, the ring, its tokens and its pointer are drawn until it rests
        // rather than composed at every frame.
        const auto moving = ! artDrawnDirectly && ringArt.moving (g, getWidth(), getHeight());
        // While moving, an image that still fits is used as it is; only one that would have to be
        // composed again is replaced by direct drawing. The key is filled in by the cached branch
        // alone.
        if (artDrawnDirectly || (moving && ringArt.needsComposing (g, getWidth(), getHeight())))
            drawStaticArt (g, ring);
        else
            paintBackground (g, ring, key.emplace (backgroundKeyFor (g, ring)));
    }

    // Reaches 12 units beyond the hub's rim. The outermost mark there is the live modulation dot,
    // centred 8 units out with a radius of 2.5, so 10.5 units.
    const auto hub = juce::Rectangle<float> (2.0f * ring.hubRadius + 24.0f, 2.0f * ring.hubRadius + 24.0f).withCentre (ring.centre);
    const bool hubShows = reaches (g, hub);
    if (hubShows)
        drawSelectorModulation (g, ring);
    drawTriggerArc (g, ring);
    drawLayers (g, ring, current, key ? &*key : nullptr);
    // The pointer is drawn last, but nothing drawn after the fan reaches the hub:
    // from the cache both come at the fan's turn.
    if (hubShows && key)
        paintCachedPointer (g, ring, current, *key);
    else if (hubShows)
        drawPointerFan (g, ring, current);
    drawRandomnessArc (g, ring);

    const juce::Rectangle<int> caption (juce::roundToInt (ring.centre.x - 32.0f),
                                        juce::roundToInt (ring.centre.y + ring.trackInner - 14.0f), 64, 9);
    if (reaches (g, caption.toFloat()))
    {
        zorelui::drawing::settingsCaptionStyle (g, this, true);
        g.drawFittedText ("CHAOS", caption, juce::Justification::centred, 1);
    }
    // On the direct path the fan was drawn at its turn above and only the pointer is left; the
    // cached image already holds both.
    if (hubShows && ! key)
        drawPointer (g, ring, current);
}

SelectorPanel::BackgroundKey SelectorPanel::backgroundKeyFor (const juce::Graphics& g, const SelectorRingGeometry& ring) const
{
    // Holds what the static art depends on. A new input to drawStaticArt has to be added here as
    // well, or a change to it would leave the old image on screen.
    BackgroundKey key;
    key.ring = { 4.0f, 4.0f, ring.innerWidth, ring.innerHeight };
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A scale of zero or less is replaced by 1.
    key.pixelScale = pixelScale > 0.0f ? pixelScale : 1.0f;
    // The selected layer belongs to the static art because its metal seat is larger than the
    // others.
    key.selectedLayer = selectedLayer;
    // The token and pointer keys copy this list, so it must also cover the colours they draw with.
    key.colours = { accent (this, color::accentPrimary), accent (this, color::accentMuted),
                    accent (this, color::accentSecondary), accent (this, color::accentHighlight),
                    color::surfaceRaised, color::black, color::white, color::selectorTop,
                    color::selectorMidTop, color::selectorMidBottom, color::selectorBottom, color::textPrimary };
    key.style = ZorelBeveledShape::sharedStyle();
    key.metalFrames = zorelui::visualEffects.metalFrames;
    return key;
}

// The ring's art leaves much of the panel clear (round the hub, between the
// tokens): only the pieces of it that hold a pixel are copied.
void SelectorPanel::paintBackground (juce::Graphics& g, const SelectorRingGeometry& ring, const BackgroundKey& key)
{
    // The key catches changes in what is drawn, and the cache's own check tells whether its image
    // still serves this context and size. The key is stored after composing, so the next paint
    // with equal state just copies.
    if (! (backgroundKey == key) || ringArt.needsComposing (g, getWidth(), getHeight()))
    {
        ringArt.compose (g, getWidth(), getHeight(), [&] (juce::Graphics& ig) { drawStaticArt (ig, ring); });
        backgroundKey = key;
        ++backgroundRenders;
    }
    ringArt.paint (g);
}

void SelectorPanel::drawStaticArt (juce::Graphics& g, const SelectorRingGeometry& ring)
{
    const auto c = ring.centre;
    const auto a = ring.trackInner, b = ring.trackOuter, m = ring.trackMiddle;
    // Lengthens the upper track by 8 units along its middle at each end; dividing by the radius
    // turns that into radians, 0.08 for a middle radius of 100.
    const auto e8 = 8.0f / m;
    const auto from = Ring::degrees (startAngle) - e8, to = Ring::degrees (endAngle) + e8;
    // The lower track, which carries the randomness control, runs backwards from 570 to 510
    // degrees, that is from 210 to 150 through the bottom.
    const auto bottomFrom = Ring::degrees (570.0f), bottomTo = Ring::degrees (510.0f);

    // Each metal ring comes before its recess, which is 3.2 units narrower on either side and
    // leaves the metal showing as a rim.
    drawMetalRing (this, g, c, a - 1.0f, b + 1.0f, from, to, false);
    drawRecessedTrack (this, g, c, a + 2.2f, b - 2.2f, from, to);
    drawMetalRing (this, g, c, a - 1.0f, b + 1.0f, bottomFrom, bottomTo, false);
    drawRecessedTrack (this, g, c, a + 2.2f, b - 2.2f, bottomFrom, bottomTo);

    g.setColour (withAlpha (accent (this, color::accentPrimary), 0x8f));
    for (const auto radius : { a, b })
    {
        strokeArc (g, c, radius, from, to, 0.8f);
        strokeArc (g, c, radius, bottomFrom, bottomTo, 0.8f);
    }

    // 112 dots make 111 gaps over 270 degrees, so the first and last stand exactly on the two
    // ends. Each seventh dot from the first is brighter, 16 in all.
    for (int k = 0; k < 112; ++k)
    {
        g.setColour (withAlpha (accent (this, color::accentPrimary), k % 7 == 0 ? 0xb8 : 0x6b));
        fillDisc (g, ring.at (Ring::degrees (startAngle + 270.0f * static_cast<float> (k) / 111.0f), ring.glyphRadius), 1.3f);
    }

    // Without metal frames neither the detents under the LEDs nor the seats under the glyphs are
    // drawn, which is why this setting is part of the background key.
    if (zorelui::visualEffects.metalFrames)
        for (int layer = 0; layer < numLayers; ++layer)
        {
            const auto detent = ring.at (Ring::layerAngle (layer), m);
            drawMetalRing (this, g, detent, 3.8f, 5.6f, 0.0f, juce::MathConstants<float>::twoPi, true);
            g.setColour (color::black);
            fillDisc (g, detent, 7.6f);

            const auto glyph = ring.glyphCentre (layer);
            // Half the side of the token drawn over it, 34 for the selected layer and 30
            // otherwise, so this must change together with tokenSquare.
            const auto r = layer == selectedLayer ? 17.0f : 15.0f;
            drawMetalRing (this, g, glyph, r - 2.0f, r + 2.5f, 0.0f, juce::MathConstants<float>::twoPi, true);
            g.setGradientFill (faceGradient (glyph, r));
            fillDisc (g, glyph, 2.0f * (r - 2.0f));
            g.setColour (withAlpha (color::black, 0xcc));
            g.drawEllipse (juce::Rectangle<float> (2.0f * (r - 2.0f), 2.0f * (r - 2.0f)).withCentre (glyph), 1.0f);
        }

    const auto r0 = ring.hubRadius;
    drawMetalRing (this, g, c, r0 - 1.0f, r0 + 6.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    g.setGradientFill (faceGradient (c, r0));
    fillDisc (g, c, 2.0f * r0);
    for (int k = 0; k < 16; ++k)
    {
        // Alternating light and dark grooves, 2.2 units apart, stop before they crowd the centre.
        // With a hub radius of 24 they run from 20 down to 4.6, eight in all, and the next at 2.4
        // ends the loop.
        const auto radius = r0 - 4.0f - 2.2f * static_cast<float> (k);
        if (radius <= 4.0f)
            break;
        g.setColour (k % 2 == 0 ? withAlpha (color::white, 0x1a) : withAlpha (color::black, 0x2e));
        g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c), 0.7f);
    }
}

void SelectorPanel::drawSelectorModulation (juce::Graphics& g, const SelectorRingGeometry& ring)
{
    // Without a display state nothing is drawn, not even a live value.
    if (! materialSelector.displayState.has_value())
        return;
    const auto& display = *materialSelector.displayState;
    const auto radius = ring.hubRadius + 8.0f;
    // Marks stand at layer angles and not at the raw value, so they jump from layer to layer as
    // the pointer does. With no layer available they gather at layer 0.
    auto angleFor = [this] (double value) { return Ring::layerAngle (std::max (0, layerForValue (value))); };
    auto mark = [&] (double low, double high)
    {
        const auto from = angleFor (low), to = angleFor (high);
        // The exact comparison is sound because equal layers give the same angle. With two
        // available layers, 0.1 to 0.4 falls on one layer and becomes a dot, since an arc of no
        // length would show little; 0.1 to 0.8 spans both and becomes an arc.
        if (from != to)
            strokeArc (g, ring.centre, radius, from, to, 2.0f);
        else
            fillDisc (g, ring.at (from, radius), 3.0f);
    };

    // Drawn from the least to the most important: other segments, then this one's own, then the
    // live dot on top.
    g.setColour (withAlpha (accent (this, color::accentSecondary), 0x8c));
    for (const auto& [low, high] : display.otherSegments)
        mark (low, high);
    if (display.exists)
    {
        // Inversion changes the colour and disabling changes only the opacity, so the two can be
        // told apart when both apply.
        const auto colour = display.inverted ? color::accentTertiaryMuted : color::accentTertiary;
        g.setColour (withAlpha (accent (this, colour), display.disabled ? 0x4c : 0xe6));
        mark (display.startPosition, display.endPosition);
    }
    if (materialSelector.liveValue.has_value())
    {
        g.setColour (accent (this, color::accentHighlight));
        fillDisc (g, ring.at (angleFor (*materialSelector.liveValue), radius), 5.0f);
    }
}

void SelectorPanel::drawTriggerArc (juce::Graphics& g, const SelectorRingGeometry& ring)
{
    const auto primary = accent (this, color::accentPrimary), highlight = accent (this, color::accentHighlight);
    // 91 points 3 degrees apart cover the same 270 degrees as the track, the last at 225 + 270 =
    // 495.
    for (int k = 0; k < triggerArcSteps; ++k)
    {
        const auto v = triggerArc[static_cast<size_t> (k)];
        const auto s = 0.8f + 0.35f * v;
        const auto at = ring.at (Ring::degrees (startAngle + 3.0f * static_cast<float> (k)), ring.trackMiddle);
        // Tested with the halo's radius even where no halo follows, so the box is never too small
        // for what is drawn.
        if (! reaches (g, juce::Rectangle<float> (2.0f * (s + 1.4f), 2.0f * (s + 1.4f)).withCentre (at)))
            continue;
        if (v > 0.05f)
        {
            g.setColour (primary.withAlpha (juce::jlimit (0.0f, 1.0f, 0.1f * v)));
            fillDisc (g, at, 2.0f * (s + 1.4f));
        }
        // A level of 0 leaves a faint dot with alpha 0.14 and a level of 1 gives 0.95. Levels
        // above 1 would pass full opacity, hence the limit.
        g.setColour (primary.interpolatedWith (highlight, 0.45f * v).withAlpha (juce::jlimit (0.0f, 1.0f, 0.81f * v + 0.14f)));
        fillDisc (g, at, 2.0f * s);
    }
}

juce::Rectangle<float> SelectorPanel::tokenSquare (const SelectorRingGeometry& ring, int layer) const
{
    // The size depends on the selection, so selecting a layer changes the cached square of both
    // the old and the new one.
    const auto side = layer == selectedLayer ? 34.0f : 30.0f;
    return juce::Rectangle<float> (side, side).withCentre (ring.glyphCentre (layer));
}

void SelectorPanel::drawToken (juce::Graphics& g, juce::Rectangle<float> square, int layer, int current)
{
    // Both the cached and the live path draw through here, so any further state read here must
    // also go into TokenKey.
    const auto i = static_cast<size_t> (layer);
    MaterialGlyph::draw (this, g, square, layer, static_cast<domain::MaterialPlaybackState> (playbackState[i]), loaded[i],
                         layer == current, layer == selectedLayer, dropTargets[i], mediaMissing[i]);
}

// The token's halo reaches 7 units beyond its square.
void SelectorPanel::paintCachedToken (juce::Graphics& g, juce::Rectangle<float> square, int layer, int current,
                                      const BackgroundKey& ringKey)
{
    const auto i = static_cast<size_t> (layer);
    // The layer number is not part of the key because each layer has its own cache slot.
    TokenKey key;
    key.square = square;
    key.playbackState = playbackState[i];
    key.loaded = loaded[i];
    key.missing = mediaMissing[i];
    key.dropTarget = dropTargets[i];
    key.current = layer == current;
    key.selected = layer == selectedLayer;
    key.colours = ringKey.colours;

    auto& token = tokenArt[i];
    // The same area, the token's halo plus one unit, must go to the check and to composing, or the
    // image would not match what the check asks for.
    if (! (token.key == key) || token.art.needsComposing (g, square.expanded (8.0f)))
    {
        token.art.compose (g, square.expanded (8.0f), [&] (juce::Graphics& ig) { drawToken (ig, square, layer, current); });
        token.key = key;
        ++tokenRenders;
    }
    token.art.paint (g);
}

// Everything of the pointer and its fan lies within 7 units of the hub's rim.
void SelectorPanel::paintCachedPointer (juce::Graphics& g, const SelectorRingGeometry& ring, int current,
                                        const BackgroundKey& ringKey)
{
    // Values and playback states are left out: they affect the pointer only through the current
    // layer, so turning the slider within one layer's share composes nothing.
    PointerKey key;
    key.ring = ringKey.ring;
    key.current = current;
    key.colours = ringKey.colours;
    // Allows 8 units beyond the rim. The outermost fan stroke is centred 5.2 units out and 1.8
    // thick, so it reaches 6.1.
    const auto side = 2.0f * ring.hubRadius + 16.0f;
    const auto area = juce::Rectangle<float> (side, side).withCentre (ring.centre);
    if (! (pointerKey == key) || pointerArt.needsComposing (g, area))
    {
        pointerArt.compose (g, area,
                            [&] (juce::Graphics& ig)
                            {
                                // The same order as on the direct path, so that the pointer lies
                                // over the fan.
                                drawPointerFan (ig, ring, current);
                                drawPointer (ig, ring, current);
                            });
        pointerKey = key;
    }
    pointerArt.paint (g);
}

void SelectorPanel::drawLayers (juce::Graphics& g, const SelectorRingGeometry& ring, int current, const BackgroundKey* cacheKey)
{
    for (int layer = 0; layer < numLayers; ++layer)
    {
        const auto i = static_cast<size_t> (layer);
        const auto square = tokenSquare (ring, layer);
        // Token, LED and glow are tested separately, so a repaint for one LED need not draw the
        // tokens it does not touch.
        if (reaches (g, square.expanded (7.0f)))
        {
            // A soloed token pulses with the clock: it is drawn live on every paint.
            if (cacheKey != nullptr && playbackState[i] != domain::MaterialPlaybackState::solo)
                paintCachedToken (g, square, layer, current, *cacheKey);
            else
                drawToken (g, square, layer, current);
        }

        const bool inactive = ! loaded[i] || playbackState[i] == domain::MaterialPlaybackState::bypassed
                              || playbackState[i] == domain::MaterialPlaybackState::silencedBySolo;
        // A level left on a layer without material is ignored, so neither LED nor glow lights up.
        const bool lit = loaded[i] && ledLevel[i] > activityLed::litThreshold;
        // The lit LED's bloom reaches 13.05 units from its centre.
        const auto ledCentre = ring.at (Ring::layerAngle (layer), ring.trackMiddle);
        if (reaches (g, juce::Rectangle<float> (27.0f, 27.0f).withCentre (ledCentre)))
        {
            ZorelActivityLedState led;
            led.level = lit ? ledLevel[i] : 0.0f;
            // Inactive is tested first, so layer 0 gets the dim 0.12 when it is current only
            // because nothing is available.
            led.glow = inactive ? 0.12f : (layer == current ? 0.48f : 0.16f);
            led.muted = inactive;
            led.current = layer == current;
            drawZorelActivityLed (this, g, ledCentre, led, 4.1f);
        }

        // At full level the ellipse is 4 units outside the square and its stroke adds 0.75, which
        // stays within the 5 tested here.
        if (lit && reaches (g, square.expanded (5.0f)))
        {
            const auto q = juce::jlimit (0.0f, 1.0f, ledLevel[i]);
            // A smooth step that starts and ends gently: 0.25 gives about 0.16, 0.5 gives 0.5 and
            // 1 gives 1. Size, thickness and opacity follow it together.
            const auto glow = q * q * (3.0f - 2.0f * q);
            g.setColour (accent (this, color::accentPrimary).withAlpha (juce::jlimit (0.0f, 1.0f, 0.24f * glow)));
            g.drawEllipse (square.expanded (2.0f * glow + 2.0f), 0.5f * glow + 1.0f);
        }
    }
}

void SelectorPanel::drawPointerFan (juce::Graphics& g, const SelectorRingGeometry& ring, int current)
{
    const auto p = Ring::layerAngle (current), r0 = ring.hubRadius;
    const auto highlight = accent (this, color::accentHighlight);
    g.setColour (withAlpha (highlight, 0x99));
    // Three strokes around the current layer's angle, each further out, wider in angle and fainter
    // than the one before, make the light spread outwards from the rim.
    strokeArc (g, ring.centre, r0, p - 0.16f, p + 0.16f, 3.0f);
    g.setColour (withAlpha (highlight, 0x70));
    strokeArc (g, ring.centre, r0 + 2.6f, p - 0.195f, p + 0.195f, 2.4f);
    g.setColour (withAlpha (highlight, 0x47));
    strokeArc (g, ring.centre, r0 + 5.2f, p - 0.23f, p + 0.23f, 1.8f);

    g.setColour (withAlpha (accent (this, color::accentPrimary), 0xb2));
    strokeArc (g, ring.centre, r0, Ring::degrees (startAngle), Ring::degrees (endAngle), 1.4f);
    // The second, thinner stroke on the same line makes its core denser: two layers of alpha 0.7
    // add up to about 0.91, while the edges keep 0.7.
    strokeArc (g, ring.centre, r0, Ring::degrees (startAngle), Ring::degrees (endAngle), 1.0f);
}

void SelectorPanel::drawRandomnessArc (juce::Graphics& g, const SelectorRingGeometry& ring)
{
    const auto r = randomnessPosition, m = ring.trackMiddle;
    const auto e9 = 9.0f / m;
    // Both ends are moved outwards by 9 units along the track. The angle falls as the value rises:
    // with a middle radius of 100, the value 0 lies near 205 degrees, 0.5 at 180 and 1 near 155.
    const auto from = Ring::degrees (210.0f) - e9, to = Ring::degrees (150.0f) + e9;
    const auto thumb = ring.at (from + (to - from) * r, m);
    // The area tested starts with the thumb's 22 unit box and grows by each dot, so a repaint that
    // touches either draws the whole control.
    auto area = juce::Rectangle<float> (22.0f, 22.0f).withPosition (thumb - juce::Point<float> (10.0f, 8.0f));
    for (int k = 0; k < 25; ++k)
        area = area.getUnion (juce::Rectangle<float> (2.0f, 2.0f).withCentre (ring.at (from + (to - from) * static_cast<float> (k) / 24.0f, m)));
    if (! reaches (g, area))
        return;

    const auto primary = accent (this, color::accentPrimary);
    for (int k = 0; k < 25; ++k)
    {
        const auto f = static_cast<float> (k) / 24.0f;
        // Dots up to the thumb are lit, and the value also sets how brightly: at 0.5 the first 13
        // of 25 have alpha 0.65. At 0 the first dot is still lit, with 0.38.
        g.setColour (primary.withAlpha (f <= r ? 0.38f + 0.54f * r : 0.1f));
        fillDisc (g, ring.at (from + (to - from) * f, m), 2.0f);
    }

    g.setColour (withAlpha (color::black, 0xeb));
    fillDisc (g, thumb, 10.0f);
    {
        // Restores the transform at the end of the block, so the thumb's centre below is again in
        // panel coordinates.
        const juce::Graphics::ScopedSaveState saved (g);
        const auto origin = thumb - juce::Point<float> (10.0f, 8.0f);
        // Moves the origin instead of the shape: the bevel is then the same at (10, 8) wherever
        // the thumb stands, and its cache is not given a new shape for each value.
        g.addTransform (juce::AffineTransform::translation (origin));
        thumbCache.draw (this, g, { 0, 0, 22, 22 },
                         ZorelBeveledShape::ring ({ 10.0f, 8.0f }, 2.8f, 4.3f, 0.0f, juce::MathConstants<float>::twoPi, true));
    }
    const bool metal = zorelui::visualEffects.metalFrames;
    g.setColour (withAlpha (accent (this, color::accentHighlight), 0xf2));
    // With metal frames the radius equals the bevel's inner edge of 2.8; without them the disc is
    // a little larger.
    fillDisc (g, thumb, 2.0f * (metal ? 2.8f : 3.3f));
    if (metal)
    {
        g.setColour (withAlpha (color::white, 0xa6));
        g.fillEllipse (juce::Rectangle<float> (2.0f, 1.2f).withCentre (thumb + juce::Point<float> (-1.8f, -2.0f)));
    }
}

void SelectorPanel::drawPointer (juce::Graphics& g, const SelectorRingGeometry& ring, int current)
{
    // The tip stops at 0.86 of the hub's radius, short of the fan on the rim.
    const auto tip = ring.at (Ring::layerAngle (current), 0.86f * ring.hubRadius);
    g.setColour (withAlpha (color::black, 0xb8));
    // The shadow is wider than the pointer and shifted by one unit, and must come first so that
    // the pointer covers its middle.
    g.drawLine ({ ring.centre + juce::Point<float> (1.0f, 1.0f), tip + juce::Point<float> (1.0f, 1.0f) }, 3.2f);
    g.setColour (withAlpha (accent (this, color::accentPrimary), 0xf2));
    g.drawLine ({ ring.centre, tip }, 2.0f);
}
} // namespace zorel
