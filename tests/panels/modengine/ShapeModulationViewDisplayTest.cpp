// What the shape editor shows: the plot's coordinates in both modes, its
// layout, the source it follows, and its drawing (grid, curve, handles,
// points, playheads), probed where the geometry puts them.

#include "panels/modengine/ShapePlotGeometry.h"
#include "panels/modengine/ShapeViewRig.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
namespace color = zorelui::color;
using domain::ShapePoint;

// Time is the fraction along the plot, rounded to the nearest grid line unless free, and held
// within 0 to 1. For 0.3 on sixteenths, 0.3 * 16 = 4.8 rounds to 5, giving 5 / 16 = 0.3125.
TEST (ShapePlotCoordinates, MapTimeAndLevelInBothModesSnappingOnlyTime)
{
    // The shape plot spans x 13 to 413 and y 26 to 226, the probability plot x 24 to 424 and y 17
    // to 217; the rows build their coordinates from these edges.
    const juce::Rectangle<float> shapePlot { 13.0f, 26.0f, 400.0f, 200.0f }, probabilityPlot { 24.0f, 17.0f, 400.0f, 200.0f };
    // The coordinate is an x in shape mode and a y in probability mode, where time runs upwards.
    // The half-way rows fix the rounding: 150 of 400 pixels is 1.5 quarters, which becomes 2, and
    // 162.5 of 400 is 6.5 sixteenths, which becomes 7.
    struct Row
    {
        const char* what;
        bool probability;
        int grid;
        float coordinate;
        bool free;
        float time;
    } rows[] = {
        { "no grid", false, 0, 13.0f + 0.3f * 400.0f, false, 0.3f },
        { "quarters, nearest", false, 4, 13.0f + 0.3f * 400.0f, false, 0.25f },
        { "quarters, half way rounds up", false, 4, 13.0f + 150.0f, false, 0.5f },
        { "quarters, first half way", false, 4, 13.0f + 50.0f, false, 0.25f },
        { "sixteenths", false, 16, 13.0f + 0.3f * 400.0f, false, 0.3125f },
        { "sixteenths, half way rounds up", false, 16, 13.0f + 162.5f, false, 0.4375f },
        { "free", false, 16, 13.0f + 0.3f * 400.0f, true, 0.3f },
        { "left of the plot", false, 16, 0.0f, false, 0.0f },
        { "right of the plot", false, 4, 500.0f, false, 1.0f },
        { "probability: bottom to top", true, 0, 217.0f - 0.3f * 200.0f, false, 0.3f },
        { "probability: quarters", true, 4, 217.0f - 0.3f * 200.0f, false, 0.25f },
        { "probability: half way rounds up", true, 4, 217.0f - 75.0f, false, 0.5f },
        { "probability: free", true, 16, 217.0f - 0.3f * 200.0f, true, 0.3f },
        { "probability: above the plot", true, 16, 0.0f, false, 1.0f },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const ShapePlotGeometry geo { r.probability ? probabilityPlot : shapePlot, r.probability, r.grid };
        EXPECT_NEAR (geo.timePosition (r.coordinate, r.free), r.time, 1.0e-6f);
    }

    // Level uses the axis that time does not: y in shape mode, x in probability mode. There the
    // left 200 pixels already cover 0 to 1, so 300 pixels in would be 1.5 and is held at 1.
    struct LevelRow
    {
        const char* what;
        bool probability;
        float coordinate;
        float level;
    } levels[] = {
        { "shape: bottom to top, never snapped", false, 226.0f - 0.7f * 200.0f, 0.7f },
        { "shape: below the plot", false, 300.0f, 0.0f },
        { "probability: left half only", true, 24.0f + 0.7f * 200.0f, 0.7f },
        { "probability: right half is full weight", true, 24.0f + 300.0f, 1.0f },
    };
    for (const auto& r : levels)
    {
        SCOPED_TRACE (r.what);
        // A grid of 4 is set on purpose: if level were snapped too, 0.7 would come back as 0.75.
        const ShapePlotGeometry geo { r.probability ? probabilityPlot : shapePlot, r.probability, 4 };
        EXPECT_NEAR (geo.levelPosition (r.coordinate), r.level, 1.0e-6f);
        // A level held at 0 or 1 has lost the coordinate it came from, so the way back is tested
        // for the levels in between.
        if (r.level > 0.0f && r.level < 1.0f)
        {
            EXPECT_NEAR (geo.levelCoordinate (geo.toScreen (0.3f, r.level)), r.coordinate, 1.0e-3f) << "and back";
        }
    }
}

// A segment's shape sits in its first point: the third value is the bend, the fourth the timing,
// and 0 with 0.5 is a straight line. Moved timing alone shows a handle, except on a flat segment
// while drawing steps, where it takes a bend.
TEST (ShapePlotCoordinates, HandlesShowOnlyOnBentSlopedSegments)
{
    struct Row
    {
        const char* what;
        ShapePoint a, b;
        bool step;
        bool visible;
    } rows[] = {
        { "bent", { 0.0f, 0.0f, 0.2f, 0.5f }, { 1.0f, 1.0f }, false, true },
        { "timing moved", { 0.0f, 0.0f, 0.0f, 0.3f }, { 1.0f, 1.0f }, false, true },
        { "straight", { 0.0f, 0.0f, 0.0f, 0.5f }, { 1.0f, 1.0f }, false, false },
        { "vertical", { 0.5f, 0.0f, 0.2f, 0.3f }, { 0.5f, 1.0f }, false, false },
        { "flat step while drawing steps", { 0.0f, 0.4f, 0.0f, 0.3f }, { 1.0f, 0.4f }, true, false },
        { "flat with curve drawing", { 0.0f, 0.4f, 0.0f, 0.3f }, { 1.0f, 0.4f }, false, true },
        { "flat but bent while drawing steps", { 0.0f, 0.4f, 0.1f, 0.5f }, { 1.0f, 0.4f }, true, true },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto curve = curveOf ({ r.a, r.b });
        EXPECT_EQ (ShapePlotGeometry::handleVisible (curve, 0, r.step), r.visible);
    }
    // The timing places the handle along the segment and the bend lifts it from the mean level: x
    // = 0.2 + 0.25 * 0.4 = 0.3 and y = (0.2 + 0.6) / 2 + 0.1 = 0.5.
    const auto c = curveOf ({ { 0.2f, 0.2f, 0.1f, 0.25f }, { 0.6f, 0.6f } });
    EXPECT_NEAR (ShapePlotGeometry::handleOf (c, 0).x, 0.3f, 1.0e-6f);
    EXPECT_NEAR (ShapePlotGeometry::handleOf (c, 0).y, 0.5f, 1.0e-6f);
}

// Exact bounds at 420 by 230, then two sizes too small for the fields. The bottom row is filled
// from the right: the draw field ends 8 pixels from the edge, the grid field touches it, and in
// probability mode the reset takes what is left.
TEST_F (ShapeViewTest, LaysOutItsFieldsAndPlotForEachMode)
{
    auto& shape = show (false, shapeSlot, 420, 230);
    EXPECT_EQ (shape.getName(), "Shape editor");
    EXPECT_EQ (shape.getPlotArea(), juce::Rectangle<float> (13.0f, 26.0f, 394.0f, 180.0f));
    ASSERT_NE (child (shape, "Shape preset name"), nullptr);
    EXPECT_EQ (child (shape, "Shape preset name")->getBounds(), juce::Rectangle<int> (5, 3, 410, 18));
    EXPECT_TRUE (child (shape, "Shape preset name")->isVisible());
    EXPECT_EQ (child (shape, "Draw")->getBounds(), juce::Rectangle<int> (329, 211, 83, 16));
    EXPECT_EQ (child (shape, "Grid")->getBounds(), juce::Rectangle<int> (259, 211, 70, 16));
    EXPECT_EQ (child (shape, "Probability"), nullptr) << "the reset exists only in probability mode";

    auto& probability = show (true, randomSlot, 420, 230);
    EXPECT_EQ (probability.getName(), "Random probability editor");
    EXPECT_EQ (probability.getPlotArea(), juce::Rectangle<float> (24.0f, 17.0f, 387.0f, 185.0f));
    EXPECT_FALSE (child (probability, "Shape preset name")->isVisible());
    EXPECT_EQ (child (probability, "Probability")->getBounds(), juce::Rectangle<int> (8, 211, 251, 16));

    // At width 100 the margins of 8 leave 84 pixels. The draw field keeps its 83, the grid field
    // gets the last one and the reset none, so no width turns negative.
    probability.setSize (100, 30);
    EXPECT_EQ (child (probability, "Draw")->getWidth(), 83);
    EXPECT_EQ (child (probability, "Grid")->getWidth(), 1);
    EXPECT_EQ (child (probability, "Probability")->getWidth(), 0);
    // Smaller than the plot's own margins: the area has to come out empty, and painting has to
    // cope with that.
    probability.setSize (4, 4);
    EXPECT_TRUE (probability.getPlotArea().isEmpty());
    EXPECT_NO_FATAL_FAILURE (renderComponent (probability));
}

// Two editors share one selection and one model here, and each must take a source of its own kind
// and drop the other's. The child pointers are fetched once, so the later checks also show that
// the fields are updated in place.
TEST_F (ShapeViewTest, FollowsOnlySourcesOfItsKind)
{
    const auto bent = curveOf ({ { 0.0f, 0.1f, 0.2f, 0.5f }, { 0.5f, 0.8f }, { 1.0f, 0.3f } });
    store (shapeSlot, bent, 8, true, "Hills");
    auto& view = show (false, shapeSlot);
    auto* selector = dynamic_cast<LibraryItemSelector*> (child (view, "Shape preset name"));
    auto* grid = dynamic_cast<juce::Slider*> (child (view, "Grid"));
    auto* draw = dynamic_cast<ZorelSettingAction*> (child (view, "Draw"));

    EXPECT_EQ (view.shownSource(), model.handle (shapeSlot));
    EXPECT_EQ (view.shownConfig().curve, curveIn (shapeSlot));
    EXPECT_EQ (selector->itemText(), "Hills");
    EXPECT_TRUE (selector->isEnabled());
    EXPECT_EQ (grid->getTextFromValue (grid->getValue()), "1/8");
    EXPECT_EQ (draw->getValueText(), "STEP");

    // A random source is not the shape editor's: the defaults, and no presets.
    selection.select (randomSlot);
    // The selection still names a slot that holds a source; the editor reports none because the
    // kind is wrong, and falls back to the default curve and a grid of 16.
    EXPECT_FALSE (view.shownSource().has_value());
    EXPECT_EQ (view.shownConfig().curve, domain::ShapeCurve {});
    EXPECT_EQ (view.shownConfig().grid, 16);
    EXPECT_FALSE (selector->isEnabled());
    EXPECT_EQ (selector->itemText(), "");
    EXPECT_EQ (grid->getTextFromValue (grid->getValue()), "1/16");
    EXPECT_EQ (draw->getValueText(), "CURVE");

    // The probability editor shows the random source's curve, not the shape's.
    auto& probability = show (true, randomSlot);
    EXPECT_EQ (probability.shownSource(), model.handle (randomSlot));
    EXPECT_EQ (probability.shownConfig().curve, curveIn (randomSlot));
    selection.select (shapeSlot);
    // The same selection change that takes the source from this editor gives the shape editor its
    // own back, which the next checks depend on.
    EXPECT_FALSE (probability.shownSource().has_value());

    // Edits made elsewhere arrive through the model's notices.
    store (shapeSlot, curveOf ({ { 0.0f, 1.0f }, { 1.0f, 0.0f } }), 0, false, "Fall");
    EXPECT_EQ (view.shownConfig().curve, curveIn (shapeSlot));
    EXPECT_EQ (selector->itemText(), "Fall");
    // A stored grid of 0 means no grid and reads as OFF, not as a fraction.
    EXPECT_EQ (grid->getTextFromValue (grid->getValue()), "OFF");
}

// A slot can be removed and made again under an unchanged selection. The handle's generation tells
// the two sources apart, so an editor that kept its old handle would hold one that no longer fits
// the slot.
TEST_F (ShapeViewTest, AnUndoThatMakesTheSlotAgainIsFollowed)
{
    const auto mine = curveOf ({ { 0.0f, 0.4f }, { 0.3f, 0.9f }, { 1.0f, 0.4f } });
    store (shapeSlot, mine, 16, false, "Mine");
    auto& view = show (false, shapeSlot);
    // Copied out, because the view replaces its handle once the change is delivered.
    const auto before = *view.shownSource();

    // Deleting the module and making a new one in its place, as one step.
    {
        // The mutation is declared after the lock and so ends before it, while the mutex is still
        // held. Both are gone when deliver() runs below the block.
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        // Opens one transaction for the removal and the addition, so the single undo below takes
        // back both and the slot is never left half way.
        undo.beginNewTransaction ("Replace Module");
        model.getState().removeChild (model.sourceNode (shapeSlot), &undo);
        model.getState().appendChild (ModulationDocument::makeSource (shapeSlot, domain::ModulatorType::shape), &undo);
    }
    deliver();
    ASSERT_TRUE (view.shownSource().has_value());
    // An equal generation would mean that the view still holds the deleted source's handle.
    EXPECT_NE (view.shownSource()->generation, before.generation);
    EXPECT_TRUE (model.valid (*view.shownSource()));
    EXPECT_EQ (view.shownConfig().curve, curveIn (shapeSlot));

    ASSERT_TRUE (undo.undo());
    deliver();
    ASSERT_TRUE (view.shownSource().has_value());
    EXPECT_TRUE (model.valid (*view.shownSource()));
    // The undo has to bring back the edited curve, not the default one that the replacement module
    // started with.
    EXPECT_EQ (view.shownConfig().curve, mine);

    // A slot left empty shows the defaults.
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        // Nothing is appended this time, so the selected slot has no source at all.
        model.getState().removeChild (model.sourceNode (shapeSlot), &undo);
    }
    deliver();
    EXPECT_FALSE (view.shownSource().has_value());
    EXPECT_EQ (view.shownConfig().curve, domain::ShapeCurve {});
}

// The selected slot changes kind under an unchanged selection (a load, a
// restore or an undo puts another kind of module in it): each editor takes the
// source when it becomes its kind and lets it go when it stops being.
TEST_F (ShapeViewTest, ASlotThatChangesKindIsFollowedBothWays)
{
    // The shape editor starts on the random slot and the probability editor on the shape slot, so
    // each begins without a source, gains one through the replacement and loses it through the
    // undo.
    for (const bool probability : { false, true })
    {
        SCOPED_TRACE (probability ? "probability editor" : "shape editor");
        const auto from = probability ? domain::ModulatorType::shape : domain::ModulatorType::random;
        const auto to = probability ? domain::ModulatorType::random : domain::ModulatorType::shape;
        const auto slot = probability ? shapeSlot : randomSlot;
        auto& view = show (probability, slot);
        // If the slot already held the wanted kind, the rest would pass without any change of kind
        // being followed.
        ASSERT_EQ (model.configuration (slot).type, from);
        EXPECT_FALSE (view.shownSource().has_value());

        {
            const std::scoped_lock lock (model.mutex);
            const ModulationModel::Mutation mutation (model);
            // Removal and addition share a transaction, so one undo restores the former kind.
            undo.beginNewTransaction ("Replace Module");
            model.getState().removeChild (model.sourceNode (slot), &undo);
            model.getState().appendChild (ModulationDocument::makeSource (slot, to), &undo);
        }
        deliver();
        EXPECT_EQ (view.shownSource(), model.handle (slot));
        EXPECT_EQ (view.shownConfig().curve, curveIn (slot));
        // Presets belong to the shape editor, so the selector is checked there alone.
        if (! probability)
        {
            EXPECT_TRUE (dynamic_cast<LibraryItemSelector*> (child (view, "Shape preset name"))->isEnabled());
        }

        ASSERT_TRUE (undo.undo());
        deliver();
        EXPECT_FALSE (view.shownSource().has_value()) << "back to the other kind";
        EXPECT_EQ (view.shownConfig().curve, domain::ShapeCurve {});
        // Leaves the second pass a history that holds nothing from the first.
        undo.clearUndoHistory();
    }
}

// The colour a translucent layer leaves on the panel's background.
juce::Colour over (juce::Colour background, juce::Colour layer, int alpha)
{
    // The cast picks JUCE's 0 to 255 alpha, not the float one from 0 to 1. An alpha of 0x38 is 56
    // / 255, so about 22 percent of the layer's colour shows.
    return background.overlaidWith (layer.withAlpha ((juce::uint8) alpha));
}

TEST_F (ShapeViewTest, DrawsGridCurveHandlesPointsAndThePlayhead)
{
    // One curve holds all the cases to draw: a bent segment from 0.25 to 0.5, a vertical jump at
    // 0.5 from level 0.5 down to 0.1, and straight segments that must show no handle.
    const auto curve = curveOf ({ { 0.0f, 0.2f, 0.0f, 0.5f },
                                  { 0.25f, 0.9f, -0.25f, 0.5f },
                                  { 0.5f, 0.5f, 0.0f, 0.5f },
                                  { 0.5f, 0.1f, 0.0f, 0.5f },
                                  { 1.0f, 0.6f, 0.0f, 0.5f } });
    store (shapeSlot, curve, 8);
    auto& view = show (false, shapeSlot);
    view.setPlayhead (0.7f);
    const auto shots = snapshotAtScales (view, "shape-editor-shape-mode");
    ASSERT_TRUE (shots.file1.existsAsFile());
    const PixelProbe probe (shots.x1);
    // Built from the view's own plot area, so the points are probed where the editor maps them;
    // the grid lines and the playhead are given as plain pixels instead.
    const ShapePlotGeometry geo { view.getPlotArea(), false, 8 };
    const auto bg = color::panelBottom;

    EXPECT_TRUE (probe.near (6.0f, 120.0f, bg)) << "the panel's background";
    // The second vertical grid line (x = 62) and the second horizontal one (y = 71).
    EXPECT_TRUE (probe.near (62.0f, 100.0f, over (bg, color::accentMuted, 0x38), 3));
    EXPECT_TRUE (probe.near (40.0f, 71.0f, over (bg, color::accentMuted, 0x38), 3));
    // Every point is a dot of the primary accent.
    for (int i = 0; i < curve.count; ++i)
    {
        const auto p = geo.toScreen (curve.points[(size_t) i].x, curve.points[(size_t) i].y);
        // Dots are small and have soft edges, so their centres are allowed a wider tolerance than
        // the flat layers.
        EXPECT_TRUE (probe.near (p.x, p.y, color::accentPrimary, 24)) << "point " << i;
    }
    // The end points' rings: 4 pixels from the centre, none at 3 for an interior point.
    const auto first = geo.toScreen (0.0f, 0.2f);
    EXPECT_GT (probe.at (first.x, first.y + 4.0f).getRed(), bg.getRed() + 60);
    // The bent segment's handle, a diamond of the tertiary accent around (0.375, 0.45).
    const auto handle = geo.toScreen (0.375f, 0.7f - 0.25f);
    // Half way along one side of the diamond, where its outline passes, and not at a corner.
    const auto edge = probe.at (handle.x + 1.5f, handle.y - 1.5f);
    EXPECT_GT (edge.getRed(), bg.getRed() + 40);
    EXPECT_GT (edge.getRed(), edge.getBlue() + 30) << "tertiary is an orange";
    EXPECT_TRUE (probe.near (handle.x, handle.y, bg, 3)) << "a diamond outline, hollow";
    // No handle on the straight segments, e.g. round the middle of the last one.
    const auto straight = geo.toScreen (0.75f, 0.35f);
    EXPECT_TRUE (probe.near (straight.x + 1.5f, straight.y - 1.5f - 10.0f, bg, 3));
    // The playhead at 0.7: a translucent line and its dot on the curve.
    EXPECT_TRUE (probe.near (288.0f, 100.0f, over (bg, color::accentTertiary, 0x59), 3));
    // Between (0.5, 0.1) and (1, 0.6) the curve is straight, so at 0.7 the dot sits at level 0.1 +
    // 0.5 * 0.4 = 0.3.
    const auto dot = geo.toScreen (0.7f, view.shownConfig().curve.value (0.7f));
    EXPECT_GT (probe.at (dot.x + 2.0f, dot.y + 1.5f).getRed(), bg.getRed() + 80);

    view.setPlayhead (std::nullopt);
    // The same pixel without a playhead is bare background, which proves that the line seen before
    // was the playhead's.
    EXPECT_TRUE (PixelProbe (renderComponent (view)).near (288.0f, 100.0f, bg, 3));
}

TEST_F (ShapeViewTest, TheProbabilityEditorDrawsOnTheLeftHalfOverWhatLiesBeneath)
{
    const auto curve = curveOf ({ { 0.0f, 0.2f, 0.0f, 0.5f }, { 0.5f, 0.8f, 0.1f, 0.5f }, { 1.0f, 0.2f, 0.0f, 0.5f } });
    store (randomSlot, curve, 4);
    struct Backdrop : juce::Component
    {
        // An opaque, known colour under the editor makes it possible to compute what each
        // translucent layer should leave.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff203040)); }
    } backdrop;
    selection.select (randomSlot);
    // Made by hand and not through show(), because the view has to be a child of the backdrop to
    // be drawn over it.
    ShapeModulationView view (model, selection, ContentLibrary::defaultRoot(), true);
    backdrop.setSize (420, 230);
    backdrop.addAndMakeVisible (view);
    view.setBounds (backdrop.getLocalBounds());
    DesktopWindow shown (backdrop);
    pump (20);

    // Rendered without the backdrop, so a pixel that the editor does not paint stays transparent.
    const auto alone = PixelProbe (renderComponent (view));
    const auto plot = view.getPlotArea();
    // The region keeps 10 pixels clear of the centre and of the right edge, so soft edges of what
    // is drawn on the left half do not count.
    EXPECT_TRUE (alone.transparent ({ plot.getCentreX() + 10.0f, plot.getY(), plot.getWidth() / 2.0f - 20.0f, plot.getHeight() }))
        << "nothing is drawn on the right half";

    const auto shots = snapshotAtScales (backdrop, "shape-editor-probability-mode");
    const PixelProbe probe (shots.x1);
    const juce::Colour beneath (0xff203040);
    const ShapePlotGeometry geo { plot, true, 4 };
    EXPECT_TRUE (probe.near (plot.getRight() - 20.0f, plot.getCentreY() + 13.0f, beneath)) << "the random view shows through";
    // The value bands: five lines over the left half (y = round(pb - i * ph / 4)).
    const float band = std::nearbyint (plot.getBottom() - plot.getHeight() / 4.0f);
    EXPECT_TRUE (probe.near (plot.getX() + plot.getWidth() / 2.0f - 4.0f, band, over (beneath, color::accentMuted, 0x38), 3));
    // Between the left edge and the curve, the faint fill; the points are dots.
    const auto middle = geo.toScreen (0.5f, 0.8f);
    // Seven pixels below the middle point is clear of the value band at half height, and 20 pixels
    // from the left is about level 0.1, inside the curve, so the fill alone lies over the
    // backdrop.
    EXPECT_TRUE (probe.near (plot.getX() + 20.0f, middle.y + 7.0f, over (beneath, color::accentPrimary, 0x12), 3));
    EXPECT_TRUE (probe.near (middle.x, middle.y, color::accentPrimary, 24));
    view.setPlayhead (0.5f);
    EXPECT_EQ (channelDistance (PixelProbe (renderComponent (backdrop)).at (geo.toScreen (0.5f, 0.0f).x + 1.0f, plot.getY() + 20.0f),
                                probe.at (geo.toScreen (0.5f, 0.0f).x + 1.0f, plot.getY() + 20.0f)),
               0)
        << "no playhead in probability mode";
}

// A grain qualifies when it was made under the current configuration, is still audible, evolves
// this source and, with a target focused, belongs to its layer. The rows of the table each break
// one of these rules or none.
TEST_F (ShapeViewTest, EvolutionSourcesShowOnePlayheadPerQualifyingGrain)
{
    store (shapeSlot, domain::ShapeCurve {}, 8);
    model.beginSourceEdit (shapeSlot, "Evolve");
    model.setEvolutionSettings (shapeSlot, { true, 0, true, 4 });
    model.endSourceEdit (shapeSlot);
    deliver();
    auto& view = show (false, shapeSlot);
    // Read after the settings are delivered, since the grains must carry the generation that the
    // view compares them with; the cast matches the table's type.
    const auto revision = (std::int32_t) model.configuration (shapeSlot).generation;
    const auto slot = (size_t) domain::slotIndex (shapeSlot);

    GrainDisplayTable table;
    auto add = [&] (std::uint64_t id, int layer, float alpha, float position, std::int32_t rev)
    {
        // An entry's place is its id modulo the table's capacity.
        auto& e = table.entries[(size_t) id % GrainDisplayTable::capacity];
        e.id = id;
        e.layer = layer;
        e.alpha = alpha;
        // A negative position means that the grain does not evolve that source, so every slot
        // starts that way and just the tested one is filled in.
        e.evolution.fill (-1.0f);
        e.evolution[slot] = position;
        e.generation[slot] = rev;
    };
    // Positions become pixels as 13 + position * 394: 0.3 is drawn at 131, 0.55 at 229, 0.8 at 328
    // and 0.9 at 367, the columns probed below.
    add (10, 0, 1.0f, 0.3f, revision);
    // Three grains with higher ids follow, yet this one gets the highlight: the newest is sought
    // among those that qualify.
    add (20, 1, 1.0f, 0.55f, revision);       // the newest
    add (30, 0, 1.0f, 0.8f, revision + 1);    // made under another configuration
    add (40, 0, 0.0f, 0.9f, revision);        // faded out
    add (50, 2, 1.0f, -1.0f, revision);       // does not evolve this source
    view.setEvolutionDisplay (&table, true);
    // Placed at the same 0.8 as the grain of the other revision, so one bare column at 328 rules
    // out both.
    view.setPlayhead (0.8f);                  // never drawn for an evolution source

    const auto bg = color::panelBottom;
    // An alpha of 153 is 60 percent for both kinds of line; the colour alone sets the newest
    // apart.
    const auto line = [] (juce::Colour c) { return over (color::panelBottom, c, 153); };
    auto probe = PixelProbe (renderComponent (view));
    writeSnapshot (probe.rendering(), "shape-editor-evolution");
    EXPECT_TRUE (probe.near (131.0f, 60.0f, line (color::textMuted), 3)) << "an older grain";
    EXPECT_TRUE (probe.near (229.0f, 60.0f, line (color::accentTertiary), 3)) << "the newest grain";
    EXPECT_TRUE (probe.near (328.0f, 60.0f, bg, 3)) << "another revision, and the plain playhead, stay hidden";
    EXPECT_TRUE (probe.near (367.0f, 60.0f, bg, 3));

    // A focused target of layer 0 keeps only that layer's grains.
    selection.touch (static_cast<ModulationTarget> (0));
    probe = PixelProbe (renderComponent (view));
    // With the grain of layer 1 filtered out, the one at 0.3 becomes the newest left and changes
    // from the muted colour to the highlight.
    EXPECT_TRUE (probe.near (131.0f, 60.0f, line (color::accentTertiary), 3));
    EXPECT_TRUE (probe.near (229.0f, 60.0f, bg, 3));

    model.setSourceBypassed (shapeSlot, true);
    deliver();
    // The table still holds the grain at 0.3, so it is the bypass that hides its line.
    EXPECT_TRUE (PixelProbe (renderComponent (view)).near (131.0f, 60.0f, bg, 3)) << "a bypassed source shows none";
}
} // namespace
} // namespace zorel::test
