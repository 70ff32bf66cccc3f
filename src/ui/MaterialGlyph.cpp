/*
 * Paints a token in layers from back to front: disc, halo, solo pulse, state ring, inner ring,
 * then the warning sign or the art. draw takes the pulse phase from the clock once and also hands
 * it to lookFor, so ring, art and solo fill swell in step. lookFor turns state and flags into one
 * accent and three strengths; nothing is kept between calls.
 */
#include "ui/MaterialGlyph.h"

#include <cmath>

#include "ui/AlphaByte.h"
#include "ui/UiEnvironment.h"
#include "ui/ZorelGlyphs.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// The colours and strengths a token is drawn with.
struct Look
{
    juce::Colour ring; // instance accent, alpha as it comes
    float glyphAlpha = 0.0f;
    float ringAlpha = 0.0f;
    float innerAlpha = 0.0f;
};

// `p` is the phase of the solo pulse, 0..1.
Look lookFor (const juce::Component* component, domain::MaterialPlaybackState state, bool loaded, bool selected, float p)
{
    namespace color = zorelui::color;
    const auto primary = zorelui::instanceAccent (component, color::accentPrimary);
    const auto muted = zorelui::instanceAccent (component, color::accentMuted);

    if (state == domain::MaterialPlaybackState::solo)
    {
        // At p 0.5 a loaded solo layer gets glyph alpha 0.75 and ring alpha 0.68; an unloaded one
        // pulses only in its glyph, its ring staying at 0.28.
        if (loaded)
            return { primary, 0.5f + 0.5f * p, 0.5f + 0.36f * p, selected ? 0.3f : 0.2f };
        return { muted, 0.5f + 0.5f * p, 0.28f, 0.14f };
    }
    if (loaded && state != domain::MaterialPlaybackState::bypassed && state != domain::MaterialPlaybackState::silencedBySolo)
        return { primary, selected ? 0.95f : 0.7f, selected ? 0.68f : 0.42f, selected ? 0.3f : 0.2f };
    // A loaded layer that is bypassed or silenced ends up here too and looks the same as an
    // unloaded one.
    return { muted, 0.34f, 0.28f, 0.14f };
}
} // namespace

float MaterialGlyph::pulseAt (double milliseconds)
{
    // Starts at 0.5 and reaches 1 after about 175 ms. The sine is taken in double, as a float
    // loses single milliseconds once the clock is large.
    return (float) (0.5 + 0.5 * std::sin (0.009 * milliseconds));
}

void MaterialGlyph::draw (const juce::Component* component, juce::Graphics& g, juce::Rectangle<float> bounds, int glyphId,
                          domain::MaterialPlaybackState state, bool loaded, bool selected, bool highlighted,
                          bool secondaryHighlight, bool missing)
{
    namespace color = zorelui::color;
    using zorelui::alphaByte;
    auto accent = [component] (juce::Colour c) { return zorelui::instanceAccent (component, c); };

    const float p = pulseAt (zorelui::environment::nowSeconds() * 1000.0);
    const auto look = lookFor (component, state, loaded, selected, p);

    g.setColour (color::black.withAlpha ((juce::uint8) (selected ? 0x3d : 0x24)));
    g.fillEllipse (bounds.reduced (1.0f));

    if (highlighted || secondaryHighlight)
    {
        const auto haloArea = bounds.expanded (3.0f);
        const auto halo = accent (secondaryHighlight ? color::accentSecondary : color::accentPrimary);
        // Strokes go from wide to narrow with rising alpha, so they add up to a soft glow. The
        // widest reaches 7 beyond `bounds` (3 plus half of 8), room the caller must leave around
        // it.
        const std::pair<float, int> layers[] = { { 8.0f, 0x09 }, { 6.0f, 0x12 }, { 4.0f, 0x1b }, { 2.0f, 0x24 } };
        for (const auto& [thickness, alpha] : layers)
        {
            g.setColour (halo.withAlpha ((juce::uint8) alpha));
            g.drawEllipse (haloArea, thickness);
        }
        g.setColour (accent (secondaryHighlight ? color::accentSecondary : color::accentHighlight).withAlpha ((juce::uint8) 0xf2));
        g.drawEllipse (haloArea, 1.5f);
    }

    if (state == domain::MaterialPlaybackState::solo)
    {
        g.setColour (accent (color::accentPrimary).withAlpha (alphaByte (0.1f + 0.22f * p)));
        g.fillEllipse (bounds.expanded (3.0f));
    }

    g.setColour (look.ring.withAlpha (alphaByte (look.ringAlpha)));
    g.drawEllipse (bounds.reduced (0.5f), selected ? 1.25f : 0.9f);

    g.setColour (accent (color::accentMuted).withAlpha (alphaByte (look.innerAlpha)));
    g.drawEllipse (bounds.reduced (5.0f), 0.7f);

    if (missing)
    {
        const auto& warning = zorelui::symbols::warning();
        // Bounds of 12 or less on a side leave nothing after the inset, and a path cannot be
        // scaled into an empty area.
        const auto area = bounds.reduced (6.0f);
        if (area.isEmpty())
            return;
        g.setColour (color::white.withAlpha ((juce::uint8) 0xf2));
        g.fillPath (warning, warning.getTransformToScaleToFit (area, true, juce::Justification::centred));
        return;
    }

    const auto textColour = color::textPrimary.withAlpha (alphaByte (look.glyphAlpha * 0.78f));
    zorelui::drawZorelGlyph (g, glyphId, bounds.reduced (selected ? 6.0f : 6.5f),
                             { look.ring.withAlpha (alphaByte (look.glyphAlpha)), textColour, textColour });
}
} // namespace zorel
