/*
 * Turns SVG path strings into icons that can be filled at whatever size an area allows. Drawing
 * runs in one direction: the parsed path is copied, scaled into a centred square, mirrored for
 * redo, and then filled with a colour chosen from the icon's state. The parsed paths are shared
 * and constant, so size and mirroring are worked out afresh for each call.
 */
#include "ui/ZorelSetupIcons.h"

#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// In a 32-unit box.
constexpr const char* diskPathData = "M26,4 H6 C4.9,4 4,4.9 4,6 V26 C4,27.1 4.9,28 6,28 "
                                     "H26 C27.1,28 28,27.1 28,26 V6 C28,4.9 27.1,4 26,4 Z "
                                     "M22,6 V14 H10 V6 H22 Z "
                                     "M14,26 V22 H22 V26 H14 Z "
                                     "M26,26 H24 V20 H12 V26 H6 V6 H8 V16 H24 V6 H26 V26 Z";

// A thick curved arrow with its right-angled head at the upper left; redo mirrors it.
constexpr const char* undoPathData = "M25.3362,20.5864 L25.3348,29.2137 "
                                     "C28.5107,25.8499 33.0116,23.7507 38.0029,23.7507 "
                                     "C47.6232,23.7507 55.422,31.5494 55.422,41.1698 "
                                     "C55.422,45.9799 53.4723,50.3347 50.32,53.4869 "
                                     "L46.401,49.5679 "
                                     "C48.5503,47.4187 49.8796,44.4495 49.8796,41.1699 "
                                     "C49.8796,34.6106 44.5623,29.2932 38.003,29.2932 "
                                     "C34.4855,29.2932 31.3251,30.8224 29.1504,33.2522 "
                                     "L38.0029,33.2531 33.2529,38.0031 20.5862,38.0031 "
                                     "L20.5862,25.3364 25.3362,20.5864 Z";

// In a 1,024-unit box spanning 64 to 960: eight teeth outlined by a contour 64
// units inside the outer one, and a centre ring between radii 128 and 192.
constexpr const char* gearPathData =
        "M418.9,151.8 L437.0,64.0 L587.0,64.0 L605.1,151.8 L638.2,162.1 L670.2,175.3 "
        "L700.8,191.5 L775.8,142.2 L881.8,248.2 L832.5,323.2 L848.7,353.8 L861.9,385.8 "
        "L872.2,418.9 L960.0,437.0 L960.0,587.0 L872.2,605.1 L861.9,638.2 L848.7,670.2 "
        "L832.5,700.8 L881.8,775.8 L775.8,881.8 L700.8,832.5 L670.2,848.7 L638.2,861.9 "
        "L605.1,872.2 L587.0,960.0 L437.0,960.0 L418.9,872.2 L385.8,861.9 L353.8,848.7 "
        "L323.2,832.5 L248.2,881.8 L142.2,775.8 L191.5,700.8 L175.3,670.2 L162.1,638.2 "
        "L151.8,605.1 L64.0,587.0 L64.0,437.0 L151.8,418.9 L162.1,385.8 L175.3,353.8 "
        "L191.5,323.2 L142.2,248.2 L248.2,142.2 L323.2,191.5 L353.8,175.3 L385.8,162.1 "
        "Z "
        "M407.5,222.3 L381.1,233.3 L319.6,265.7 L256.6,224.3 L224.3,256.6 L265.7,319.6 "
        "L233.3,381.1 L222.3,407.5 L201.8,473.9 L128.0,489.1 L128.0,534.9 L201.8,550.1 "
        "L222.3,616.5 L233.3,642.9 L265.7,704.4 L224.3,767.4 L256.6,799.7 L319.6,758.3 "
        "L381.1,790.7 L407.5,801.7 L473.9,822.2 L489.1,896.0 L534.9,896.0 L550.1,822.2 "
        "L616.5,801.7 L642.9,790.7 L704.4,758.3 L767.4,799.7 L799.7,767.4 L758.3,704.4 "
        "L790.7,642.9 L801.7,616.5 L822.2,550.1 L896.0,534.9 L896.0,489.1 L822.2,473.9 "
        "L801.7,407.5 L790.7,381.1 L758.3,319.6 L799.7,256.6 L767.4,224.3 L704.4,265.7 "
        "L642.9,233.3 L616.5,222.3 L550.1,201.8 L534.9,128.0 L489.1,128.0 L473.9,201.8 "
        "Z "
        "M512,320 A192,192 0 1,1 512,704 A192,192 0 1,1 512,320 Z "
        "M512,384 A128,128 0 1,0 512,640 A128,128 0 1,0 512,384 Z ";

const juce::Path& iconPath (ZorelSetupIcon icon)
{
    // Each string is parsed once, on the first call, and the returned reference stays valid for
    // the rest of the program. Callers must copy the path before transforming it.
    static const juce::Path gear = juce::Drawable::parseSVGPath (gearPathData);
    static const juce::Path disk = juce::Drawable::parseSVGPath (diskPathData);
    static const juce::Path arrow = juce::Drawable::parseSVGPath (undoPathData);
    switch (icon)
    {
        case ZorelSetupIcon::gear: return gear;
        case ZorelSetupIcon::disk: return disk;
        // Undo and redo share one arrow, which fittedPath flips for redo, so an edit to the arrow
        // data changes both icons.
        case ZorelSetupIcon::undo:
        case ZorelSetupIcon::redo: break;
    }
    return arrow;
}
} // namespace

namespace setupIcons
{
juce::Rectangle<float> fitSquare (juce::Rectangle<int> area)
{
    // The shorter side sets the size: a 40 by 30 area gives 0.62 * 30 = 18.6, centred on (20, 15),
    // so the square spans 10.7 to 29.3 across and 5.7 to 24.3 down.
    const float side = 0.62f * (float) juce::jmin (area.getWidth(), area.getHeight());
    return juce::Rectangle<float> (side, side).withCentre (area.toFloat().getCentre());
}

juce::Path fittedPath (juce::Rectangle<int> area, ZorelSetupIcon icon)
{
    // This takes a copy, as the transforms below must not touch the shared path.
    auto path = iconPath (icon);
    const auto square = fitSquare (area);
    const auto bounds = path.getBounds();
    // Scaling is uniform, so the icon keeps its proportions and its longer side fills the square.
    // The arrow is about 34.8 by 32.9 units, so in a square of 18.6 it becomes 18.6 wide and about
    // 17.6 high. Empty rectangles are skipped because they offer no usable scale.
    if (! square.isEmpty() && ! bounds.isEmpty())
        path.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                 .getTransformToFit (bounds, square));
    // The mirror must follow the fitting, because its pivot is the square's centre in target
    // coordinates. With the centre at 20, a point at x 11 moves to 29 while y stays the same.
    if (icon == ZorelSetupIcon::redo)
        path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, square.getCentreX(), 0.0f));
    return path;
}

juce::Colour colour (const juce::Component* component, ZorelSetupIconState state)
{
    // Both flags are needed for the accent. Hover and press brighten a lit icon to full alpha, and
    // a press also lightens the colour; an icon that is unlit or disabled ignores them and takes
    // the dim text colour.
    if (state.active && state.enabled)
    {
        auto c = zorelui::instanceAccent (component, zorelui::color::accentPrimary);
        if (state.down)
            c = c.brighter (0.18f);
        return c.withAlpha ((juce::uint8) (state.highlighted || state.down ? 255 : 217));
    }
    return zorelui::discoveryMuted (component, zorelui::color::textPrimary).withAlpha ((juce::uint8) 76);
}
} // namespace setupIcons

void drawZorelSetupIcon (const juce::Component* component, juce::Graphics& g, juce::Rectangle<int> area,
                         ZorelSetupIcon icon, ZorelSetupIconState state)
{
    auto path = setupIcons::fittedPath (area, icon);
    // Under this rule a hole appears where contours of opposite direction cancel out. In the gear
    // the outer outline counts +1 and the inner one -1, which empties the space between them and
    // the ring; the ring's outer circle adds 1 again and its inner circle takes it away. New path
    // data must keep these directions, or its holes will fill in. Mirroring reverses every contour
    // together and so does no harm.
    path.setUsingNonZeroWinding (true);
    g.setColour (setupIcons::colour (component, state));
    g.fillPath (path);
}
} // namespace zorel
