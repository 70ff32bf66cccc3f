// The effects rack: its layout in chain order, the drag that reorders it as
// one host gesture and one undo step, and how it follows every other change of
// "fx_chain_order". Driven by real mouse events on the glyph toggles in a window.

#include <gtest/gtest.h>

#include <algorithm>

#include "EffectPanelRig.h"
#include "panels/effects/FxPanel.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/RackToggles.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
using params::EffectOrder;

// The effects from left to right as the rack shows them.
EffectOrder shownOrder (const FxPanel& rack)
{
    EffectOrder order { 0, 1, 2, 3, 4 };
    // Sorts the effect ids by the left edge of their panels, so the result comes from the layout
    // and not from what the rack says its order is. Panels squeezed to the same x would have no
    // defined order, so the rack has to be wide enough to show them all.
    std::sort (order.begin(), order.end(),
               [&rack] (int a, int b) { return rack.panelOf (a).getX() < rack.panelOf (b).getX(); });
    return order;
}

// Holds a rack 588 wide, which leaves (588 - 522) / 2 = 33 units on either side of the row, and
// the rig it writes to. The helpers read the present layout, so a position taken before a reorder
// or during a preview no longer holds after the panels have moved.
class FxPanelTest : public test::GuiTest
{
protected:
    FxPanelTest() { rack.setSize (588, 182); }

    // The centre of an effect's toggle, in rack coordinates.
    juce::Point<float> toggleCentre (int effect)
    {
        // Presses start on the toggle, as it is both the switch and the handle for dragging.
        auto& toggle = test::toggleOf (rack, effect);
        return rack.getLocalPoint (&toggle, toggle.getLocalBounds().getCentre()).toFloat();
    }

    // The middle of a panel as it stands now; the drag compares the pointer with these centres.
    int centreOf (int effect) const
    {
        const auto b = rack.panelOf (effect).getBounds();
        return b.getX() + b.getWidth() / 2;
    }

    int storedCode() { return juce::roundToInt (rig.value ("fx_chain_order")); }

    test::EffectPanelRig rig;
    FxPanel rack { rig.parameters, rig.model, rig.selection };
};

TEST_F (FxPanelTest, EveryStoredOrderLaysThePanelsOutInThatOrder)
{
    for (int code = 0; code < params::numEffectOrders; ++code)
    {
        rig.set ("fx_chain_order", (float) code);
        // Going from code to layout and back to the code covers every order without listing them.
        EXPECT_EQ (params::encodeEffectOrder (shownOrder (rack)), code);
        EXPECT_EQ (rack.getCommittedOrder(), params::decodeEffectOrder (code));
    }

    // The loop above takes its numbering from the encoder and decoder themselves, so these literal
    // pairs pin it down. They fit a count in dictionary order: each first effect leaves 24
    // arrangements of the other four, so the first order starting with effect 2 is number 2 * 24 =
    // 48.
    const std::pair<int, EffectOrder> named[] = { { 0, { 0, 1, 2, 3, 4 } },
                                                  { 48, { 2, 0, 1, 3, 4 } },
                                                  { 119, { 4, 3, 2, 1, 0 } } };
    for (const auto& [code, order] : named)
    {
        rig.set ("fx_chain_order", (float) code);
        EXPECT_EQ (shownOrder (rack), order) << code;
    }
}

TEST_F (FxPanelTest, StartsInTheStoredOrder)
{
    rig.set ("fx_chain_order", 48.0f);
    // Built after the parameter was set, so the rack has to read the stored order at construction;
    // no later change will tell it.
    FxPanel second { rig.parameters, rig.model, rig.selection };
    second.setSize (588, 182);
    EXPECT_EQ (shownOrder (second), (EffectOrder { 2, 0, 1, 3, 4 }));
}

TEST_F (FxPanelTest, RowIsCentredAtPreferredWidthsAndShrinksFromTheRight)
{
    struct Case
    {
        // The full row is 502 of panels and four gaps of 5, 522 in all, and is centred when there
        // is room: (600 - 522) / 2 = 39. With less, panels keep their places and are cut at the
        // right edge: at 300 the third starts at 224 and keeps 76, and those after it stand at 300
        // with no width. The top is 26, or the rack's height if that is smaller.
        int width, height;
        std::array<int, 5> x, w; // by effect id, default order
        int top;
    } cases[] = {
        { 522, 182, { 0, 105, 224, 329, 426 }, { 100, 114, 100, 92, 96 }, 26 },
        { 600, 182, { 39, 144, 263, 368, 465 }, { 100, 114, 100, 92, 96 }, 26 },
        { 300, 182, { 0, 105, 224, 300, 300 }, { 100, 114, 76, 0, 0 }, 26 },
        { 219, 20, { 0, 105, 219, 219, 219 }, { 100, 114, 0, 0, 0 }, 20 },
        { 103, 182, { 0, 103, 103, 103, 103 }, { 100, 0, 0, 0, 0 }, 26 },
    };
    for (const auto& c : cases)
    {
        rack.setSize (c.width, c.height);
        for (int effect = 0; effect < 5; ++effect)
        {
            const auto b = rack.panelOf (effect).getBounds();
            EXPECT_EQ (b, juce::Rectangle<int> (c.x[(size_t) effect], c.top, c.w[(size_t) effect], c.height - c.top))
                << c.width << " wide, effect " << effect;
        }
    }
}

TEST_F (FxPanelTest, DraggingTheDelayLeftOfTheFilterWritesOneGestureAndOneUndoStep)
{
    test::DesktopWindow window (rack);
    test::PeerMouse mouse (rack);
    test::GestureProbe gestures (rig.processor);
    // Settles earlier changes before the steps are counted, so that the difference below is the
    // drop's alone.
    rig.flush();
    test::UndoProbe undo (rig.undo);
    const int stepsBefore = undo.steps();

    const auto from = toggleCentre (2);
    mouse.press (from);
    // The first move only takes the press past the click distance and starts the drag; it is too
    // short to pass a neighbour's centre.
    mouse.dragTo (from.translated (-20.0f, 0.0f));
    EXPECT_EQ (rack.getDraggedEffect(), 2);
    // One unit left of the filter's centre, 33 + 50 - 1 = 82, is just enough to put the delay
    // first.
    mouse.dragTo ({ (float) centreOf (0) - 1.0f, from.y });
    EXPECT_EQ (rack.getPreviewOrder(), (EffectOrder { 2, 0, 1, 3, 4 }));
    EXPECT_EQ (shownOrder (rack), (EffectOrder { 2, 0, 1, 3, 4 })) << "the preview is laid out";
    EXPECT_EQ (storedCode(), 0) << "nothing is written while dragging";
    mouse.release();

    EXPECT_EQ (storedCode(), 48);
    EXPECT_EQ (rack.getDraggedEffect(), -1);
    // One begin, one change and one end, all of them from the drop, since the stored code was
    // still 0 just before the release.
    EXPECT_EQ (gestures.counts ("fx_chain_order"), (test::GestureProbe::Counts { 1, 1, 1 }));
    EXPECT_EQ (rig.value ("fx_delay_enabled"), 0.0f) << "a drag does not toggle the effect";
    EXPECT_EQ (gestures.counts ("fx_delay_enabled").changes, 0);

    rig.flush();
    EXPECT_EQ (undo.steps(), stepsBefore + 1);
    rig.undo.undo();
    EXPECT_EQ (storedCode(), 0);
    EXPECT_EQ (shownOrder (rack), (EffectOrder { 0, 1, 2, 3, 4 }));
}

TEST_F (FxPanelTest, ADropThatChangesNothingOrLandsOutsideWritesNothing)
{
    test::DesktopWindow window (rack);
    test::PeerMouse mouse (rack);
    test::GestureProbe gestures (rig.processor);

    // Taken once for all cases, which works because each of them ends with the rack back in its
    // default order.
    const auto from = toggleCentre (2);
    const float below = (float) rack.getHeight() + 3.0f;
    struct Case
    {
        const char* what;
        juce::Point<float> dropAt;
        // Whether the preview still differs just before the release. Outside the rack it does, as
        // it follows the pointer's x even there, so it is the place of the drop that keeps the
        // order from being written.
        bool previewChanged;
    } cases[] = {
        { "back at its own place", from.translated (8.0f, 0.0f), false },
        { "below the rack", { 40.0f, below }, true },
        { "left of the rack", { -2.0f, from.y }, true },
        { "right of the rack", { (float) rack.getWidth() + 1.0f, from.y }, true },
    };
    for (const auto& c : cases)
    {
        mouse.press (from);
        mouse.dragTo ({ 40.0f, from.y }); // a changed preview first
        EXPECT_EQ (rack.getPreviewOrder(), (EffectOrder { 2, 0, 1, 3, 4 })) << c.what;
        mouse.dragTo (c.dropAt);
        EXPECT_EQ (rack.getPreviewOrder() != rack.getCommittedOrder(), c.previewChanged) << c.what;
        mouse.release();

        EXPECT_EQ (storedCode(), 0) << c.what;
        EXPECT_EQ (shownOrder (rack), (EffectOrder { 0, 1, 2, 3, 4 })) << c.what;
        EXPECT_EQ (rack.getDraggedEffect(), -1) << c.what;
        EXPECT_EQ (rack.getPreviewOrder(), rack.getCommittedOrder()) << c.what;
    }
    // Checked after all four drops together: not even an empty gesture may have reached the host.
    EXPECT_EQ (gestures.counts ("fx_chain_order"), test::GestureProbe::Counts {});
    EXPECT_EQ (rig.value ("fx_delay_enabled"), 0.0f);
}

// The dragged panel's place is the number of other panels whose centre lies strictly left of the
// pointer, measured in the preview as it is laid out at that moment.
TEST_F (FxPanelTest, APointerExactlyOnACentreDoesNotCountThatPanel)
{
    test::DesktopWindow window (rack);
    test::PeerMouse mouse (rack);

    const auto from = toggleCentre (2);
    mouse.press (from);
    mouse.dragTo ({ 40.0f, from.y });
    ASSERT_EQ (rack.getPreviewOrder(), (EffectOrder { 2, 0, 1, 3, 4 }));
    // In the preview the filter stands second; its centre is where the pointer goes.
    const float filterCentre = (float) centreOf (0);
    mouse.dragTo ({ filterCentre, from.y });
    EXPECT_EQ (rack.getPreviewOrder(), (EffectOrder { 2, 0, 1, 3, 4 }));
    // One unit further the filter counts as passed, so the delay goes from first to second place.
    mouse.dragTo ({ filterCentre + 1.0f, from.y });
    EXPECT_EQ (rack.getPreviewOrder(), (EffectOrder { 0, 2, 1, 3, 4 }));
    // Past every centre but still inside the rack, so the delay goes last and the release is a
    // valid drop.
    mouse.dragTo ({ (float) rack.getWidth() - 2.0f, from.y });
    EXPECT_EQ (rack.getPreviewOrder(), (EffectOrder { 0, 1, 3, 4, 2 }));
    mouse.release();
    EXPECT_EQ (storedCode(), params::encodeEffectOrder ({ 0, 1, 3, 4, 2 }));
}

TEST_F (FxPanelTest, ASecondToggleCannotTakeOverARunningDrag)
{
    test::DesktopWindow window (rack);
    test::PeerMouse mouse (rack);
    const auto from = toggleCentre (2);
    mouse.press (from);
    mouse.dragTo ({ 40.0f, from.y });
    ASSERT_EQ (rack.getDraggedEffect(), 2);

    // Another pointer on the compressor's toggle, dragged to the far left.
    auto& compressor = test::toggleOf (rack, 4);
    test::HeadlessMouse other (compressor);
    // These points are in the toggle's own coordinates: it is 34 units square, so 17, 17 is its
    // centre and the moves end far to its left. If the second pointer could take over, the
    // compressor would become the dragged effect.
    other.press ({ 17.0f, 17.0f });
    other.dragTo ({ -300.0f, 17.0f });
    other.dragTo ({ -400.0f, 17.0f });
    EXPECT_EQ (rack.getDraggedEffect(), 2);
    EXPECT_EQ (rack.getPreviewOrder(), (EffectOrder { 2, 0, 1, 3, 4 }));

    // The first pointer still owns the drag, so its release writes the delay's new place as if
    // nothing had happened in between.
    mouse.release();
    EXPECT_EQ (storedCode(), 48);
}

TEST_F (FxPanelTest, APressThatMovesAtMostFourUnitsToggles)
{
    test::DesktopWindow window (rack);
    test::FollowingMouse mouse (rack);
    test::GestureProbe gestures (rig.processor);

    const auto from = toggleCentre (2);
    // Exactly four units still count as a click, so the delay is switched on and no drag begins.
    mouse.drag (from, from.translated (-4.0f, 0.0f), 4);
    EXPECT_EQ (rig.value ("fx_delay_enabled"), 1.0f) << "a click switches the delay on";
    EXPECT_EQ (rack.getDraggedEffect(), -1);

    // Six units make it a drag. The delay stays on, where a click would have switched it off, and
    // as it is dropped at its own place no order is written either.
    mouse.drag (from, from.translated (-6.0f, 0.0f), 2);
    EXPECT_EQ (rig.value ("fx_delay_enabled"), 1.0f) << "a drag does not toggle";
    EXPECT_EQ (gestures.counts ("fx_chain_order"), test::GestureProbe::Counts {});
    EXPECT_EQ (storedCode(), 0);
}

TEST_F (FxPanelTest, HostAutomationDuringADragMovesTheRackAndCancelsThePreview)
{
    test::DesktopWindow window (rack);
    test::PeerMouse mouse (rack);
    test::GestureProbe gestures (rig.processor);

    const auto from = toggleCentre (2);
    mouse.press (from);
    mouse.dragTo ({ 40.0f, from.y });
    ASSERT_EQ (rack.getDraggedEffect(), 2);

    // An order that differs from the committed one ends the drag at once, and the rack shows the
    // host's order although the button is still down.
    rig.set ("fx_chain_order", 119.0f);
    EXPECT_EQ (rack.getDraggedEffect(), -1);
    EXPECT_EQ (shownOrder (rack), (EffectOrder { 4, 3, 2, 1, 0 }));

    mouse.release();
    EXPECT_EQ (storedCode(), 119) << "a release without a drag in between writes nothing";
    EXPECT_EQ (shownOrder (rack), (EffectOrder { 4, 3, 2, 1, 0 }));
    EXPECT_EQ (gestures.counts ("fx_chain_order").begins, 0);

    // The same press, dragged on after the automation, starts anew from the automated order.
    mouse.press (toggleCentre (2));
    mouse.dragTo (toggleCentre (2).translated (-10.0f, 0.0f));
    rig.set ("fx_chain_order", 0.0f);
    EXPECT_EQ (rack.getDraggedEffect(), -1);
    // Moving on with the button held starts a new drag without a new press. Its preview is built
    // from the order just set, giving 0, 1, 3, 4, 2; had the former order been kept, it would be
    // 4, 3, 1, 0, 2.
    mouse.dragTo ({ (float) rack.getWidth() - 2.0f, from.y });
    EXPECT_EQ (rack.getDraggedEffect(), 2);
    EXPECT_EQ (rack.getPreviewOrder(), (EffectOrder { 0, 1, 3, 4, 2 }));
    mouse.release();
    EXPECT_EQ (shownOrder (rack), (EffectOrder { 0, 1, 3, 4, 2 }));
    // Neither cancelled drag opened a gesture, so the one counted here belongs to the final drop.
    EXPECT_EQ (gestures.counts ("fx_chain_order").begins, 1);
}

// A state restored or a preset committed soon after the window opened writes
// the order again, unchanged: the drag goes on and its drop is written.
TEST_F (FxPanelTest, ANoticeOfTheSameOrderKeepsTheDragTheUserBegan)
{
    test::DesktopWindow window (rack);
    test::PeerMouse mouse (rack);
    const auto from = toggleCentre (2);
    mouse.press (from);
    mouse.dragTo ({ (float) centreOf (0) - 1.0f, from.y });
    ASSERT_EQ (rack.getPreviewOrder(), (EffectOrder { 2, 0, 1, 3, 4 }));

    // The parameter already holds 0, so the order equals the committed one and there is nothing to
    // cancel. Compare the automation to 119 above, which does end the drag.
    rig.set ("fx_chain_order", 0.0f);
    EXPECT_EQ (rack.getDraggedEffect(), 2);
    EXPECT_EQ (rack.getPreviewOrder(), (EffectOrder { 2, 0, 1, 3, 4 }));
    mouse.release();
    EXPECT_EQ (storedCode(), 48);
}

TEST_F (FxPanelTest, EveryToggleCarriesTheReorderHintAndTheDraggedPanelIsOutlined)
{
    for (int effect = 0; effect < 5; ++effect)
        EXPECT_TRUE (test::toggleOf (rack, effect).getTooltip().endsWith (" Drag to reorder FX; click to enable/bypass."))
            << effect;
    // The full text shows that the hint is added after the toggle's own tooltip and does not
    // replace it.
    EXPECT_EQ (test::toggleOf (rack, 3).getTooltip(), "Space: enable or bypass effect. Drag to reorder FX; click to enable/bypass.");

    test::DesktopWindow window (rack);
    test::PeerMouse mouse (rack);
    const auto from = toggleCentre (3);
    mouse.press (from);
    // Ten units are enough to start the drag but not to pass a neighbour, so the panel stays where
    // it is and the same strip can be compared in both renderings.
    mouse.dragTo (from.translated (-10.0f, 0.0f));

    const auto space = rack.panelOf (3).getBounds().toFloat();
    // A strip two units wide on the panel's left edge, starting 40 below its top.
    const auto edge = juce::Rectangle<float> (space.getX(), space.getY() + 40.0f, 2.0f, 60.0f);
    // Rendered before the release, because the outline is there only while the drag runs.
    const test::PixelProbe dragging (test::renderComponent (rack));
    test::writeSnapshot (dragging.rendering(), "fx-rack-dragging-space");
    mouse.release();
    const test::PixelProbe idle (test::renderComponent (rack));

    // The outline's left edge runs down the dragged panel, in the accent.
    EXPECT_GT (dragging.average (edge).getRed(), idle.average (edge).getRed() + 25);
    // Red has to exceed blue as well, so an edge that merely got brighter in grey would not pass
    // for the accent.
    EXPECT_GT (dragging.average (edge).getRed(), dragging.average (edge).getBlue() + 10);
}
} // namespace
} // namespace zorel
