// The layer tokens: the state table, halo, solo pulse on the editor's clock,
// the warning sign for missing media, and the six arts in their design frame.

#include <cmath>
#include <optional>

#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"
#include "support/ui/Snapshots.h"
#include "ui/AlphaByte.h"
#include "ui/DrawingRecorder.h"
#include "ui/MaterialGlyph.h"
#include "ui/ZorelGlyphs.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
namespace color = zorelui::color;
using Kind = DrawnFill::Kind;
using State = domain::MaterialPlaybackState;

// A palette whose three colours tell the elements apart.
const zorelui::GlyphPalette probePalette { juce::Colour (0xff806040), juce::Colour (0xff204060), juce::Colour (0xc0a0c0e0) };

// The art at scale 1: design coordinates are drawing coordinates.
const juce::Rectangle<float> designArea { 34.0f, 29.0f, 74.0f, 74.0f };

// Records the fills of one art on a 150 x 150 canvas. With the default area, 74 units wide and
// centred on (71, 66), expected positions can be written directly in design coordinates.
RecordedDrawing art (int id, juce::Rectangle<float> area = designArea)
{
    return recordDrawing (150, 150, [&] (juce::Graphics& g) { zorelui::drawZorelGlyph (g, id, area, probePalette); });
}

// A small filled circle as recovered from a recorded path, in drawing coordinates.
struct Dot
{
    juce::Point<float> centre;
    float radius;
    juce::Colour colour;
};

// Fills that are plain circles (dots), as centre, radius and colour.
std::vector<Dot> dotsOf (const RecordedDrawing& d)
{
    // The dots keep the order in which they were painted, and the tests compare them by index.
    std::vector<Dot> dots;
    for (const auto& f : d.ofKind (Kind::path))
    {
        juce::Path circle;
        circle.addEllipse (f.bounds);
        // A path counts as a dot when its outline is within 1% of the length of an ellipse filling
        // its bounds. A stroked circle has an inner and an outer edge and comes out far too long.
        // Equal sides rule out ovals, the limit of 10 rules out large discs, and the length check
        // drops empty paths.
        if (f.path.getLength() > 0.0f && std::abs (f.path.getLength() - circle.getLength()) < 0.01f * circle.getLength()
            && std::abs (f.bounds.getWidth() - f.bounds.getHeight()) < 1.0e-3f && f.bounds.getWidth() < 10.0f)
            dots.push_back ({ f.bounds.getCentre(), f.bounds.getWidth() / 2.0f, f.colour });
    }
    return dots;
}

// Compares number, order, colour and bounds of the fills but not their outlines, so two different
// shapes with equal bounds and colour would pass as the same.
bool sameFills (const RecordedDrawing& a, const RecordedDrawing& b)
{
    if (a.fills.size() != b.fills.size())
        return false;
    for (size_t i = 0; i < a.fills.size(); ++i)
        if (a.fills[i].colour != b.fills[i].colour || a.fills[i].bounds != b.fills[i].bounds)
            return false;
    return true;
}

class LayerGlyphs : public GuiTest
{
};

TEST_F (LayerGlyphs, EachArtHasItsStrokesAndDotsInTheDesignFrame)
{
    // Large dots are expected in a brightened primary and small ones in the plain tertiary colour,
    // so the colour also tells which sort of dot was drawn.
    const auto bright = probePalette.primary.brighter (0.22f), small = probePalette.tertiary;
    struct Row
    {
        int art;
        int mainStrokes, fineStrokes;
        std::vector<Dot> dots;
    };
    // Each row gives the art, its number of main and fine strokes, and its dots in painting order
    // as centre, radius and colour. Art 5 has two fine strokes because its faint ring is counted
    // with them.
    const Row rows[] = {
        { 0, 1, 1, { { { 46, 83 }, 3.584f, bright }, { { 96, 83 }, 3.584f, bright }, { { 71, 46 }, 2.912f, small } } },
        { 1, 1, 1, { { { 71, 39 }, 3.584f, bright }, { { 71, 66 }, 2.912f, small } } },
        { 2, 1, 1, { { { 71, 43 }, 3.472f, bright }, { { 71, 89 }, 3.472f, bright } } },
        { 3, 1, 1, { { { 71, 66 }, 3.584f, bright }, { { 71, 49 }, 2.8f, small }, { { 71, 83 }, 2.8f, small } } },
        { 4, 1, 1, { { { 51, 88 }, 3.472f, bright }, { { 95, 38 }, 3.472f, bright }, { { 48, 60 }, 2.8f, small } } },
        { 5, 1, 2, { { { 71, 91 }, 3.584f, bright } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE ("art " + std::to_string (row.art));
        const auto drawing = art (row.art);
        const auto paths = drawing.ofKind (Kind::path);
        int mains = 0, fines = 0;
        for (const auto& f : paths)
        {
            // Strokes are told apart by colour alone, which works because the probe palette has
            // three distinct colours. The dots match neither test: bright differs from the
            // primary, and the small dots have the tertiary colour at its full alpha, not at 0.68
            // of it.
            mains += f.colour == probePalette.primary;
            fines += f.colour == probePalette.secondary || f.colour == small.withMultipliedAlpha (0.68f);
        }
        EXPECT_EQ (mains, row.mainStrokes);
        EXPECT_EQ (fines, row.fineStrokes);

        const auto dots = dotsOf (drawing);
        // This has to stop the test on a mismatch, as the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ (dots.size(), row.dots.size());
        for (size_t i = 0; i < dots.size(); ++i)
        {
            EXPECT_NEAR (dots[i].centre.x, row.dots[i].centre.x, 1.0e-3f);
            EXPECT_NEAR (dots[i].centre.y, row.dots[i].centre.y, 1.0e-3f);
            EXPECT_NEAR (dots[i].radius, row.dots[i].radius, 1.0e-3f);
            EXPECT_EQ (dots[i].colour, row.dots[i].colour);
        }
        // Dots come last.
        EXPECT_EQ (paths.back().colour, row.dots.back().colour);
    }

    // Main strokes are 7.2 wide, fine ones 1.8, with round caps: art 2's line runs 48..94 on y 66.
    const auto line = art (2).ofKind (Kind::path)[1];
    // Index 1 is the fine line because art 2 paints its main stroke first. A round cap adds half
    // the line width at each end, so a 1.8 line from 48 to 94 covers 47.1 to 94.9.
    EXPECT_EQ (line.colour, probePalette.secondary);
    EXPECT_NEAR (line.bounds.getX(), 48.0f - 0.9f, 0.05f);
    EXPECT_NEAR (line.bounds.getRight(), 94.0f + 0.9f, 0.05f);
    EXPECT_NEAR (line.bounds.getHeight(), 1.8f, 0.05f);
    // Art 1's main circle of radius 27, and art 5's faint ring of radius 35 drawn first.
    EXPECT_NEAR (art (1).ofKind (Kind::path)[0].bounds.getWidth(), 54.0f + 7.2f, 0.05f);
    // For a stroked circle the bounds are the diameter plus one line width: 2 x 35 + 1.8 = 71.8.
    const auto ring = art (5).ofKind (Kind::path)[0];
    EXPECT_EQ (ring.colour, small.withMultipliedAlpha (0.68f));
    EXPECT_NEAR (ring.bounds.getWidth(), 70.0f + 1.8f, 0.05f);
    EXPECT_NEAR (ring.bounds.getCentreX(), 71.0f, 0.05f);
}

TEST_F (LayerGlyphs, IdsBeyondTheSixArtsAndTheFrameScaleToTheShorterSide)
{
    // Ids are clamped to the range 0 to 5: 6 and 100 draw as art 5, and -1 as art 0. The last
    // check shows that the comparison can tell two arts apart, without which the first three would
    // prove little.
    EXPECT_TRUE (sameFills (art (6), art (5)));
    EXPECT_TRUE (sameFills (art (100), art (5)));
    EXPECT_TRUE (sameFills (art (-1), art (0)));
    EXPECT_FALSE (sameFills (art (4), art (5)));

    // A 148 x 37 area: scale 0.5, the design point (71, 66) on the area's centre.
    const juce::Rectangle<float> wide { 1.0f, 2.0f, 148.0f, 37.0f };
    // The shorter side sets the scale, 37 / 74 = 0.5, and the area's centre is (1 + 74, 2 + 18.5)
    // = (75, 20.5). The first dot, designed at (46, 83), therefore lands on (62.5, 29) with radius
    // 1.792.
    const auto dots = dotsOf (art (0, wide));
    ASSERT_EQ (dots.size(), 3u);
    EXPECT_NEAR (dots[0].centre.x, 75.0f + 0.5f * (46.0f - 71.0f), 1.0e-3f);
    EXPECT_NEAR (dots[0].centre.y, 20.5f + 0.5f * (83.0f - 66.0f), 1.0e-3f);
    EXPECT_NEAR (dots[0].radius, 0.5f * 3.584f, 1.0e-3f);

    // An area without width gives no fills at all, rather than degenerate ones.
    EXPECT_TRUE (art (3, { 10.0f, 10.0f, 0.0f, 50.0f }).fills.empty());
}

// Draws whole tokens and takes the recording apart by role, so that each test can look at the
// disc, halo, glow, ring, inner circle or centre by itself.
class LayerTokens : public GuiTest
{
protected:
    // The arguments of one draw call. The defaults describe a plain active, loaded token of 40 x
    // 40 placed 10 units into the 60 x 60 canvas, so a test sets just what it is about.
    struct Token
    {
        int glyphId = 0;
        State state = State::active;
        bool loaded = true, selected = false, highlighted = false, secondaryHighlight = false, missing = false;
        juce::Rectangle<float> bounds { 10.0f, 10.0f, 40.0f, 40.0f };
    };

    RecordedDrawing draw (const Token& t)
    {
        return recordDrawing (60, 60, [&] (juce::Graphics& g) {
            MaterialGlyph::draw (&owner, g, t.bounds, t.glyphId, t.state, t.loaded, t.selected, t.highlighted,
                                 t.secondaryHighlight, t.missing);
        });
    }

    // The fills before the art, by role.
    struct Parts
    {
        DrawnFill disc;
        std::vector<DrawnFill> halo;
        std::optional<DrawnFill> glow;
        DrawnFill ring, inner;
        std::vector<DrawnFill> centre; // art or warning
    };
    // Assigns roles purely by painting order: disc, five halo fills if highlighted, one glow if
    // solo, ring, inner circle, then the rest. The recording carries no labels, so any change to
    // the order or number of fills in MaterialGlyph must be matched here, or later parts get the
    // wrong role. Too few fills make at() throw, which fails the test instead of reading past the
    // end.
    Parts split (const Token& t)
    {
        auto paths = draw (t).ofKind (Kind::path);
        Parts p;
        size_t i = 0;
        p.disc = paths.at (i++);
        // Both flags together still mean one halo of five fills, not ten.
        if (t.highlighted || t.secondaryHighlight)
            for (int k = 0; k < 5; ++k)
                p.halo.push_back (paths.at (i++));
        if (t.state == State::solo)
            p.glow = paths.at (i++);
        p.ring = paths.at (i++);
        p.inner = paths.at (i++);
        // What remains is the art or the warning, and it may be empty when the token is too small
        // for either.
        p.centre.assign (paths.begin() + (long) i, paths.end());
        return p;
    }

    // The line thickness of a stroked circle whose centre line is `area`.
    static float thickness (const DrawnFill& f, juce::Rectangle<float> area) { return f.bounds.getWidth() - area.getWidth(); }

    // The colour after the owner's instance hue is applied, for comparison with what the token
    // painted.
    juce::Colour accent (juce::Colour c) const { return zorelui::instanceAccent (&owner, c); }

    juce::Component owner;
    // Solo tokens pulse with time, so the tests set the time by hand, in seconds, to get
    // repeatable alphas.
    ManualClock clock { 0.0 };
};

TEST_F (LayerTokens, TheStateTableSetsRingArtAndInnerStrengths)
{
    const auto primary = color::accentPrimary, muted = color::accentMuted;
    auto alpha = [] (float x) { return zorelui::alphaByte (x); }; // 0.7 x 255 = 178.5 rounds to even
    struct Row
    {
        const char* what;
        State state;
        bool loaded, selected;
        juce::Colour ring;
        float ringAlpha, glyphAlpha, innerAlpha;
    };
    // Selection raises the strengths of an active, loaded token. Bypassed, silenced and empty
    // tokens share one muted set whether selected or not, and a state value outside the
    // enumeration is drawn as active.
    const Row rows[] = {
        { "active", State::active, true, false, primary, 0.42f, 0.7f, 0.2f },
        { "active, selected", State::active, true, true, primary, 0.68f, 0.95f, 0.3f },
        { "bypassed", State::bypassed, true, false, muted, 0.28f, 0.34f, 0.14f },
        { "bypassed, selected", State::bypassed, true, true, muted, 0.28f, 0.34f, 0.14f },
        { "silenced, selected", State::silencedBySolo, true, true, muted, 0.28f, 0.34f, 0.14f },
        { "empty", State::active, false, true, muted, 0.28f, 0.34f, 0.14f },
        { "out-of-range state counts as active", static_cast<State> (7), true, false, primary, 0.42f, 0.7f, 0.2f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Token t;
        t.state = row.state;
        t.loaded = row.loaded;
        t.selected = row.selected;
        t.glyphId = 2;
        const auto parts = split (t);

        // Disc darkness and ring thickness follow the selection in every row, including the muted
        // ones, although the muted alphas do not.
        EXPECT_EQ (parts.disc.colour, color::black.withAlpha ((juce::uint8) (row.selected ? 0x3d : 0x24)));
        EXPECT_EQ (parts.disc.bounds, t.bounds.reduced (1.0f));
        EXPECT_EQ (parts.ring.colour, row.ring.withAlpha (alpha (row.ringAlpha)));
        // The ring's centre line runs half a unit inside the bounds and is 39 wide, so a 0.9 line
        // gives bounds of 39.9, and the difference is the thickness.
        EXPECT_NEAR (thickness (parts.ring, t.bounds.reduced (0.5f)), row.selected ? 1.25f : 0.9f, 1.0e-3f);
        EXPECT_EQ (parts.inner.colour, muted.withAlpha (alpha (row.innerAlpha)));
        EXPECT_NEAR (thickness (parts.inner, t.bounds.reduced (5.0f)), 0.7f, 1.0e-3f);

        // The art: main stroke in the ring colour at the glyph alpha, fine ones in text at 0.78 of it.
        ASSERT_GE (parts.centre.size(), 2u);
        EXPECT_EQ (parts.centre[0].colour, row.ring.withAlpha (alpha (row.glyphAlpha)));
        EXPECT_EQ (parts.centre[1].colour, color::textPrimary.withAlpha (alpha (row.glyphAlpha * 0.78f)));
        // Inset 6 when selected, else 6.5: art 2's fine line spans 46 of the area's 74 units.
        const float side = 40.0f - 2.0f * (row.selected ? 6.0f : 6.5f);
        // Unselected, the art gets 40 - 13 = 27 units, so the line measures 27 x 47.8 / 74 =
        // 17.44. Selected, it gets 28 units and measures 18.09.
        EXPECT_NEAR (parts.centre[1].bounds.getWidth(), side * (46.0f + 1.8f) / 74.0f, 0.02f);
    }
}

TEST_F (LayerTokens, SoloPulsesOnTheClockAndAnEmptySoloKeepsTheMutedRing)
{
    // The clock has to be set before the token is drawn, because the pulse is read while painting.
    // Times come in as milliseconds and the clock takes seconds.
    auto at = [&] (double ms, bool loaded) {
        clock.set (ms / 1000.0);
        Token t;
        t.state = State::solo;
        t.loaded = loaded;
        return split (t);
    };
    auto byte = [] (float x) { return zorelui::alphaByte (x); };
    // sin (0.009 t): p = 1 at t = 174.53 ms, p = 0 at t = 523.6 ms.
    const double peak = juce::MathConstants<double>::halfPi / 0.009, trough = 3.0 * peak;
    {
        SCOPED_TRACE ("loaded");
        const auto high = at (peak, true), low = at (trough, true);
        EXPECT_EQ (high.ring.colour, color::accentPrimary.withAlpha (byte (0.86f)));
        EXPECT_EQ (low.ring.colour, color::accentPrimary.withAlpha (byte (0.5f)));
        ASSERT_TRUE (high.glow && low.glow);
        EXPECT_EQ (high.glow->colour, color::accentPrimary.withAlpha (byte (0.32f)));
        EXPECT_EQ (low.glow->colour, color::accentPrimary.withAlpha (byte (0.1f)));
        // The glow reaches 3 units beyond the 40-unit token on each side: 40 + 6 = 46.
        EXPECT_EQ (high.glow->bounds, juce::Rectangle<float> (7.0f, 7.0f, 46.0f, 46.0f));
        EXPECT_EQ (high.centre[0].colour.getAlpha(), 255);
        EXPECT_EQ (low.centre[0].colour.getAlpha(), 128);
    }
    {
        SCOPED_TRACE ("empty");
        const auto high = at (peak, false), low = at (trough, false);
        for (const auto* p : { &high, &low })
        {
            EXPECT_EQ (p->ring.colour, color::accentMuted.withAlpha (byte (0.28f)));
            EXPECT_EQ (p->inner.colour, color::accentMuted.withAlpha (byte (0.14f)));
            // The art's alpha still pulses in an empty solo, so alpha is levelled out here and
            // just the muted colour is compared.
            EXPECT_EQ (p->centre[0].colour.withAlpha ((juce::uint8) 255), color::accentMuted);
        }
        ASSERT_TRUE (high.glow && low.glow);
        // Ring and inner circle hold still in an empty token, but glow and art must differ between
        // peak and trough.
        EXPECT_NE (high.glow->colour, low.glow->colour);
        EXPECT_NE (high.centre[0].colour, low.centre[0].colour);
    }
    // At time 0 the sine is 0 and the pulse stands at its middle. One full period later, after
    // about 698 ms, it is back there.
    EXPECT_NEAR (MaterialGlyph::pulseAt (0.0), 0.5f, 1.0e-6f);
    EXPECT_NEAR (MaterialGlyph::pulseAt (2.0 * juce::MathConstants<double>::pi / 0.009), 0.5f, 1.0e-5f);
}

TEST_F (LayerTokens, HalosAndTheirColours)
{
    struct Row
    {
        const char* what;
        bool highlighted, secondary;
        juce::Colour rings, outline;
    };
    const Row rows[] = {
        { "highlighted", true, false, color::accentPrimary, color::accentHighlight },
        { "secondary", false, true, color::accentSecondary, color::accentSecondary },
        { "both: one secondary halo", true, true, color::accentSecondary, color::accentSecondary },
    };
    // Line widths and alphas of the soft halo, in painting order. The widest line is the faintest,
    // so the narrower ones laid over it build up strength towards the centre line.
    const std::pair<float, int> layers[] = { { 8.0f, 0x09 }, { 6.0f, 0x12 }, { 4.0f, 0x1b }, { 2.0f, 0x24 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Token t;
        t.highlighted = row.highlighted;
        t.secondaryHighlight = row.secondary;
        const auto parts = split (t);
        ASSERT_EQ (parts.halo.size(), 5u);
        const auto area = t.bounds.expanded (3.0f);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (parts.halo[i].colour, row.rings.withAlpha ((juce::uint8) layers[i].second));
            EXPECT_NEAR (thickness (parts.halo[i], area), layers[i].first, 1.0e-3f);
        }
        // The fifth fill is the crisp outline on the same circle. For a primary highlight it has a
        // colour of its own, while a secondary one reuses the colour of the rings.
        EXPECT_EQ (parts.halo[4].colour, row.outline.withAlpha ((juce::uint8) 0xf2));
        EXPECT_NEAR (thickness (parts.halo[4], area), 1.5f, 1.0e-3f);
        // Nothing after the halo belongs to it: ring and inner circle follow at once.
        EXPECT_EQ (parts.ring.colour.getARGB(), color::accentPrimary.withAlpha ((juce::uint8) 107).getARGB());
    }

    // Halos take the instance hue.
    owner.getProperties().set (zorelui::instanceColourProperty, 5);
    Token t;
    t.highlighted = true;
    EXPECT_EQ (split (t).halo[4].colour, accent (color::accentHighlight).withAlpha ((juce::uint8) 0xf2));
    // Without a real shift in colour the check before this one would also pass for a halo that
    // ignores the hue.
    EXPECT_NE (accent (color::accentHighlight), color::accentHighlight);
}

TEST_F (LayerTokens, MissingMediaShowsOnlyTheWarningInItsOwnProportions)
{
    const auto symbol = zorelui::symbols::warning().getBounds();
    // Both calls must give the same object, so the symbol is shared and not rebuilt for each call.
    EXPECT_EQ (&zorelui::symbols::warning(), &zorelui::symbols::warning());
    // A hexagon between x 2.91 and 21.08, grown by half the 1.5 line.
    EXPECT_NEAR (symbol.getX(), 2.91f - 0.75f, 0.01f);
    EXPECT_NEAR (symbol.getRight(), 21.08f + 0.75f, 0.01f);
    EXPECT_NEAR (symbol.getY(), 2.0f - 0.75f, 0.6f);
    EXPECT_NEAR (symbol.getBottom(), 22.0f + 0.75f, 0.6f);
    EXPECT_TRUE (zorelui::symbols::warning().contains (12.0f, 10.0f)) << "the bar";
    EXPECT_TRUE (zorelui::symbols::warning().contains (12.0f, 16.25f)) << "the dot";
    EXPECT_FALSE (zorelui::symbols::warning().contains (12.0f, 14.6f)) << "the gap between bar and dot";
    EXPECT_FALSE (zorelui::symbols::warning().contains (7.0f, 12.0f)) << "inside the hexagon";

    // A square, a wide and a tall token. Less the inset of 6 per side, the wide one leaves 38 x
    // 12, where height limits the symbol, and the tall one 8 x 44, where width does.
    for (const auto bounds : { juce::Rectangle<float> (10.0f, 10.0f, 40.0f, 40.0f), juce::Rectangle<float> (5.0f, 20.0f, 50.0f, 24.0f),
                               juce::Rectangle<float> (20.0f, 2.0f, 20.0f, 56.0f) })
    {
        SCOPED_TRACE (bounds.toString());
        // The warning must look the same whichever art it replaces.
        for (const int id : { 0, 3, 5 })
        {
            Token t;
            t.glyphId = id;
            t.missing = true;
            t.bounds = bounds;
            const auto parts = split (t);
            ASSERT_EQ (parts.centre.size(), 1u) << "the warning and no art";
            const auto& warning = parts.centre[0];
            EXPECT_EQ (warning.colour, color::white.withAlpha ((juce::uint8) 0xf2));
            const auto fit = bounds.reduced (6.0f);
            EXPECT_NEAR (warning.bounds.getCentreX(), fit.getCentreX(), 0.01f);
            EXPECT_NEAR (warning.bounds.getCentreY(), fit.getCentreY(), 0.01f);
            EXPECT_NEAR (warning.bounds.getWidth() / warning.bounds.getHeight(), symbol.getWidth() / symbol.getHeight(), 0.001f);
            // One side has to fill the inset area exactly. Together with the unchanged proportions
            // this means the symbol is as large as it can be without being stretched.
            EXPECT_TRUE (juce::approximatelyEqual (warning.bounds.getWidth(), fit.getWidth())
                         || juce::approximatelyEqual (warning.bounds.getHeight(), fit.getHeight()));
        }
    }
}

// The art is inset by 6 per side when selected and 6.5 when not, so a side of 12 leaves 0 or -1
// units and nothing can be drawn. Since split() still takes three fills, the disc, ring and inner
// circle are expected even at these sizes.
TEST_F (LayerTokens, BoundsOfTwelveOrLessDrawNoArt)
{
    for (const auto bounds : { juce::Rectangle<float> (0, 0, 12, 40), juce::Rectangle<float> (0, 0, 40, 12),
                               juce::Rectangle<float> (0, 0, 8, 8) })
    {
        SCOPED_TRACE (bounds.toString());
        for (const bool selected : { false, true })
        {
            Token t;
            t.bounds = bounds;
            t.selected = selected;
            EXPECT_TRUE (split (t).centre.empty());
            t.missing = true;
            EXPECT_TRUE (split (t).centre.empty());
        }
    }
    Token t;
    // The smallest case that must draw again: 14 - 2 x 6 leaves 2 units of width.
    t.bounds = { 0, 0, 14, 40 };
    t.selected = true;
    EXPECT_FALSE (split (t).centre.empty());
}

TEST_F (LayerTokens, SnapshotOfTheSixLayersInTheirStates)
{
    // Paints the six arts side by side, each in a different state, at a spacing of 60 units. The
    // owner passed on is this component, which has no instance hue set.
    struct Ring : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (color::panelBottom);
            const struct
            {
                State state;
                bool loaded, selected, highlighted, secondary, missing;
            } layers[] = {
                { State::active, true, true, false, false, false },  { State::active, true, false, true, false, false },
                { State::bypassed, true, false, false, false, false }, { State::solo, true, false, false, false, false },
                { State::silencedBySolo, true, false, false, true, false }, { State::active, true, false, false, false, true },
            };
            for (int j = 0; j < 6; ++j)
                MaterialGlyph::draw (this, g, { 10.0f + 60.0f * (float) j, 10.0f, 44.0f, 44.0f }, j, layers[j].state,
                                     layers[j].loaded, layers[j].selected, layers[j].highlighted, layers[j].secondary,
                                     layers[j].missing);
        }
    } ring;
    ring.setSize (370, 64);
    // 0.1745 s is the peak of the pulse, so the solo layer is caught at full strength and the
    // picture comes out the same on each run.
    clock.set (0.1745);
    const auto shots = snapshotAtScales (ring, "layer-tokens");
    // Probes use component units. The sixth token starts at x = 310 and its symbol is 32 units
    // high for 21.5 design units, so the warning's dot lies at x = 332, y = 32 + 32 x 4.25 / 21.5
    // = 38.3.
    PixelProbe probe (shots.x2, 2.0f);
    // The missing layer's warning dot is white; the bypassed layer's centre is dim.
    EXPECT_GT (probe.at (310.0f + 22.0f, 10.0f + 22.0f + 32.0f * (16.25f - 12.0f) / 21.5f).getBrightness(), 0.8f);
    // The third token starts at x = 130; the 16 x 16 patch is cut from its middle, clear of ring
    // and inner circle.
    EXPECT_LT (probe.average ({ 130.0f + 14.0f, 24.0f, 16.0f, 16.0f }).getBrightness(), 0.3f);
}
} // namespace
} // namespace zorel::test
