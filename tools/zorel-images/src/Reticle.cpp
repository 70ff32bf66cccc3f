/*
 * Draws the amber reticle on a transparent canvas: flattened ellipses, then vertical scales across
 * them, then the centre mark. Nearly everything passes through two glow helpers that stack
 * translucent amber from wide to narrow. The scales and their dots are worked out from the same
 * radii and aspect as the ellipses, so a change to either moves them together, except that the
 * outermost radius, 890, is also written into the scale lengths.
 */
#include "Artwork.h"

namespace zorel_images
{
namespace
{
constexpr int width = 1891, height = 832;
const juce::Colour amber (0xffe2ae5a);

// A glowing stroke: wide faint passes under a bright core.
void glowStroke (juce::Graphics& g, const juce::Path& p, float core, float brightness)
{
    // The order runs from widest to narrowest so that the core lands on top. A core of 1.8 gives
    // strokes 16.2, 9, 4.68 and 1.8 wide.
    const struct
    {
        float widthFactor, alpha;
    } passes[] = { { 9.0f, 0.035f }, { 5.0f, 0.07f }, { 2.6f, 0.16f }, { 1.0f, 0.85f } };
    for (const auto& pass : passes)
    {
        g.setColour (amber.withAlpha (pass.alpha * brightness));
        g.strokePath (p, juce::PathStrokeType (core * pass.widthFactor, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void glowDot (juce::Graphics& g, juce::Point<float> c, float r, float brightness)
{
    for (const auto& [scale, alpha] : { std::pair { 4.0f, 0.06f }, std::pair { 2.2f, 0.16f }, std::pair { 1.0f, 0.95f } })
    {
        g.setColour (amber.withAlpha (alpha * brightness));
        g.fillEllipse (juce::Rectangle<float> (2 * r * scale, 2 * r * scale).withCentre (c));
    }
}

juce::Path diamond (juce::Point<float> c, float half)
{
    juce::Path p;
    p.startNewSubPath (c.x, c.y - half);
    p.lineTo (c.x + half, c.y);
    p.lineTo (c.x, c.y + half);
    p.lineTo (c.x - half, c.y);
    p.closeSubPath();
    return p;
}
} // namespace

juce::Image drawReticle()
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const juce::Point<float> centre (width / 2.0f, height / 2.0f);
    const float aspect = 0.43f;

    // Concentric ellipses, brighter toward the centre.
    const float radii[] = { 120.0f, 270.0f, 440.0f, 630.0f, 890.0f };
    for (int i = 0; i < 5; ++i)
    {
        juce::Path e;
        // The outermost ellipse is 890 by about 383, which fits within the half height of 416.
        const float rx = radii[i], ry = rx * aspect;
        e.addEllipse (centre.x - rx, centre.y - ry, 2 * rx, 2 * ry);
        glowStroke (g, e, i == 4 ? 2.6f : 1.8f, 1.0f - 0.1f * (float) i);
    }

    // Vertical tick lines across the ellipses, with small cross ticks along them,
    // a dot where each meets an ellipse and diamonds at their ends.
    for (int k = -6; k <= 6; ++k)
    {
        const float x = centre.x + (float) k * 135.0f;
        const float dx = (x - centre.x) / 890.0f;
        // This is the outer ellipse's half height at this column plus 18. It gives about 401 in
        // the middle and 177 at k = 6, where dx is 0.91; jmax keeps the root real if the spacing
        // grows.
        const float reach = 890.0f * aspect * std::sqrt (juce::jmax (0.0f, 1.0f - dx * dx)) + 18.0f;
        const float top = centre.y - reach, bottom = centre.y + reach;

        juce::Path line;
        line.startNewSubPath (x, top);
        line.lineTo (x, bottom);
        glowStroke (g, line, k == 0 ? 1.6f : 1.0f, k == 0 ? 0.9f : 0.55f);

        juce::Path ticks;
        // Starting a whole number of steps above the centre puts a tick exactly on it. In the
        // middle column, reach 400.7 gives 16 steps, so the first tick is 384 up.
        for (float y = centre.y - 24.0f * std::floor (reach / 24.0f); y <= bottom; y += 24.0f)
        {
            // Every fourth tick, at multiples of 96 from the centre, is twice as long.
            const float half = std::fmod (std::abs (y - centre.y), 96.0f) < 1.0f ? 7.0f : 3.5f;
            ticks.startNewSubPath (x - half, y);
            ticks.lineTo (x + half, y);
        }
        glowStroke (g, ticks, 0.8f, 0.6f);

        // A line meets only the ellipses wider than its offset, and the strict test keeps the root
        // below positive. At k = 1 the offset of 135 misses the 120 ellipse and crosses the other
        // four.
        for (float rx : radii)
            if (std::abs (x - centre.x) < rx)
            {
                const float t = (x - centre.x) / rx;
                const float y = rx * aspect * std::sqrt (1.0f - t * t);
                glowDot (g, { x, centre.y - y }, 3.2f, 0.9f);
                glowDot (g, { x, centre.y + y }, 3.2f, 0.9f);
            }

        for (float end : { top, bottom })
        {
            const auto d = diamond ({ x, end }, 7.0f);
            glowStroke (g, d, 1.2f, 0.9f);
        }
    }

    // The centre: a ring, a dot and four diamonds on the axes.
    juce::Path ring;
    ring.addEllipse (juce::Rectangle<float> (44.0f, 44.0f).withCentre (centre));
    glowStroke (g, ring, 1.6f, 1.0f);
    glowDot (g, centre, 5.0f, 1.0f);
    // The ring's radius is 22, so these diamonds lie clear outside it.
    for (auto offset : { juce::Point<float> (0, -40), juce::Point<float> (0, 40), juce::Point<float> (-60, 0), juce::Point<float> (60, 0) })
    {
        auto d = diamond (centre + offset, 6.0f);
        g.setColour (amber.withAlpha (0.9f));
        g.fillPath (d);
        glowStroke (g, d, 0.8f, 0.6f);
    }
    return image;
}
} // namespace zorel_images
