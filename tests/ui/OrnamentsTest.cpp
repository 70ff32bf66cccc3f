/*
 * Renders the setup icons, ornaments and wordmark off screen and checks both their helper
 * calculations and the pixels they leave. A drawing function is wrapped in a Canvas, turned into
 * an image by test::renderComponent, and then probed at points worked out from the expected
 * geometry or reduced to one figure, such as the bounds of its solid pixels or its strongest
 * saturation. Expected positions are in component units, so at 2x scale the probe is given the
 * scale too. Several images are also written out as snapshots under fixed names.
 */
#include "support/ui/GuiTest.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelOrnaments.h"
#include "ui/ZorelSetupIcons.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
using test::PixelProbe;

// Paints one drawing over transparent pixels.
class Canvas : public juce::Component
{
public:
    explicit Canvas (std::function<void (const juce::Component*, juce::Graphics&)> paintFn) : fn (std::move (paintFn)) {}
    // Hands over this component as well as the graphics context, because the drawings look up
    // properties through it: the muting test sets those on the canvas's parent.
    void paint (juce::Graphics& g) override { fn (this, g); }

private:
    std::function<void (const juce::Component*, juce::Graphics&)> fn;
};

// Finds the smallest rectangle that holds the pixels of at least minAlpha. A higher minAlpha
// leaves faint antialiased edges out of the measurement.
juce::Rectangle<int> opaqueBounds (const juce::Image& image, int minAlpha = 1)
{
    // The edges start inverted, so the first matching pixel sets all four. If nothing matches,
    // right stays at -1 and marks the image as empty.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= minAlpha)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    // The rectangle's right and bottom edges are exclusive, hence the + 1: a single pixel at (3,
    // 5) gives a 1 by 1 rectangle, not an empty one.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

// Gives the strongest saturation among nearly solid pixels, or 0 if there are none. Fainter pixels
// are skipped because their colour is rounded when it is stored multiplied by a low alpha.
float maxSaturation (const juce::Image& image)
{
    float s = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() >= 200)
                s = std::max (s, c.getSaturation());
    return s;
}

class Ornaments : public test::GuiTest
{
};

TEST_F (Ornaments, IconsAreFittedIntoACentredSquareAndRedoMirrorsUndo)
{
    const juce::Rectangle<int> area (10, 20, 20, 40);
    // The side follows the shorter edge of the area: 0.62 x 20 = 12.4, although the area is 40
    // high.
    const auto square = setupIcons::fitSquare (area);
    EXPECT_FLOAT_EQ (square.getWidth(), 12.4f);
    EXPECT_FLOAT_EQ (square.getHeight(), 12.4f);
    EXPECT_EQ (square.getCentre(), area.toFloat().getCentre());

    for (auto icon : { ZorelSetupIcon::gear, ZorelSetupIcon::disk, ZorelSetupIcon::undo, ZorelSetupIcon::redo })
    {
        SCOPED_TRACE ((int) icon);
        const auto bounds = setupIcons::fittedPath (area, icon).getBounds();
        EXPECT_TRUE (square.expanded (0.01f).contains (bounds));
        // Lying inside the square and being centred would also hold for a tiny icon, so the longer
        // side must fill the square.
        EXPECT_NEAR (std::max (bounds.getWidth(), bounds.getHeight()), 12.4f, 0.01f);
        EXPECT_NEAR (bounds.getCentreX(), square.getCentreX(), 0.01f);
        EXPECT_NEAR (bounds.getCentreY(), square.getCentreY(), 0.01f);
    }

    // Pixel for pixel, the redo icon is the undo icon mirrored about the area's centre line.
    const ZorelSetupIconState lit { true, true, true, false };
    auto render = [&] (ZorelSetupIcon icon) {
        Canvas canvas ([&] (auto* c, auto& g) { drawZorelSetupIcon (c, g, { 0, 0, 64, 64 }, icon, lit); });
        canvas.setSize (64, 64);
        return test::renderComponent (canvas, 1.0f);
    };
    const auto undo = render (ZorelSetupIcon::undo), redo = render (ZorelSetupIcon::redo);
    test::writeSnapshot (undo, "icon-undo");
    // Two blank images would also mirror each other perfectly, so the lit pixels are counted as
    // well as the differing ones.
    int differing = 0, lit_ = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            lit_ += undo.getPixelAt (x, y).getAlpha() > 0;
            // Column x is compared with column 63 - x, so 0 pairs with 63. Distances up to 8 are
            // accepted as antialiasing differences.
            differing += test::channelDistance (undo.getPixelAt (x, y), redo.getPixelAt (63 - x, y)) > 8;
        }
    EXPECT_GT (lit_, 200);
    EXPECT_EQ (differing, 0);
}

TEST_F (Ornaments, IconColoursFollowTheirState)
{
    // It has no parent and no properties, so the colours are those of the plain theme.
    juce::Component c;
    const auto accent = zorelui::color::accentPrimary;
    struct Row
    {
        const char* name;
        ZorelSetupIconState state;
        juce::Colour expected;
    };
    // The flags are active, enabled, highlighted and pressed, in that order. The disabled row is
    // highlighted as well, which shows that the highlight counts for nothing there.
    const Row rows[] = {
        { "lit idle", { true, true, false, false }, accent.withAlpha ((juce::uint8) 217) },
        { "lit highlighted", { true, true, true, false }, accent },
        { "lit pressed", { true, true, false, true }, accent.brighter (0.18f) },
        { "active but disabled", { true, false, true, false }, zorelui::color::textPrimary.withAlpha ((juce::uint8) 76) },
        { "enabled but not active", { false, true, false, false }, zorelui::color::textPrimary.withAlpha ((juce::uint8) 76) },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        EXPECT_EQ (setupIcons::colour (&c, r.state), r.expected);
    }
    // Ties brighter() to its formula, in which the distance to white is divided by 1.18 and the
    // result is cut to a whole number. A red of 100 would become 255 - 155 / 1.18 = 123.6, stored
    // as 123.
    EXPECT_EQ (accent.brighter (0.18f).getRed(), (juce::uint8) (255 - (255 - accent.getRed()) / 1.18f));

    // And the fill really is that colour: the gear's solid tooth band, probed.
    Canvas canvas ([] (auto* comp, auto& g) { drawZorelSetupIcon (comp, g, { 0, 0, 100, 100 }, ZorelSetupIcon::gear, { true, true, false, false }); });
    canvas.setSize (100, 100);
    const auto shot = test::renderComponent (canvas, 2.0f);
    test::writeSnapshot (shot, "icon-gear@2x");
    // 0.62 x 100 = 62 across, the centre ring between radii 128 and 192 of 896 units.
    const float ringRadius = 62.0f * 160.0f / 896.0f;
    // 160 is midway between radii 128 and 192, so the radius is 62 x 160 / 896 = 11.07 and the
    // probe lands at about (50, 38.9), well inside the band.
    EXPECT_TRUE (PixelProbe (shot, 2.0f).near (50.0f, 50.0f - ringRadius, accent.withAlpha ((juce::uint8) 217), 3));
    // The hole has a radius of 62 x 128 / 896 = 8.86, so this 2 by 2 square lies entirely within
    // it.
    EXPECT_TRUE (PixelProbe (shot, 2.0f).transparent ({ 49.0f, 49.0f, 2.0f, 2.0f }));
}

TEST_F (Ornaments, LabelledOrnamentsReserveTenToOneHundredSeventyUnitsForTheLabel)
{
    struct Row
    {
        juce::String label;
        float labelWidth;
    };
    // Covers the lower limit, a width in between and the upper limit. Ten characters take 50;
    // forty at that rate would need 200, but the width stops at 170.
    const Row rows[] = { { "", 10.0f }, { "FX Section", 50.0f }, { juce::String::repeatedString ("x", 40), 170.0f } };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.label);
        EXPECT_FLOAT_EQ (ornaments::labelWidth (r.label), r.labelWidth);

        Canvas canvas ([&] (auto* c, auto& g) { drawZorelLabeledOrnament (c, g, { 0, 0, 500, 24 }, r.label, 1.0f); });
        canvas.setSize (500, 24);
        const auto shot = test::renderComponent (canvas, 1.0f);
        PixelProbe probe (shot);
        // Band from 4 to 496, centre 250, line at y 12; each rule stops 18 short of its medallion.
        const float o = r.labelWidth / 2.0f + 18.0f;
        // For "FX Section", o is 25 + 18 = 43 and the left rule ends at 250 - 43 - 18 = 189. The
        // probes at 186 and 192 then fall just inside and just outside it.
        const float ruleEnd = 250.0f - o - 18.0f;
        EXPECT_GT (probe.at (ruleEnd - 3.0f, 11.5f).getAlpha(), 60);
        EXPECT_EQ (probe.at (ruleEnd + 3.0f, 11.5f).getAlpha(), 0);
        EXPECT_GT (probe.at (250.0f + o + 6.0f, 11.5f).getAlpha(), 0); // the right diamond's tip
        EXPECT_GT (probe.at (500.0f - 4.0f - 2.0f, 11.5f).getAlpha(), 60);
        EXPECT_EQ (probe.at (2.0f, 11.5f).getAlpha(), 0);
    }
    Canvas titled ([] (auto* c, auto& g) { drawZorelLabeledOrnament (c, g, { 0, 0, 500, 24 }, "Zoruvezi Engine", 0.34f); });
    titled.setSize (500, 24);
    test::snapshotAtScales (titled, "labelled-ornament");
}

TEST_F (Ornaments, TheWordmarkScalesWithItsAreaUpToItsCap)
{
    struct Row
    {
        int width;
        float scale;
    };
    // The cap is reached at 0.4878049 x 420 = 204.9, so 204 is the last whole width that still
    // scales and 205 the first that is capped.
    const Row rows[] = { { 100, 100.0f / 420.0f }, { 204, 204.0f / 420.0f }, { 205, 0.4878049f }, { 878, 0.4878049f } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.width);
        EXPECT_FLOAT_EQ (wordmark::scaleFor ((float) r.width), r.scale);

        Canvas canvas ([&] (auto* c, auto& g) { drawZorelWordmark (c, g, { 0, 0, r.width, 40 }); });
        // The canvas is taller than the 40 high area, so letters reaching below the area would be
        // measured and not cut off.
        canvas.setSize (r.width, 60);
        const auto shot = test::renderComponent (canvas, 1.0f);
        // The letters' bodies (8.2 wide) span design x -0.1 to 402.1 and start at y 3.9;
        // the design point (195, 36) sits at the area's centre, 29 below its top.
        const auto drawn = opaqueBounds (shot, 100);
        // The letters span 402.1 + 0.1 = 402.2 units. Their middle is at x 201, 6 right of the
        // anchor at 195, and their top is 36 - 3.9 = 32.1 above it. Each figure shrinks with the
        // scale.
        EXPECT_NEAR ((float) drawn.getWidth(), 402.2f * r.scale, 3.0f);
        EXPECT_NEAR ((float) drawn.getCentreX(), (float) r.width / 2.0f + 6.0f * r.scale, 2.0f);
        EXPECT_NEAR ((float) drawn.getY(), 29.0f - 32.1f * r.scale, 2.0f);
    }

    // Only the area has no width. The canvas keeps 10 columns, so a stray mark would have
    // somewhere to show.
    Canvas empty ([] (auto* c, auto& g) { drawZorelWordmark (c, g, { 0, 0, 0, 40 }); });
    empty.setSize (10, 40);
    EXPECT_TRUE (opaqueBounds (test::renderComponent (empty)).isEmpty());
}

TEST_F (Ornaments, DiscoveryMutingGreysEveryDrawing)
{
    const std::pair<const char*, std::function<void (const juce::Component*, juce::Graphics&)>> drawings[] = {
        { "wordmark", [] (auto* c, auto& g) { drawZorelWordmark (c, g, { 0, 0, 420, 60 }); } },
        { "ornament", [] (auto* c, auto& g) { drawZorelOrnament (c, g, { 0, 0, 420, 60 }, 42, 1.0f); } },
        { "labelled", [] (auto* c, auto& g) { drawZorelLabeledOrnament (c, g, { 0, 0, 420, 60 }, "Mod Engine", 1.0f); } },
        { "gear", [] (auto* c, auto& g) { drawZorelSetupIcon (c, g, { 0, 0, 60, 60 }, ZorelSetupIcon::gear, { true, true, true, false }); } },
    };
    for (const auto& [name, fn] : drawings)
    {
        SCOPED_TRACE (name);
        juce::Component parent;
        Canvas canvas (fn);
        parent.addAndMakeVisible (canvas);
        parent.setSize (420, 60);
        canvas.setSize (420, 60);
        // Both properties go on the parent, so the drawings must find them by looking up from the
        // canvas. The instance colour stays set for both renders, which leaves the muting as the
        // only difference between them.
        parent.getProperties().set (zorelui::instanceColourProperty, 2);

        const auto colourful = test::renderComponent (canvas, 2.0f);
        // Shows that the drawing has strong colour to lose; without this, a drawing that was grey
        // from the start would pass the muted check.
        EXPECT_GT (maxSaturation (colourful), 0.5f);
        parent.getProperties().set (zorelui::modulationDiscoveryMutedProperty, true);
        const auto muted = test::renderComponent (canvas, 2.0f);
        // 86 % of the way to the grey 0xff404542 leaves at most a trace of the hue.
        EXPECT_LT (maxSaturation (muted), 0.3f);
        test::writeSnapshot (colourful, juce::String ("ornaments-") + name + "-hue2@2x");
        test::writeSnapshot (muted, juce::String ("ornaments-") + name + "-muted@2x");
    }
}
} // namespace
} // namespace zorel
