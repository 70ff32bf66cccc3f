/*
 * Checks the geometry, painting and caching of bevelled rings, and with them the rail cutouts and
 * caption colours that depend on the same theme and effect switches. Ring geometries are built
 * around one shared centre and checked as numbers first. The painting tests then draw into clear
 * off-screen images through paintWith and read pixels back. The effect switches are global state,
 * so a test sets a switch before it draws.
 */
#include <cmath>

#include "support/ui/GuiTest.h"
#include "support/ui/Snapshots.h"
#include "ui/CaptionStyle.h"
#include "ui/CloudRail.h"
#include "ui/ZorelBeveledShape.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
using Shape = ZorelBeveledShape;
const juce::Point<float> centre { 20.0f, 20.0f };

// Distance from the centre shared by the ring tests, so a point's radius can be compared directly.
float distance (juce::Point<float> p) { return p.getDistanceFrom (centre); }

// Radius of every point of a path's elements (arcs are flattened into curves
// whose end points lie on the circle).
void expectAllAtRadius (const juce::Path& path, float radius)
{
    // An empty path would run the loop zero times and pass, so it has to fail here.
    ASSERT_FALSE (path.isEmpty());
    for (juce::PathFlatteningIterator it (path); it.next();)
        EXPECT_NEAR (distance ({ it.x2, it.y2 }), radius, 0.05f);
}

class BeveledShape : public test::GuiTest
{
protected:
    // Runs before each test's body, so a test that turns metal frames off does not decide what the
    // next one draws.
    BeveledShape() { zorelui::visualEffects.metalFrames = true; }
};

TEST_F (BeveledShape, RingPutsItsBevelArcsInsideTheBand)
{
    // For this band from 10 to 14 the edge arcs lie 0.3 inside the radii, at 13.7 and 10.3. The
    // grooves lie 0.4 to either side of the middle radius 12.
    const auto g = Shape::ring (centre, 10.0f, 14.0f, 0.5f, 2.5f, false);
    expectAllAtRadius (g.outerEdge, 13.7f);
    expectAllAtRadius (g.innerEdge, 10.3f);
    expectAllAtRadius (g.outerGroove, 12.4f);
    expectAllAtRadius (g.innerGroove, 11.6f);
    EXPECT_TRUE (g.recess.isEmpty());

    // Two end lines, the first at the start angle, each from the inner to the outer radius.
    ASSERT_EQ (g.endLines.size(), 2u);
    // Angles run clockwise from the top, hence x with sine and y with minus cosine. For 0.5 the
    // outer end is at about (26.7, 7.7).
    const float angles[] = { 0.5f, 2.5f };
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& line = g.endLines[i];
        EXPECT_NEAR (distance (line.getStart()), 10.0f, 1e-4f);
        EXPECT_NEAR (distance (line.getEnd()), 14.0f, 1e-4f);
        EXPECT_NEAR (line.getEnd().x, centre.x + 14.0f * std::sin (angles[i]), 1e-4f);
        EXPECT_NEAR (line.getEnd().y, centre.y - 14.0f * std::cos (angles[i]), 1e-4f);
    }

    // The band itself: inside between the radii and the angles only.
    EXPECT_TRUE (g.outline.contains (centre + juce::Point<float> (12.0f * std::sin (1.5f), -12.0f * std::cos (1.5f))));
    // Both points are at radius 12, in mid-band; only the angle differs, and 4.0 is past the end
    // at 2.5.
    EXPECT_FALSE (g.outline.contains (centre + juce::Point<float> (12.0f * std::sin (4.0f), -12.0f * std::cos (4.0f))));
}

TEST_F (BeveledShape, AFullTurnIsAnAnnulusWithoutEnds)
{
    const auto g = Shape::ring (centre, 10.0f, 14.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    // A closed ring has no start or end to mark, so end lines would show as a seam.
    EXPECT_TRUE (g.endLines.empty());
    // Steps through 21 directions from 0 to 6.0, each tested in the band, in the hole and outside.
    for (float a = 0.0f; a < 6.28f; a += 0.3f)
    {
        const juce::Point<float> dir (std::sin (a), -std::cos (a));
        EXPECT_TRUE (g.outline.contains (centre + dir * 12.0f)) << a;
        EXPECT_FALSE (g.outline.contains (centre + dir * 5.0f)) << a;
        EXPECT_FALSE (g.outline.contains (centre + dir * 16.0f)) << a;
    }
}

TEST_F (BeveledShape, GeometriesCompareExactly)
{
    const auto a = Shape::ring (centre, 10.0f, 14.0f, 0.5f, 2.5f, false);
    EXPECT_EQ (a, Shape::ring (centre, 10.0f, 14.0f, 0.5f, 2.5f, false));
    // This is the next float above 2.5, so the comparison must not use any tolerance.
    EXPECT_NE (a, Shape::ring (centre, 10.0f, 14.0f, 0.5f, 2.5000002f, false));
    EXPECT_NE (a, Shape::ring (centre, 10.0f, 14.0f, 0.5f, 2.5f, true));
    auto b = a;
    // The points stay the same and only the fill rule changes, which still has to count as a
    // different shape.
    b.outline.setUsingNonZeroWinding (false);
    EXPECT_NE (a, b);
    // Starts again from `a`, so that the recess is the only difference.
    b = a;
    b.recess.addRectangle (1, 1, 2, 2);
    EXPECT_NE (a, b);
    EXPECT_EQ (Shape::Geometry {}, Shape::Geometry {});
}

// Runs `fn` on a clear image, with `w` and `h` in drawing units and the pixels following the
// scale: 40 units at scale 2 make 80 pixels. The transform lets the same drawing code serve every
// scale.
juce::Image paintWith (const std::function<void (juce::Graphics&)>& fn, int w = 40, int h = 40, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, (int) (w * scale), (int) (h * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    fn (g);
    return image;
}

bool allTransparent (const juce::Image& image)
{
    // The image's own bounds are in pixels, so the probe is made without a scale.
    return test::PixelProbe (image).transparent (image.getBounds().toFloat());
}

TEST_F (BeveledShape, NothingIsDrawnWithoutAShapeOrWithMetalFramesOff)
{
    juce::Component c;
    const auto ring = Shape::ring (centre, 10.0f, 14.0f, 0.5f, 2.5f, false);
    // This outline has a starting point but no line or curve, so there is nothing to fill or
    // stroke.
    Shape::Geometry onlyMoves;
    onlyMoves.outline.startNewSubPath (3, 3);

    EXPECT_TRUE (allTransparent (paintWith ([&] (auto& g) { Shape::draw (&c, g, Shape::Geometry {}); })));
    EXPECT_TRUE (allTransparent (paintWith ([&] (auto& g) { Shape::draw (&c, g, onlyMoves); })));
    // Shows that a real ring does leave pixels, without which the blank results here would prove
    // nothing.
    EXPECT_FALSE (allTransparent (paintWith ([&] (auto& g) { Shape::draw (&c, g, ring); })));

    zorelui::visualEffects.metalFrames = false;
    juce::Path recess;
    recess.addRectangle (5, 5, 20, 20);
    Shape::Cache cache;
    EXPECT_TRUE (allTransparent (paintWith ([&] (auto& g) {
        Shape::draw (&c, g, ring);
        Shape::drawRecess (&c, g, recess);
        cache.draw (&c, g, { 0, 0, 40, 40 }, ring);
    })));
    // With the switch off the cache must not even render an image that it then leaves undrawn.
    EXPECT_EQ (cache.renderCount(), 0);
}

TEST_F (BeveledShape, TheCacheRendersAgainOnlyWhenAKeyChanges)
{
    juce::Component parent, c;
    parent.addAndMakeVisible (c);
    const auto ring = Shape::ring (centre, 10.0f, 14.0f, 0.5f, 2.5f, false);
    Shape::Cache cache;
    // An empty geometry stands for the usual ring, so most calls need only a scale.
    auto paint = [&] (float scale, const Shape::Geometry& g = {}) {
        return paintWith ([&] (auto& gr) { cache.draw (&c, gr, { 0, 0, 40, 40 }, g.outline.isEmpty() ? ring : g); }, 40, 40, scale);
    };

    const auto first = paint (1.0f);
    paint (1.0f);
    EXPECT_EQ (cache.renderCount(), 1);
    EXPECT_FALSE (allTransparent (first));

    struct Step
    {
        const char* name;
        std::function<void()> change;
        float scale;
        int renders;
    };
    // The steps build on each other: no change is undone, and `renders` is the running total. The
    // instance colour is set on the parent, so the cache has to notice a change above its own
    // component.
    const Step steps[] = {
        { "theme", [] { zorelui::applyTheme (zorelui::ThemeId::emerald); }, 1.0f, 2 },
        { "same again", [] {}, 1.0f, 2 },
        { "instance colour", [&] { parent.getProperties().set (zorelui::instanceColourProperty, 5); }, 1.0f, 3 },
        { "muted", [&] { c.getProperties().set (zorelui::modulationDiscoveryMutedProperty, true); }, 1.0f, 4 },
        { "pixel scale", [] {}, 2.0f, 5 },
        { "same at scale 2", [] {}, 2.0f, 5 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        s.change();
        paint (s.scale);
        EXPECT_EQ (cache.renderCount(), s.renders);
    }
    // Only the outer radius differs, 15 instead of 14, so the geometry is part of the key as well.
    paint (2.0f, Shape::ring (centre, 10.0f, 15.0f, 0.5f, 2.5f, false));
    EXPECT_EQ (cache.renderCount(), 6);

    // A zero-width area draws nothing and keeps the image.
    EXPECT_TRUE (allTransparent (paintWith ([&] (auto& g) { cache.draw (&c, g, { 0, 0, 0, 40 }, ring); })));
    EXPECT_EQ (cache.renderCount(), 6);
}

TEST_F (BeveledShape, TheCachedImageMatchesTheDirectDrawing)
{
    juce::Component c;
    const auto ring = Shape::ring (centre, 10.0f, 16.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    for (float scale : { 1.0f, 2.0f })
    {
        // A new cache for each scale, so neither image is left over from the other.
        Shape::Cache cache;
        const auto direct = paintWith ([&] (auto& g) { Shape::draw (&c, g, ring); }, 40, 40, scale);
        const auto cached = paintWith ([&] (auto& g) { cache.draw (&c, g, { 0, 0, 40, 40 }, ring); }, 40, 40, scale);
        test::writeSnapshot (cached, "bevel-ring@" + juce::String (scale) + "x");
        test::PixelProbe d (direct, scale), k (cached, scale);
        // Samples nine directions at radius 13, halfway across the band from 10 to 16.
        for (float a = 0.0f; a < 6.2f; a += 0.7f)
        {
            const float x = centre.x + 13.0f * std::sin (a), y = centre.y - 13.0f * std::cos (a);
            // A channel may differ by up to 6 of 255 between the copied image and the direct
            // drawing.
            EXPECT_LE (test::channelDistance (d.at (x, y), k.at (x, y)), 6) << a;
            // Two blank images would match perfectly, so the band also has to be opaque.
            EXPECT_EQ (k.at (x, y).getAlpha(), 255);
        }
    }
}

TEST_F (BeveledShape, RailCutoutsNeedRoomAndTheirSwitch)
{
    juce::Component c;
    auto rail = [&] (juce::Rectangle<float> area) {
        return paintWith ([&] (auto& g) { cloudRail::cutout (&c, g, area, false); });
    };
    // A side of 3.4 is too thin for a cutout, whether it is the height or, below, the width.
    EXPECT_TRUE (allTransparent (rail ({ 5, 5, 30, 3.4f })));
    EXPECT_TRUE (allTransparent (rail ({ 5, 5, 3.4f, 30 })));
    const auto drawn = rail ({ 5, 5, 30, 10 });
    EXPECT_FALSE (allTransparent (drawn));
    EXPECT_EQ (test::PixelProbe (drawn).at (1, 1).getAlpha(), 0);

    // Without cutout frames the rail is a flat fill, drawn even at the height that got nothing
    // above. It spans y from 5 to 8.4, so 6.5 is inside and 9.5 is past it.
    zorelui::visualEffects.cutoutFrames = false;
    const auto flat = rail ({ 5, 5, 30, 3.4f });
    EXPECT_EQ (test::PixelProbe (flat).at (20, 6.5f), zorelui::color::panelBottom);
    EXPECT_EQ (test::PixelProbe (flat).at (20, 9.5f).getAlpha(), 0);
}

TEST_F (BeveledShape, CaptionsAreDimmedTextMutedWithTheirSubtree)
{
    juce::Component parent, c;
    parent.addAndMakeVisible (c);
    // The expected colours below are still the plain text colour, so captions must ignore the
    // instance colour.
    parent.getProperties().set (zorelui::instanceColourProperty, 3);
    auto captionColour = [&] (bool emphasised) {
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (image);
        zorelui::drawing::settingsCaptionStyle (g, &c, emphasised);
        EXPECT_EQ (g.getCurrentFont().getHeight(), 7.0f);
        EXPECT_FALSE (g.getCurrentFont().isBold());
        // Fills the image with the colour the style has set, so one pixel gives the text colour
        // without the soft edges of glyphs.
        g.fillAll();
        return image.getPixelAt (1, 1);
    };
    // Emphasised captions have alpha 173 of 255 and plain ones 82. The margin of 2 covers
    // rounding, since the image stores colours multiplied by their alpha.
    EXPECT_LE (test::channelDistance (captionColour (true), zorelui::color::textPrimary.withAlpha ((juce::uint8) 0xad)), 2);
    EXPECT_LE (test::channelDistance (captionColour (false), zorelui::color::textPrimary.withAlpha ((juce::uint8) 0x52)), 2);
    // Set on the parent only, so the muting has to reach the child's caption.
    parent.getProperties().set (zorelui::modulationDiscoveryMutedProperty, true);
    EXPECT_LT (captionColour (true).getSaturation(), 0.1f);
    EXPECT_LE (test::channelDistance (captionColour (true),
                                      zorelui::discoveryMuted (&c, zorelui::color::textPrimary).withAlpha ((juce::uint8) 0xad)), 2);
}
} // namespace
} // namespace zorel
