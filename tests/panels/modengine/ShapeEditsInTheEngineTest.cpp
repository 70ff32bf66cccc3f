// What the shape editor stores is what the engine plays: after a point drag, a
// preset recall and a step paint, the processor renders and the shape source's
// share of a routed target follows the stored curve wherever the source's clock
// stands.

#include "domain/ShapePlaybackPhase.h"
#include "panels/modengine/ShapeViewRig.h"

namespace zorel::test
{
namespace
{
using domain::ShapeCurve;

constexpr auto target = static_cast<ModulationTarget> (13);
constexpr domain::ModulationRange range { -0.25f, 0.5f };

// Routes the shape source to one target before any view is shown, so that an edit made with the
// mouse can be checked in the values the engine publishes.
class ShapeEditsInTheEngine : public ShapeViewTest
{
protected:
    ShapeEditsInTheEngine()
    {
        processor.setRateAndBufferSizeDetails (48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);
        processor.getEngine().setEditorListening (true);
        const ModulationAssignment route { shapeSlot, target };
        model.add (route);
        model.beginEdit (route, "Range");
        model.setRange (route, range);
        model.endEdit (route);
        deliver();
    }

    ~ShapeEditsInTheEngine() override { processor.getEngine().setEditorListening (false); }

    // Works in the view shown last, so a case has to call show() before it asks for a position.
    juce::Point<float> at (float t, float v) const
    {
        return ShapePlotGeometry { views.back()->getPlotArea(), false, 0 }.toScreen (t, v);
    }

    // Renders a second and a half in blocks long enough that each publishes the
    // modulated values, and after each block compares the source's share of the
    // target with the stored curve where the source's clock stands. Returns how
    // often the curve before the edit would have given something else.
    int playAndCompare (const ShapeCurve& before)
    {
        // Read once, since nothing in the loop edits the model: the clock's generation must equal
        // this one in every block.
        const auto config = model.configuration (shapeSlot);
        const auto slot = (size_t) domain::slotIndex (shapeSlot);
        auto& engine = processor.getEngine();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int differs = 0;
        // 72 blocks of 1024 samples at 48 kHz are 73728 samples, or 1.536 seconds.
        for (int i = 0; i < 72; ++i)
        {
            block.clear();
            processor.processBlock (block, midi);
            // Taken after the block and before the read below, so that the clock compared is the
            // one this block left.
            engine.takeModulatorClockDisplay();
            const auto& clock = engine.getModulatorClockDisplay().slots[slot];
            domain::ModulationTargetValue value;
            if (! engine.readModulatedValue (targetIndex (target), value))
            {
                ADD_FAILURE() << "block " << i << ": no value published";
                continue;
            }
            EXPECT_EQ (clock.generation, config.generation) << "block " << i;
            EXPECT_NE (value.sources & (1u << slot), 0u) << "block " << i;
            const auto phase = domain::shapePlaybackPhase (clock.phase, config.shape);
            const auto level = config.shape.curve.value (phase);
            EXPECT_NEAR (value.contributions[slot], range.min + (range.max - range.min) * level, 1.0e-5f)
                << "block " << i << " at phase " << phase;
            // Levels within 0.05 of each other do not count, so the result speaks of a clearly
            // different curve and not of rounding.
            differs += std::abs (before.value (phase) - level) > 0.05f ? 1 : 0;
        }
        return differs;
    }

    static constexpr int blockSize = 1024;
    std::unique_ptr<PeerMouse> mouse;
};

// The points lie on sixteenths, the grid of both cases that use this curve; the drag picks up the
// middle one at (0.5, 0.8).
const auto fivePoints = curveOf ({ { 0.0f, 0.2f }, { 0.25f, 0.5f }, { 0.5f, 0.8f }, { 0.75f, 0.3f }, { 1.0f, 0.6f } });

TEST_F (ShapeEditsInTheEngine, TheEngineFollowsTheStoredCurveAfterADragARecallAndAStepPaint)
{
    const auto library = ContentLibrary::defaultRoot();
    ASSERT_TRUE (library.getChildFile ("shapes/Basic/Zigzag.zrshape").create().wasOk());
    ASSERT_TRUE (library.getChildFile ("shapes/Basic/Zigzag.zrshape")
                     .replaceWithText ("<?xml version=\"1.0\"?>\n<shape version=\"1\" grid=\"8\" step=\"0\">\n"
                                       "<point x=\"0\" y=\"0.9\"/><point x=\"0.3\" y=\"0.1\"/>"
                                       "<point x=\"0.6\" y=\"1\"/><point x=\"1\" y=\"0\"/>\n</shape>\n"));
    // The lambdas reach the mouse through `this` because it is made anew for each case, after this
    // table is built.
    const struct
    {
        const char* edit;
        ShapeCurve before;
        int grid;
        bool step;
        std::function<void (ShapeModulationView&)> perform;
    } cases[] = {
        { "a point drag", fivePoints, 16, false,
          [this] (ShapeModulationView&) { mouse->drag (at (0.5f, 0.8f), at (0.5f, 0.1f)); } },
        { "a preset recall", fivePoints, 16, false,
          [this] (ShapeModulationView& view)
          {
              auto* selector = dynamic_cast<LibraryItemSelector*> (child (view, "Shape preset name"));
              ASSERT_NE (selector, nullptr);
              mouse->click (view.getLocalPoint (selector, selector->geometry().layout.rightArrow.getCentre()).toFloat());
          } },
        { "a step paint", ShapeCurve {}, 8, true,
          [this] (ShapeModulationView&)
          {
              // With eighths the stroke starts in the cell from 0.25 to 0.375 and ends in the one
              // from 0.625 to 0.75, its level rising from 0.2 to 0.8.
              mouse->press (at (0.26f, 0.2f));
              mouse->dragTo (at (0.74f, 0.8f));
              mouse->release();
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edit);
        store (shapeSlot, c.before, c.grid, c.step);
        auto& view = show (false, shapeSlot);
        // A new mouse has its own clock, so it is moved to 1000 past the last one's time; events
        // of successive cases then never run backwards.
        const auto last = mouse != nullptr ? mouse->now() : 0;
        mouse = std::make_unique<PeerMouse> (view);
        mouse->advance ((int) (last - mouse->now()) + 1000);
        const auto stored = curveIn (shapeSlot);
        c.perform (view);
        deliver();
        // Without this check an edit that did nothing would still pass the comparison, as the
        // engine would simply follow the old curve.
        ASSERT_FALSE (curveIn (shapeSlot) == stored) << "the edit was stored";
        EXPECT_GT (playAndCompare (c.before), 6) << "the edit changed what plays";
    }
}
} // namespace
} // namespace zorel::test
