// The delay panel: its time knobs re-attached to the division or millisecond
// parameters when Sync changes, the read-outs, the linked-time gesture and its
// undo step, the time menus, and the dimmed look of a bypassed delay.

#include <gtest/gtest.h>

#include "EffectPanelRig.h"
#include "panels/effects/FX_Delay.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "support/ui/TextProbes.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// The tests drive the panel in two ways, by setting parameters through the rig or by sending mouse
// events, and then read back the parameters, the child controls and the recorded gestures and undo
// names. Each test gets a fresh rig and panel, but within a test the values carry over from one
// step to the next. Undo names are read only after rig.flush(), and a gesture probe counts from
// the moment it is built, so both come after the setup they should leave out.
class FxDelayTest : public test::GuiTest
{
protected:
    // Mouse positions and pixel positions are worked out from the children's bounds, so the panel
    // needs its size before a test body runs.
    FxDelayTest() { panel.setSize (100, 156); }

    // The result is in the panel's coordinates, because the mouse drivers in these tests are built
    // on the panel and not on the child being clicked.
    juce::Point<float> centreOf (juce::Component& c) { return panel.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat(); }

    int discoveryTarget (juce::Component& c) { return modulationTargetOf (c); }

    // Declared before the panel, which is built from its parameters, model and selection. Members
    // are destroyed in reverse order, so the panel also goes first.
    test::EffectPanelRig rig;
    FX_Delay panel { rig.parameters, &rig.model, &rig.selection };
};

// Goes from synced to free by a click and back by a parameter change, so both routes to a new
// attachment are covered. The first check relies on Sync being on by default.
TEST_F (FxDelayTest, SyncMovesTheTimeKnobsBetweenDivisionsAndMilliseconds)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);
    // One division and one millisecond time are set up front, so each mode has a known read-out to
    // check: "1/16" on the left when synced, "1234 ms" on the right when free.
    rig.set ("fx_delay_time_left", 5.0f);
    rig.set ("fx_delay_time_right_ms", 1234.0f);

    // What both channels must show in one state of Sync: the parameter ids behind the knobs, the
    // modulation target indices and the shared tooltip.
    struct Mode
    {
        bool sync;
        const char *left, *right;
        int leftTarget, rightTarget;
        const char* tooltip;
    };
    const Mode synced { true, "fx_delay_time_left", "fx_delay_time_right", 92, 93,
                        "Delay division. Link adjusts both channels." };
    // The literal is split after the dash's last byte because a hex escape takes in every hex
    // digit that follows it. Unsplit, the "5" of "5000" would become part of the escape.
    const Mode free { false, "fx_delay_time_left_ms", "fx_delay_time_right_ms", 111, 112,
                      "Delay time in milliseconds (5\xe2\x80\x93" "5000 ms). Link adjusts both channels." };

    // The ASSERT lines leave only this lambda, not the test, but they do stop it before the
    // bindings are dereferenced.
    auto expectMode = [&] (const Mode& m) {
        SCOPED_TRACE (m.sync ? "sync" : "free");
        EXPECT_EQ (panel.showsSyncedTimes(), m.sync);
        EXPECT_EQ (panel.leftTimeKnob.primarySlider.getValue(), rig.value (m.left));
        EXPECT_EQ (panel.rightTimeKnob.primarySlider.getValue(), rig.value (m.right));
        // The tooltip holds bytes above 127, so it has to be read as UTF-8 explicitly. A
        // juce::String made from a plain char pointer expects ASCII.
        EXPECT_EQ (panel.leftTimeKnob.primarySlider.getTooltip(), juce::String (juce::CharPointer_UTF8 (m.tooltip)));
        EXPECT_EQ (panel.rightTimeKnob.primarySlider.getTooltip(), juce::String (juce::CharPointer_UTF8 (m.tooltip)));
        EXPECT_EQ (discoveryTarget (panel.leftReadout), m.leftTarget);
        EXPECT_EQ (discoveryTarget (panel.rightReadout), m.rightTarget);
        ASSERT_NE (panel.timeBindings[0], nullptr);
        ASSERT_NE (panel.timeBindings[1], nullptr);
        EXPECT_EQ (targetIndex (panel.timeBindings[0]->target()), m.leftTarget);
        EXPECT_EQ (targetIndex (panel.timeBindings[1]->target()), m.rightTarget);
        EXPECT_EQ (modulationTargetOf (panel.leftTimeKnob), m.leftTarget);
    };

    expectMode (synced);
    EXPECT_EQ (panel.leftReadout.getValueText(), "1/16");

    mouse.click (centreOf (panel.syncLed));
    EXPECT_EQ (rig.value ("fx_delay_sync"), 0.0f);
    expectMode (free);
    EXPECT_EQ (panel.rightReadout.getValueText(), "1234 ms");

    // The knob now edits the millisecond parameter; the division keeps its value.
    panel.leftTimeKnob.primarySlider.setValue (40.0, juce::sendNotificationSync);
    EXPECT_NEAR (rig.value ("fx_delay_time_left_ms"), 40.0f, 0.01f);
    EXPECT_EQ (rig.value ("fx_delay_time_left"), 5.0f);

    rig.set ("fx_delay_sync", 1.0f);
    expectMode (synced);

    // Setting the state it already has rebuilds nothing.
    const auto* binding = panel.timeBindings[0].get();
    rig.set ("fx_delay_sync", 1.0f);
    mouse.moveTo (centreOf (panel.syncLed));
    // The old pointer is kept only to compare addresses and is never dereferenced, since a rebuild
    // would leave it dangling.
    EXPECT_EQ (panel.timeBindings[0].get(), binding);
}

TEST_F (FxDelayTest, ReadOutsShowDivisionsAndMilliseconds)
{
    // A division parameter holds an index into the list of divisions: 3 is "1/4", and 20 is
    // "1/32T", the last of the 21.
    rig.set ("fx_delay_time_left", 3.0f);
    rig.set ("fx_delay_time_right", 20.0f);
    EXPECT_EQ (panel.leftReadout.getValueText(), "1/4");
    EXPECT_EQ (panel.rightReadout.getValueText(), "1/32T");

    rig.set ("fx_delay_sync", 0.0f);
    // The cases sit on both sides of 100 ms. Below it one decimal is shown even when it is zero,
    // as in "5.0 ms". Above it whole values lose their decimals, as in "250 ms", 999.99 keeps two
    // and 1234.5678 is cut to "1234.6 ms".
    const std::pair<float, const char*> cases[] = {
        { 12.34f, "12.3 ms" }, { 5.0f, "5.0 ms" }, { 99.9f, "99.9 ms" }, { 250.0f, "250 ms" },
        { 999.99f, "999.99 ms" }, { 1234.5678f, "1234.6 ms" }, { 3333.33f, "3333.3 ms" }, { 5000.0f, "5000 ms" },
    };
    for (const auto& [ms, text] : cases)
    {
        rig.set ("fx_delay_time_left_ms", ms);
        EXPECT_EQ (panel.leftReadout.getValueText(), juce::String (text)) << ms;
    }

    const juce::StringArray divisions { "a", "b", "c" };
    // Both 1.5 and 2.0 lead to index 2, so this case alone would also pass with halves rounded up.
    // The next one tells the two apart: 0.5 must give index 0, "a", where rounding up would give
    // "b". The last two check that an index outside the list is clamped to its ends, 9 to "c" and
    // -2 to "a".
    EXPECT_EQ (FX_Delay::timeText (1.5, true, divisions), "c") << "halves to even";
    EXPECT_EQ (FX_Delay::timeText (0.5, true, divisions), "a");
    EXPECT_EQ (FX_Delay::timeText (9.0, true, divisions), "c");
    EXPECT_EQ (FX_Delay::timeText (-2.0, true, divisions), "a");
}

// Times of a second or more keep five significant digits, so every free time
// fits the read-out's box whole, however the drag left its decimals.
TEST_F (FxDelayTest, EveryFreeTimeFitsItsReadOutWhole)
{
    rig.set ("fx_delay_sync", 0.0f);
    panel.setBounds (0, 0, 100, 156);
    // Taken from the display knob's own class, so a change of the font there is measured here too.
    const auto font = ZorelValueDisplayKnob::valueFont();
    for (const float ms : { 5.0f, 99.9f, 999.99f, 1234.5678f, 3333.33f, 5000.0f })
    {
        rig.set ("fx_delay_time_left_ms", ms);
        const auto& text = panel.leftReadout.getValueText();
        // The fitted line is compared with the whole text, so a shortened line fails even if its
        // digits are right.
        EXPECT_EQ (test::fittedLine (font, text, panel.leftReadout.valueArea()), text) << ms;
    }

    // Both sides with two decimals, at 200 percent, for a person to look at.
    rig.set ("fx_delay_time_left_ms", 1234.57f);
    rig.set ("fx_delay_time_right_ms", 3333.33f);
    EXPECT_EQ (panel.leftReadout.getValueText(), "1234.6 ms");
    EXPECT_EQ (panel.rightReadout.getValueText(), "3333.3 ms");
    // Nothing is asserted about this image; the checks on the texts are the two above.
    test::writeSnapshot (test::renderComponent (panel, 2.0f), "fx-delay-free-times-200");
}

TEST_F (FxDelayTest, ATimeDragIsOneNamedStepAndWithLinkHoldsTheOtherSidesGesture)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);

    // The four cases cross Sync with Link. Sync decides which pair of parameters the knobs edit,
    // Link whether the right one takes part in a drag of the left.
    struct Case
    {
        bool sync, link;
        const char *dragged, *other;
    } cases[] = {
        { true, true, "fx_delay_time_left", "fx_delay_time_right" },
        { true, false, "fx_delay_time_left", "fx_delay_time_right" },
        { false, true, "fx_delay_time_left_ms", "fx_delay_time_right_ms" },
        { false, false, "fx_delay_time_left_ms", "fx_delay_time_right_ms" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dragged) + (c.link ? " linked" : " alone"));
        rig.set ("fx_delay_sync", c.sync ? 1.0f : 0.0f);
        rig.set ("fx_delay_link", c.link ? 1.0f : 0.0f);
        // Flushed before the press, so that the setup's changes are not pending when the drag's
        // undo step is formed.
        rig.flush();
        // Read once Sync and Link are in place, so it is the value the drag starts from. The cases
        // share one panel and the time climbs from case to case, so the test asks for an increase
        // and not for a fixed result.
        const auto before = rig.value (c.dragged);
        // A new probe for each case starts its counts at zero, after the changes of the setup.
        test::GestureProbe gestures (rig.processor);

        const auto from = centreOf (panel.leftTimeKnob);
        mouse.press (from);
        // The drag is made in two moves so that the gestures can be inspected while the button is
        // still down. Upwards is negative y and raises the value.
        mouse.dragTo (from.translated (0.0f, -20.0f));
        EXPECT_EQ (gestures.counts (c.dragged).begins, 1);
        // With Link on, the other side's gesture opens along with the dragged one and must close
        // only on release. With Link off, the other side has no gesture at all.
        EXPECT_EQ (gestures.counts (c.other).begins, c.link ? 1 : 0);
        EXPECT_EQ (gestures.counts (c.other).ends, 0) << "held open while dragging";
        mouse.dragTo (from.translated (0.0f, -40.0f));
        mouse.release();

        EXPECT_GT (rig.value (c.dragged), before);
        EXPECT_EQ (gestures.counts (c.dragged).ends, 1);
        EXPECT_EQ (gestures.counts (c.other).ends, c.link ? 1 : 0);
        if (c.link)
        {
            EXPECT_EQ (rig.value (c.other), rig.value (c.dragged)) << "the processor keeps linked times equal";
        }
        rig.flush();
        EXPECT_EQ (rig.undo.getUndoDescription(), "Adjust Delay Time");
    }
}

// The right knob is dragged here, so the left time is the side whose gesture Link holds open. Sync
// is still at its default, on, when the press begins.
TEST_F (FxDelayTest, ASyncChangeDuringATimeDragLeavesNoGestureOpen)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);
    rig.set ("fx_delay_link", 1.0f);
    test::GestureProbe gestures (rig.processor);

    const auto from = centreOf (panel.rightTimeKnob);
    mouse.press (from);
    mouse.dragTo (from.translated (0.0f, -20.0f));
    EXPECT_EQ (gestures.counts ("fx_delay_time_left").begins, 1);
    // The mode changes while the button is down. The counts are read straight after, with no
    // message loop run, so the gestures have to close within this call.
    rig.set ("fx_delay_sync", 0.0f);
    EXPECT_EQ (gestures.counts ("fx_delay_time_left").ends, 1);
    // The held knob's drag ends on the parameter it began on; the rest of the
    // press, whose origin is in the other parameter's units, writes nothing.
    EXPECT_EQ (gestures.counts ("fx_delay_time_right").ends, 1);
    mouse.dragTo (from.translated (0.0f, -30.0f));
    mouse.release();
    // Checked again after the rest of the press and the release: a second begin or a second end on
    // either division would show up here.
    for (const auto* id : { "fx_delay_time_left", "fx_delay_time_right" })
    {
        const auto c = gestures.counts (id);
        EXPECT_EQ (c.begins, 1) << id;
        EXPECT_EQ (c.ends, 1) << id;
    }
    // Default counts are all zero. The held knob is attached to this parameter by now, so a move
    // that still wrote through it would be counted.
    EXPECT_EQ (gestures.counts ("fx_delay_time_right_ms"), test::GestureProbe::Counts {});
    EXPECT_EQ (gestures.counts ("fx_delay_time_left_ms").begins, 0) << "the link gesture is not reopened";
}

TEST_F (FxDelayTest, TimeMenusTickTheCurrentValueAndChooseThroughTheDragPath)
{
    test::DesktopWindow window (panel);
    test::PeerMouse mouse (panel);
    // Must exist before the first right click, as it records the menus and lets the test give
    // their answers.
    test::MenuRecorder menus;
    rig.set ("fx_delay_time_left", 3.0f);

    mouse.click (centreOf (panel.leftReadout), test::rightButton);
    ASSERT_EQ (menus.count(), 1);
    ASSERT_EQ (menus.items().size(), 21u);
    ASSERT_NE (menus.find ("1/4"), nullptr);
    EXPECT_TRUE (menus.find ("1/4")->ticked);
    // Item ids are the division's index plus one, because JUCE uses 0 for a menu closed without a
    // choice. So "1/8D" has id 12, and answering 12 stores index 11.
    EXPECT_EQ (menus.find ("1/8D")->id, 12);
    {
        test::GestureProbe gestures (rig.processor);
        menus.answer (12);
        EXPECT_EQ (rig.value ("fx_delay_time_left"), 11.0f);
        // A choice makes one begin, one end and one change, and so gets the same undo name as a
        // drag.
        EXPECT_EQ (gestures.counts ("fx_delay_time_left"), (test::GestureProbe::Counts { 1, 1, 1 }));
        rig.flush();
        EXPECT_EQ (rig.undo.getUndoDescription(), "Adjust Delay Time");
    }

    rig.set ("fx_delay_sync", 0.0f);
    // A tick allows for a small difference from the listed time: 250.4 is 0.4 away from 250 and
    // ticks it, 250.6 is 0.6 away and ticks nothing.
    const std::pair<float, const char*> ticks[] = { { 250.4f, "250 ms" }, { 250.6f, nullptr }, { 5000.0f, "5000 ms" } };
    for (const auto& [ms, ticked] : ticks)
    {
        rig.set ("fx_delay_time_right_ms", ms);
        mouse.click (centreOf (panel.rightReadout), test::rightButton);
        ASSERT_EQ (menus.items().size(), 12u);
        juce::String tickedText;
        for (const auto& item : menus.items())
            if (item.ticked)
                tickedText = item.text;
        EXPECT_EQ (tickedText, juce::String (ticked == nullptr ? "" : ticked)) << ms;
    }
    // Answers the menu left open by the last pass of the loop. Its second entry is 10 ms.
    menus.answer (2);
    EXPECT_NEAR (rig.value ("fx_delay_time_right_ms"), 10.0f, 0.01f);

    // A menu opened in one mode answers nothing once the mode has changed.
    mouse.click (centreOf (panel.rightReadout), test::rightButton);
    rig.set ("fx_delay_sync", 1.0f);
    // Read after the mode has changed, so the comparison below sees only what the late answer
    // does.
    const auto division = rig.value ("fx_delay_time_right");
    // In the free menu that was opened, id 1 is the first time; taken as a division it would be
    // index 0. Neither parameter may move.
    menus.answer (1);
    EXPECT_EQ (rig.value ("fx_delay_time_right"), division);
    EXPECT_NEAR (rig.value ("fx_delay_time_right_ms"), 10.0f, 0.01f);
    menus.answer (0);
}

TEST_F (FxDelayTest, ABypassedDelayDimsItsControlsAndLabels)
{
    // The enable switch is missing from this list on purpose: it stays fully opaque, as checked
    // further down.
    std::vector<juce::Component*> controls { &panel.leftTimeKnob, &panel.rightTimeKnob, &panel.leftReadout,
                                             &panel.rightReadout, &panel.linkLed, &panel.syncLed,
                                             &panel.pingPongLed, &panel.feedbackKnob, &panel.toneKnob,
                                             &panel.mixKnob };
    // The brightest pixel of the "L" label's box, rendered at twice the size.
    auto labelRed = [this] {
        // The probe gets the render's scale and is then addressed in panel units, so steps of 0.5
        // visit each pixel at twice the size. The brightest one is taken because the edges of the
        // letter are blended with the background.
        const test::PixelProbe probe (test::renderComponent (panel, 2.0f), 2.0f);
        int brightest = 0;
        for (float y = 11.0f; y < 20.0f; y += 0.5f)
            for (float x = (float) panel.leftTimeKnob.getX(); x < (float) panel.leftTimeKnob.getRight(); x += 0.5f)
                brightest = std::max (brightest, (int) probe.at (x, y).getRed());
        return brightest;
    };
    const auto accent = zorelui::instanceAccent (&panel, zorelui::color::accentPrimary);
    const auto body = zorelui::color::panelBottom;
    // The red level of the accent laid over the panel's body at the given alpha: 102 of 255 is a
    // blend of 0.4 for a bypassed label, 219 about 0.86 for an active one.
    auto expectedRed = [&] (int alpha) { return (int) body.interpolatedWith (accent, (float) alpha / 255.0f).getRed(); };

    ASSERT_EQ (rig.value ("fx_delay_enabled"), 0.0f);
    // JUCE stores a component's alpha in 8 bits, so 0.34 comes back as the nearest 255th. Full
    // opacity is stored exactly, which is why the enabled case below compares for equality.
    for (auto* c : controls)
        EXPECT_NEAR (c->getAlpha(), 0.34f, 0.003f) << c->getName();
    EXPECT_NEAR (labelRed(), expectedRed (102), 12);
    test::writeSnapshot (test::renderComponent (panel, 2.0f), "fx-delay-bypassed");

    rig.set ("fx_delay_enabled", 1.0f);
    for (auto* c : controls)
        EXPECT_EQ (c->getAlpha(), 1.0f) << c->getName();
    EXPECT_EQ (panel.enableToggle.getAlpha(), 1.0f);
    EXPECT_NEAR (labelRed(), expectedRed (219), 12);
    test::writeSnapshot (test::renderComponent (panel, 2.0f), "fx-delay-on");
}

TEST_F (FxDelayTest, WithoutAModelTheKnobsWorkUnbound)
{
    // With no model there are no modulation bindings, but the parameter attachments still work:
    // Sync switches the times and the knob writes its value. The read-out also keeps its target
    // index, 111, the left millisecond time.
    FX_Delay unbound { rig.parameters, nullptr, nullptr };
    EXPECT_TRUE (unbound.bindings.empty());
    EXPECT_EQ (unbound.timeBindings[0], nullptr);
    rig.set ("fx_delay_sync", 0.0f);
    EXPECT_FALSE (unbound.showsSyncedTimes());
    EXPECT_EQ (modulationTargetOf (unbound.leftReadout), 111);
    unbound.leftTimeKnob.primarySlider.setValue (300.0, juce::sendNotificationSync);
    EXPECT_NEAR (rig.value ("fx_delay_time_left_ms"), 300.0f, 0.01f);
}
} // namespace
} // namespace zorel
