/*
 * Paints one LED as a stack of discs on a common centre, so the order of the calls is the
 * layering. Halo and bezel are drawn in every state and follow the glow. A lit LED then gains a
 * bloom, an accent disc, the lens and a white core, all but the bloom's radius and the lens's
 * alpha being driven by the level.
 */
#include "ui/ZorelActivityLed.h"

#include "ui/AlphaByte.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
void disc (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
}
} // namespace

void drawZorelActivityLed (const juce::Component* component, juce::Graphics& g, juce::Point<float> centre,
                           const ZorelActivityLedState& state, float size)
{
    using zorelui::alphaByte;
    namespace color = zorelui::color;
    auto accent = [component] (juce::Colour c) { return zorelui::instanceAccent (component, c); };

    // The layer selector's LEDs (size 4.1) are the unit the radii are given in.
    const float u = size / 4.1f;
    const float level = juce::jlimit (0.0f, 1.0f, state.level);
    const bool lit = level > activityLed::litThreshold;

    // Being lit outranks being muted for the halo but not for the bezel below it; the nearly
    // opaque lens of the same radius later covers that bezel.
    const auto haloColour = lit ? color::accentPrimary : (state.muted ? color::accentMuted : color::accentPrimary);
    disc (g, centre, 7.0f * u, accent (haloColour).withAlpha (alphaByte (0.07f * state.glow)));
    disc (g, centre, size, accent (state.muted ? color::accentMuted : color::accentHighlight).withAlpha (alphaByte (state.glow)));

    if (lit)
    {
        // Smoothstep, so the bloom comes on later than the lens.
        const float t = level * level * (3.0f - 2.0f * level);
        // At level 0.25, t is 0.0625 * 2.5 = 0.156, so the bloom's alpha is 0.025 while the accent
        // disc after it already has 0.23.
        disc (g, centre, 1.45f * 9.0f * u, accent (color::accentPrimary).withAlpha (alphaByte (0.16f * t)));
        disc (g, centre, 9.0f * u, accent (color::accentPrimary).withAlpha (alphaByte (0.2f * level + 0.18f)));
        disc (g, centre, size,
              accent (color::accentHighlight).interpolatedWith (color::white, 0.85f * level).withAlpha ((juce::uint8) 240));
        disc (g, centre, 0.46f * size, color::white.withAlpha (alphaByte (0.34f * level + 0.2f)));
    }
    else if (! state.muted && state.current)
    {
        disc (g, centre, 9.0f * u, accent (color::accentPrimary).withAlpha (alphaByte (0.08f * state.glow + 0.05f)));
    }
}
} // namespace zorel
