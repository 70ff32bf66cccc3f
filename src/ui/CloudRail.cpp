/*
 * Paints a rail as three layers: a rounded fill, a faint accent edge and a darker line just inside
 * it. The fill and the inner line are shaded across the rail and the edge along it, so the
 * vertical flag only swaps the end points of the gradients. The drawing state is saved first, so
 * the caller's colour or fill comes back on both return paths.
 */
#include "ui/CloudRail.h"

#include "ui/ZorelTheme.h"

namespace zorel::cloudRail
{
void cutout (const juce::Component* component, juce::Graphics& g, juce::Rectangle<float> area, bool vertical)
{
    using namespace zorelui;
    juce::Graphics::ScopedSaveState state (g);

    if (! visualEffects.cutoutFrames)
    {
        g.setColour (color::panelBottom);
        g.fillRect (area);
        return;
    }

    // reduced() clamps the size at zero.
    const auto rail = area.reduced (0.7f);
    const auto inner = rail.reduced (1.0f);
    // The insets take 0.7 and then 1.0 from each side, 3.4 in total, so a rail thinner than that
    // in either direction draws nothing.
    if (inner.getWidth() <= 0.0f || inner.getHeight() <= 0.0f)
        return;

    // Across the rail, and along it.
    auto across = [vertical] (juce::Rectangle<float> r) {
        // For a horizontal rail of 100 by 10 at the origin this runs from (50, 0) to (50, 10), and
        // along() from (0, 5) to (100, 5).
        return vertical ? std::pair { juce::Point<float> (r.getX(), r.getCentreY()), juce::Point<float> (r.getRight(), r.getCentreY()) }
                        : std::pair { juce::Point<float> (r.getCentreX(), r.getY()), juce::Point<float> (r.getCentreX(), r.getBottom()) };
    };
    auto along = [vertical] (juce::Rectangle<float> r) {
        return vertical ? std::pair { juce::Point<float> (r.getCentreX(), r.getY()), juce::Point<float> (r.getCentreX(), r.getBottom()) }
                        : std::pair { juce::Point<float> (r.getX(), r.getCentreY()), juce::Point<float> (r.getRight(), r.getCentreY()) };
    };

    const auto [fillFrom, fillTo] = across (rail);
    g.setGradientFill (juce::ColourGradient (color::black.interpolatedWith (color::panelBottom, 0.3f), fillFrom,
                                             color::panelBottom.darker (0.35f), fillTo, false));
    g.fillRoundedRectangle (rail, 1.0f);

    const auto accent = instanceAccent (component, color::accentSecondary);
    const auto [edgeFrom, edgeTo] = along (rail);
    // The tint is strongest at both ends, alpha 0x1f, and falls to 0x06 in the middle. The stops
    // mirror each other, so the edge looks the same from either end.
    juce::ColourGradient edge (accent.withAlpha ((juce::uint8) 0x1f), edgeFrom, accent.withAlpha ((juce::uint8) 0x1f), edgeTo, false);
    edge.addColour (0.18, accent.withAlpha ((juce::uint8) 0x09));
    edge.addColour (0.5, accent.withAlpha ((juce::uint8) 0x06));
    edge.addColour (0.82, accent.withAlpha ((juce::uint8) 0x09));
    g.setGradientFill (edge);
    g.drawRoundedRectangle (rail, 1.0f, 0.65f);

    const auto [innerFrom, innerTo] = across (inner);
    // Dark on the top or left side and faintly tinted on the opposite one, which makes the rail
    // look sunk in.
    g.setGradientFill (juce::ColourGradient (color::black.withAlpha ((juce::uint8) 0xcc), innerFrom,
                                             accent.withAlpha ((juce::uint8) 0x11), innerTo, false));
    g.drawRoundedRectangle (inner, 0.5f, 0.65f);
}
} // namespace zorel::cloudRail
