// The random view: where draws land on the frame clock, which draws a slot
// keeps, and how they are drawn by the polarity read at paint time.

#include <map>

#include "panels/modengine/RandomModulationView.h"
#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationNotificationsProbe.h"
#include "support/ui/GuiTest.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
namespace color = zorelui::color;
using domain::ModulatorId;
constexpr auto randomSlot = ModulatorId::module1;
// Target index 12, the same number the records below use as a key, so routing or focusing `probe`
// concerns the draws stored under 12.
constexpr auto probe = static_cast<ModulationTarget> (12);

class RandomViewTest : public GuiTest
{
protected:
    // The size fixes the plot geometry that the pixel tests sample, and the tick delivers what is
    // pending before a test begins.
    RandomViewTest()
    {
        view.setSize (300, 200);
        selection.select (randomSlot);
        deliver();
    }

    // Tests that edit the model call this before checking the history, so that the view has been
    // told of the change.
    void deliver() { hub.tick(); }

    // Copies the current settings and changes only trigger and smoothing. Leaving out `smooth`
    // sets it back to 0 rather than keeping the earlier value.
    void setTrigger (int trigger, float smooth = 0.0f)
    {
        auto random = model.configuration (randomSlot).random;
        random.trigger = trigger;
        random.smooth = smooth;
        model.beginSourceEdit (randomSlot, "Set Up");
        model.setRandomSettings (randomSlot, random);
        model.endSourceEdit (randomSlot);
        deliver();
    }

    // Assigns the slot to a target with a range that suits the polarity: 0 to 0.5 for unipolar,
    // -0.5 to 0.5 for bipolar.
    void route (ModulationTarget target, ModulationPolarity polarity)
    {
        const ModulationAssignment a { randomSlot, target };
        model.add (a);
        model.beginEdit (a, "Range");
        model.setRange (a, polarity == ModulationPolarity::unipolar ? domain::ModulationRange { 0.0f, 0.5f }
                                                                    : domain::ModulationRange { -0.5f, 0.5f });
        model.endEdit (a);
        model.setPolarity (a, polarity);
        deliver();
    }

    // Builds a draw as the source would report it now. The generation is read at the time of the
    // call, so a record made before an edit that changes the generation no longer matches
    // afterwards.
    domain::ModulatorHistoryRecord record (double time, std::map<int, float> values, ModulatorId slot = randomSlot)
    {
        domain::ModulatorHistoryRecord r;
        r.time = time;
        r.slot = domain::slotIndex (slot);
        r.generation = model.configuration (slot).generation;
        for (const auto& [target, value] : values)
        {
            // One bit per target in 64-bit words: target 12 sets bit 12 of word 0, and target 70
            // would set bit 6 of word 1.
            r.targets[(size_t) (target / 64)] |= std::uint64_t (1) << (target % 64);
            r.values[(size_t) target] = value;
        }
        return r;
    }

    const RandomModulationView::History& shown() const { return view.history (randomSlot); }

    ZorelAudioProcessor processor;
    // The model belongs to the processor, and the hub and view refer to the members above them, so
    // this declaration order must stay: construction runs downwards and destruction upwards.
    ModulationModel& model = processor.getModulationModel();
    ModulationSelection selection;
    ModulationNotificationsProbe hub { model.notifications };
    RandomModulationView view { model, selection };
};

TEST_F (RandomViewTest, PlacesDrawsOnTheFrameClockAndAgesThemOut)
{
    // For an append, `engine` is the record's own time; for an advance it is the current engine
    // clock. `frame` is the display clock in both cases.
    struct Step
    {
        bool append; // else advance
        double engine, frame;
    };
    // An anchor pairs an engine time with a frame time, and a draw lands at anchor frame plus its
    // engine distance. With the anchor at (10.0, 100.0), a draw at 10.2 lands at 100.2. An advance
    // whose engine time has not grown leaves the anchor alone. A draw at 11.0 would land at 101.0
    // but is held at 100.0, the last advanced frame, although the append itself passes 100.1.
    struct Row
    {
        const char* what;
        std::vector<Step> steps;
        // Age is the latest frame minus the display time, and exactly two seconds is already too
        // old: 100.5 survives frame 102.4 but not 102.5.
        std::vector<double> displayTimes; // what the slot keeps, oldest first
    } rows[] = {
        { "the first record anchors at its own frame", { { true, 10.0, 100.0 } }, { 100.0 } },
        { "engine time after the anchor",
          { { false, 10.0, 100.0 }, { false, 10.0, 100.5 }, { true, 10.2, 100.5 } },
          { 100.2 } },
        { "the anchor only moves forward",
          { { false, 10.0, 100.0 }, { false, 9.0, 100.5 }, { true, 10.3, 100.5 } },
          { 100.3 } },
        { "never after the latest frame", { { false, 10.0, 100.0 }, { true, 11.0, 100.1 } }, { 100.0 } },
        { "two seconds old on arrival is dropped", { { false, 10.0, 100.0 }, { true, 8.0, 100.0 } }, {} },
        { "just under two seconds old is kept", { { false, 10.0, 100.0 }, { true, 8.001, 100.0 } }, { 98.001 } },
        { "aged out once two seconds passed",
          { { false, 10.0, 100.0 }, { true, 9.5, 100.0 }, { true, 10.0, 100.0 }, { false, 12.0, 101.5 } },
          { 100.0 } },
        { "a frame just short of two seconds keeps it",
          { { false, 10.0, 100.0 }, { true, 10.0, 100.0 }, { false, 11.9, 101.99 } },
          { 100.0 } },
        { "a stalled engine clock keeps the anchor",
          { { false, 10.0, 100.0 }, { false, 10.0, 101.0 }, { true, 10.5, 101.0 }, { false, 10.0, 102.4 } },
          { 100.5 } },
        { "and ages out by the frame clock alone",
          { { false, 10.0, 100.0 }, { false, 10.0, 101.0 }, { true, 10.5, 101.0 }, { false, 10.0, 102.5 } },
          {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Anchor and history live in the view, so each row needs a new one.
        RandomModulationView fresh { model, selection };
        for (const auto& s : r.steps)
        {
            if (s.append)
                fresh.appendHistory (record (s.engine, { { 12, 0.5f } }), s.frame);
            else
                fresh.advanceTime (s.engine, s.frame);
        }
        const auto& h = fresh.history (randomSlot);
        // Asserted so that the loop never reads past the stored draws.
        ASSERT_EQ (h.count, r.displayTimes.size());
        for (size_t i = 0; i < r.displayTimes.size(); ++i)
            EXPECT_NEAR (h.at (i).displayTime, r.displayTimes[i], 1.0e-9);
    }
}

TEST_F (RandomViewTest, KeepsOnlyDrawsOfTheCurrentActiveUnbypassedSource)
{
    view.advanceTime (10.0, 100.0);
    auto stale = record (10.0, { { 12, 0.5f } });
    // Only the generation is off; slot and time would otherwise be accepted.
    stale.generation -= 1;
    view.appendHistory (stale, 100.0);
    EXPECT_EQ (shown().count, 0u) << "a draw made under an older configuration";

    // The record carries this slot's own current generation, so it is the slot being inactive that
    // rejects it.
    const ModulatorId inactive = ModulatorId::module4;
    view.appendHistory (record (10.0, { { 12, 0.5f } }, inactive), 100.0);
    EXPECT_EQ (view.history (inactive).count, 0u) << "an empty slot";

    // `empties` tells whether the edit must discard the draws already held. Smoothing is the one
    // edit here that keeps them.
    struct Row
    {
        const char* what;
        std::function<void()> edit;
        bool empties;
    } rows[] = {
        { "smoothing", [&] { setTrigger (0, 0.3f); }, false },
        { "bypass", [&] { model.setSourceBypassed (randomSlot, true); }, true },
        { "trigger", [&] { setTrigger (2); }, true },
        { "kind", [&] { model.sourceNode (randomSlot).setProperty (ModulationDocument::ids::type, "shape", nullptr); }, true },
        { "evolution",
          [&]
          {
              auto evolution = model.configuration (randomSlot).evolution;
              evolution.enabled = true;
              model.beginSourceEdit (randomSlot, "EVO");
              model.setEvolutionSettings (randomSlot, evolution);
              model.endSourceEdit (randomSlot);
          },
          true },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Each row starts from a plain random source with draws of its configuration.
        model.reset();
        deliver();
        // Both draws share one time but differ in target, and both count. Exactly two also proves
        // that the reset dropped what the previous row left behind.
        view.appendHistory (record (10.0, { { 12, 0.5f } }), 100.0);
        view.appendHistory (record (10.0, { { 13, 0.5f } }), 100.0);
        ASSERT_EQ (shown().count, 2u);
        r.edit();
        deliver();
        EXPECT_EQ (shown().count, r.empties ? 0u : 2u);
        // This record is built after the edit and so carries the current generation. After
        // smoothing it joins the two old draws, making 3; after an emptying edit it stands alone,
        // making 1; a bypassed source gets 0. The kind row also expects 1, so the view does not
        // reject a draw for coming from a shape source.
        view.appendHistory (record (10.0, { { 12, 0.5f } }), 100.0);
        const auto kept = ! r.empties ? 3u : (model.configuration (randomSlot).bypassed ? 0u : 1u);
        EXPECT_EQ (shown().count, kept) << "what the source draws now is kept again, unless it is bypassed";
    }
}

TEST_F (RandomViewTest, KeepsTheNewest512DrawsOfASlot)
{
    view.advanceTime (10.0, 100.0);
    // All draws share one time, so none can age out and only the capacity limits them. Of 600, the
    // first 88 are pushed out, which leaves draw 88 at index 0 and draw 599 at index 511.
    for (int i = 0; i < 600; ++i)
        view.appendHistory (record (10.0, { { 12, (float) i / 600.0f } }), 100.0);
    ASSERT_EQ (shown().count, 512u);
    EXPECT_FLOAT_EQ (shown().at (0).record.values[12], 88.0f / 600.0f);
    EXPECT_FLOAT_EQ (shown().at (511).record.values[12], 599.0f / 600.0f);
}

// The number of pixel columns in `area` that carry text (anything well above the
// near-black background).
int inkColumns (const PixelProbe& p, juce::Rectangle<int> area)
{
    int columns = 0;
    // The half-pixel offset samples pixel centres.
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (const auto c = p.at ((float) x + 0.5f, (float) y + 0.5f);
                std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) > 0x50)
            {
                ++columns;
                // One bright pixel is enough for a column, so the result measures the width of the
                // text, not its amount of ink.
                break;
            }
    return columns;
}

TEST_F (RandomViewTest, PlacesValuesByThePolarityReadAtPaintTime)
{
    // Focusing the target makes its dots use the strong accent, the colour the checks below look
    // for.
    route (probe, ModulationPolarity::unipolar);
    selection.touch (probe);
    view.advanceTime (10.0, 100.0);
    // The plot spans two seconds and ends at the latest frame, 100.0. This draw lands at 99.5, so
    // it sits at (99.5 - 98) / 2 = 0.75 of the width; the next one lands on the right edge.
    view.appendHistory (record (9.5, { { 12, -0.6f } }), 100.0);
    view.appendHistory (record (10.0, { { 12, 0.6f } }), 100.0);

    const auto plot = view.plotArea().toFloat();
    const auto older = plot.getX() + 0.75f * plot.getWidth(), newer = plot.getRight();
    // Turns a 0 to 1 value into a y coordinate; 0 is the bottom of the plot because y grows
    // downwards.
    const auto level = [&] (float y01) { return plot.getBottom() - y01 * plot.getHeight(); };
    const auto strong = zorelui::instanceAccent (&view, color::accentTertiary);
    // Fixed regions for a 300-pixel-wide view: the polarity text in the top right corner and the
    // upper scale label at the left. They must follow any change to the size or label layout.
    const juce::Rectangle<int> polarityArea { 272, 0, 28, 12 }, topLabel { 0, 12, 20, 10 };

    const PixelProbe unipolar (renderComponent (view));
    EXPECT_TRUE (unipolar.near (older, level (0.6f), strong, 40)) << "-0.6 by its magnitude";
    // Half a pixel inwards, since the right edge itself lies outside the last pixel column.
    EXPECT_TRUE (unipolar.near (newer - 0.5f, level (0.6f), strong, 40));
    EXPECT_FALSE (unipolar.near (older, level (0.2f), strong, 40));
    const auto uniInk = inkColumns (unipolar, polarityArea), oneInk = inkColumns (unipolar, topLabel);

    // No tick follows on purpose: the very next paint must already use the new polarity. The
    // stored draws stay the same, yet -0.6 moves from 0.6 to 0.5 * -0.6 + 0.5 = 0.2, and 0.6 moves
    // to 0.8.
    model.setPolarity ({ randomSlot, probe }, ModulationPolarity::bipolar);
    const PixelProbe bipolar (renderComponent (view));
    EXPECT_TRUE (bipolar.near (older, level (0.2f), strong, 40)) << "0.5 v + 0.5";
    EXPECT_TRUE (bipolar.near (newer - 0.5f, level (0.8f), strong, 40));
    EXPECT_FALSE (bipolar.near (older, level (0.6f), strong, 40));
    EXPECT_GT (uniInk, inkColumns (bipolar, polarityArea)) << "\"UNI\" is wider than \"BI\"";
    EXPECT_LT (oneInk, inkColumns (bipolar, topLabel)) << "\"1\" is narrower than \"+1\"";
    writeSnapshot (bipolar.rendering(), "random-view-dots");
}

TEST_F (RandomViewTest, DrawsTracesInStepsAndTheFocusedTargetOnTop)
{
    // Must come before the draws, because a trigger change discards the slot's history.
    setTrigger (2);
    route (probe, ModulationPolarity::bipolar);
    route (static_cast<ModulationTarget> (13), ModulationPolarity::bipolar);
    view.advanceTime (10.0, 100.0);
    // The draws land at 99.0 and 99.5, so at 0.5 and 0.75 of the width. Target 12 runs at level
    // 0.25 and then steps up to 0.75; target 13 mirrors it, so the two cross halfway up the step.
    view.appendHistory (record (9.0, { { 12, -0.5f }, { 13, 0.5f } }), 100.0);
    view.appendHistory (record (9.5, { { 12, 0.5f }, { 13, -0.5f } }), 100.0);

    const auto plot = view.plotArea().toFloat();
    const auto x = [&] (float f) { return plot.getX() + f * plot.getWidth(); };
    const auto level = [&] (float y01) { return plot.getBottom() - y01 * plot.getHeight(); };
    const auto strong = zorelui::instanceAccent (&view, color::accentTertiary);
    const auto brightness = [] (juce::Colour c) { return c.getBrightness(); };

    const PixelProbe unfocused (renderComponent (view));
    // The threshold is low because unfocused traces are faint; it only has to tell a line from the
    // near-black background. 0.625 is midway between the two draws.
    EXPECT_GT (brightness (unfocused.at (x (0.625f), level (0.25f))), 0.08f) << "the run before the step";
    EXPECT_GT (brightness (unfocused.at (x (0.75f), level (0.5f))), 0.08f) << "the vertical step";
    EXPECT_GT (brightness (unfocused.at (x (0.9f), level (0.75f))), 0.08f) << "held on to the right edge";
    EXPECT_FALSE (unfocused.near (x (0.9f), level (0.75f), strong, 40)) << "no target is strong without focus";

    selection.touch (probe);
    const PixelProbe focused (renderComponent (view));
    EXPECT_TRUE (focused.near (plot.getRight() - 1.0f, level (0.75f), strong, 60)) << "the focused trace's end dot";
    // Level 0.25 at this x belongs to target 13 after its step down. It must differ from the
    // strong accent and, by the next check, still be visible.
    EXPECT_GT (channelDistance (focused.at (x (0.9f), level (0.25f)), strong), 40) << "the other trace stays weak";
    EXPECT_GT (brightness (focused.at (x (0.9f), level (0.25f))), 0.08f);
    writeSnapshot (focused.rendering(), "random-view-traces");
}

TEST_F (RandomViewTest, DrawsNothingWhenTooSmall)
{
    // Each size is too small in one direction only, so width and height are tested separately.
    for (const auto size : { juce::Point<int> (33, 200), juce::Point<int> (300, 45) })
    {
        view.setSize (size.x, size.y);
        // The image starts cleared to transparent, so a background fill alone would already fail
        // the check.
        juce::Image image (juce::Image::ARGB, size.x, size.y, true);
        juce::Graphics g (image);
        view.paint (g);
        EXPECT_TRUE (PixelProbe (image).transparent (view.getLocalBounds().toFloat()));
    }
}
} // namespace
} // namespace zorel::test
