// The XY pad in the running editor: one drag moves Macro X and Y in one undo
// step with one host gesture each, pinned at the edges, slowed by Shift, ignored
// for popup presses and a pad without size; automation moves the dot; and the
// flash geometry (sectors per loaded layer, streak direction) as painted.

#include <cmath>

#include "panels/performance/ZoruveziEditorRig.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/ManualClock.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"

namespace zorel::test
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

class GrainCloudViewTest : public ZoruveziEditorTest
{
protected:
    GrainCloudPanel& cloudPanel = editor->getPerformancePanel()->grainCloudPanel;
    GrainCloudView& view = cloudPanel.cloudView;
    DesktopWindow window { *editor };
    PeerMouse mouse { view };

    juce::Point<float> dot() const { return view.dotCentre(); }
    float innerWidth() const { return view.inner().width; }
};

TEST_F (GrainCloudViewTest, ADragMovesBothMacrosInOneUndoStepWithOneGestureEach)
{
    ASSERT_GT (view.getWidth(), 100);
    ASSERT_GT (view.getHeight(), 100);
    EXPECT_EQ (view.handle.getName(), "Cloud XY handle");
    GestureProbe gestures (processor);
    UndoProbe undo (processor.getUndoManager());

    const auto start = dot();
    const auto [m, iw, ih] = view.inner();
    mouse.drag (start, start + juce::Point<float> (0.25f * iw, -0.25f * ih), leftButton, 6);

    EXPECT_NEAR (value ("grain_cloud_x"), 0.75f, 0.01f);
    EXPECT_NEAR (value ("grain_cloud_y"), 0.75f, 0.01f) << "up is more";
    for (const auto* id : { "grain_cloud_x", "grain_cloud_y" })
    {
        EXPECT_EQ (gestures.counts (id).begins, 1) << id;
        EXPECT_EQ (gestures.counts (id).ends, 1) << id;
    }
    ASSERT_TRUE (pumpUntil ([&] { return undo.steps() >= 1; }));
    pump (200);
    EXPECT_EQ (undo.steps(), 1);
    processor.getUndoManager().undo();
    EXPECT_NEAR (value ("grain_cloud_x"), 0.5f, 1.0e-4f);
    EXPECT_NEAR (value ("grain_cloud_y"), 0.5f, 1.0e-4f);
}

TEST_F (GrainCloudViewTest, TheDotPinsAtTheEdgeAndFineDragsMoveATenth)
{
    const auto iw = innerWidth();
    const auto start = dot();
    const auto y = start.y;
    // Past the right edge by 60 px: pinned; 40 px back it still sits at the edge.
    mouse.press (start);
    mouse.dragTo ({ start.x + iw / 2.0f + 60.0f, y });
    EXPECT_EQ (value ("grain_cloud_x"), 1.0f);
    mouse.dragTo ({ start.x + iw / 2.0f + 20.0f, y });
    EXPECT_EQ (value ("grain_cloud_x"), 1.0f);
    mouse.dragTo ({ start.x + iw / 2.0f - 40.0f, y });
    EXPECT_NEAR (value ("grain_cloud_x"), 1.0f - 40.0f / iw, 0.01f) << "moves once back where it stopped";
    mouse.release();

    automate ("grain_cloud_x", 0.5f);
    const auto centre = dot();
    mouse.press (centre);
    mouse.dragTo (centre + juce::Point<float> (100.0f, 0.0f));
    const auto coarse = value ("grain_cloud_x");
    mouse.release();
    automate ("grain_cloud_x", 0.5f);
    mouse.drag (dot(), dot() + juce::Point<float> (100.0f, 0.0f), leftButton | juce::ModifierKeys::shiftModifier, 4);
    EXPECT_NEAR (value ("grain_cloud_x") - 0.5f, (coarse - 0.5f) / 10.0f, 0.004f);
}

TEST_F (GrainCloudViewTest, PopupPressesAndAPadWithoutSizeMoveNothing)
{
    GestureProbe gestures (processor);
    for (const int mods : { rightButton, leftButton | juce::ModifierKeys::ctrlModifier })
    {
        mouse.drag (dot(), dot() + juce::Point<float> (60.0f, 40.0f), mods, 4);
        mouse.advance (1000);
    }
    EXPECT_EQ (gestures.counts ("grain_cloud_x").begins, 0);
    EXPECT_EQ (value ("grain_cloud_x"), 0.5f);
    EXPECT_EQ (value ("grain_cloud_y"), 0.5f);

    view.setSize (0, view.getHeight());
    HeadlessMouse headless (view.handle);
    headless.drag ({ 9.0f, 9.0f }, { 60.0f, -30.0f });
    EXPECT_EQ (value ("grain_cloud_x"), 0.5f);
    EXPECT_EQ (value ("grain_cloud_y"), 0.5f);
}

TEST_F (GrainCloudViewTest, AutomationMovesTheDot)
{
    const auto [m, iw, ih] = view.inner();
    automate ("grain_cloud_x", 1.0f);
    automate ("grain_cloud_y", 0.0f);
    EXPECT_EQ (dot().x, std::nearbyint (m + iw));
    EXPECT_EQ (dot().y, std::nearbyint (m + ih));
    automate ("grain_cloud_x", 0.0f);
    automate ("grain_cloud_y", 1.0f);
    EXPECT_EQ (dot().x, std::nearbyint (m));
    EXPECT_EQ (dot().y, std::nearbyint (m));
}

TEST (GrainCloudFlashes, ALoadedLayerKeepsToItsSectorAndOneLayerUsesTheWholeCircle)
{
    GrainCloudView::GrainFlash flash;
    flash.loadedCount = 3;
    flash.ordinal = 1;
    for (const auto position : { 0.0f, 0.3f, 1.0f })
        for (const auto pan : { -1.0f, 0.0f, 1.0f })
        {
            flash.position = position;
            flash.pan = pan;
            const auto fromTop = juce::radiansToDegrees (GrainCloudView::flashAngle (flash) + pi / 2.0f);
            EXPECT_GE (fromTop, 129.6f - 1.0e-3f) << position << " " << pan;
            EXPECT_LE (fromTop, 230.4f + 1.0e-3f) << position << " " << pan;
        }

    flash.loadedCount = 1;
    flash.ordinal = 0;
    float lowest = 360.0f, highest = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        flash.position = static_cast<float> (i) / 20.0f;
        const auto fromTop = juce::radiansToDegrees (GrainCloudView::flashAngle (flash) + pi / 2.0f);
        lowest = std::min (lowest, fromTop);
        highest = std::max (highest, fromTop);
    }
    EXPECT_LT (lowest, 20.0f);
    EXPECT_GT (highest, 340.0f);
}

TEST_F (GrainCloudViewTest, StreaksRunFromTheDotOutOrFromTheRimInAndArePainted)
{
    ManualClock clock;
    const auto nowMs = clock.now() * 1000.0;
    auto flash = GrainCloudView::GrainFlash {};
    flash.active = true;
    flash.lengthMs = 1000.0f;
    flash.lifetimeMs = 620.0f;
    flash.startMs = nowMs - 310.0;

    const auto distance = [] (juce::Point<float> a, juce::Point<float> b) { return a.getDistanceFrom (b); };
    for (const int direction : { 1, -1 })
    {
        flash.direction = direction;
        const auto early = view.streakFor (flash, 15.0f);
        const auto late = view.streakFor (flash, 600.0f);
        ASSERT_TRUE (early.has_value() && late.has_value());
        const auto rim = early->rim;
        if (direction > 0)
        {
            EXPECT_LT (distance (early->head, dot()), distance (early->head, rim)) << "leaves the dot";
            EXPECT_LT (distance (late->head, rim), distance (late->head, dot()));
        }
        else
        {
            EXPECT_LT (distance (early->head, rim), distance (early->head, dot())) << "comes from the rim";
            EXPECT_LT (distance (late->head, dot()), distance (late->head, rim));
        }
        EXPECT_FALSE (view.streakFor (flash, 620.0f).has_value()) << "gone at its lifetime";
        EXPECT_FALSE (view.streakFor (flash, -1.0f).has_value());
    }

    // One of each at mid-life, towards two corners (where the rim lies inside
    // the pad), painted into a snapshot.
    flash.loadedCount = 1;
    flash.position = 0.125f;
    flash.direction = 1;
    view.flashes[0] = flash;
    flash.direction = -1;
    flash.position = 0.625f;
    view.flashes[1] = flash;
    const auto outgoing = view.streakFor (view.flashes[0], 310.0f);
    const auto incoming = view.streakFor (view.flashes[1], 310.0f);
    ASSERT_TRUE (outgoing.has_value() && incoming.has_value());
    const auto image = renderComponent (view);
    writeSnapshot (image, "grain-cloud-view-flashes");
    const PixelProbe probe (image);
    const auto background = probe.at (dot().x + 0.3f * innerWidth(), dot().y + 2.0f);
    for (const auto& streak : { *outgoing, *incoming })
    {
        ASSERT_TRUE (view.getLocalBounds().toFloat().reduced (3.0f).contains (streak.head)) << streak.head.toString();
        EXPECT_LT (streak.head.getDistanceFrom (streak.rim), streak.head.getDistanceFrom (dot())) << "near the rim at mid-life";
        EXPECT_GT (probe.at (streak.head.x, streak.head.y).getBrightness(), background.getBrightness() + 0.2f)
            << streak.head.toString();
    }
}
} // namespace
} // namespace zorel::test
