// The XY pad in the running editor: one drag moves Macro X and Y in one undo
// step with one host gesture each, pinned at the edges, slowed by Shift, ignored
// for popup presses and a pad without size; automation moves the dot; the
// flash geometry (sectors per loaded layer, streak direction, the bend of the
// grain's pitch) as painted; and the glows of the edges the dot comes near.

#include <algorithm>
#include <array>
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

// A grain's pitch bends its streak to one side: pitched up to the right of its
// flight (y down), pitched down to the left, in proportion to its transposition
// over two octaves and no further; an untransposed grain flies straight. The
// head's distance from the chord is the curve's bulge at the head's progress.
TEST_F (GrainCloudViewTest, AGrainsPitchBendsItsStreakToOneSide)
{
    auto flash = GrainCloudView::GrainFlash {};
    flash.active = true;
    flash.loadedCount = 1;
    flash.position = 0.3f; // towards the lower right, away from both axes
    flash.lifetimeMs = 600.0f;
    const struct
    {
        float rate;
        int direction;
        float bend; // of the full bend, to the right of the flight
    } cases[] = {
        { 4.0f, 1, 1.0f }, { 2.0f, 1, 0.5f }, { 1.0f, 1, 0.0f },   { 0.5f, 1, -0.5f },
        { 0.25f, 1, -1.0f }, { 16.0f, 1, 1.0f }, { 2.0f, -1, 0.5f }, { 0.25f, -1, -1.0f },
    };
    const auto full = 0.43f * (float) std::min (view.getWidth(), view.getHeight()) * 0.34f;
    for (const auto& c : cases)
    {
        flash.rate = c.rate;
        flash.direction = c.direction;
        const auto streak = view.streakFor (flash, 300.0f);
        ASSERT_TRUE (streak.has_value());
        const auto from = c.direction > 0 ? dot() : streak->rim, to = c.direction > 0 ? streak->rim : dot();
        const auto dir = (to - from) / from.getDistanceFrom (to);
        const juce::Point<float> right { -dir.y, dir.x };
        const auto e = c.direction > 0 ? 1.0f - 0.125f : 0.125f; // the ease at half the lifetime
        const auto side = (streak->head - from).getDotProduct (right);
        EXPECT_NEAR (side, 2.0f * (1.0f - e) * e * c.bend * full, 0.05f) << "rate " << c.rate << " direction " << c.direction;
    }
}

// The dot lights the edge it comes near: touching an edge of its travel, a
// glow of the accent at 0.32 at that edge, fading outwards; at a tenth of the
// travel from the left edge, (1 - 0.1 / 0.45)^2 of it; the other edges stay
// as they were with the dot in the middle.
TEST_F (GrainCloudViewTest, TheDotLightsTheEdgeItComesNear)
{
    const auto w = (float) view.getWidth(), h = (float) view.getHeight();
    const auto accent = zorelui::instanceAccent (&view, zorelui::color::accentPrimary);
    const auto radius = 0.48f * std::min (w, h);
    // The gradient's alpha at a distance from its edge point, for a strength f.
    const auto glowAlpha = [radius] (float distance, float f)
    {
        const auto t = distance / radius;
        const auto a0 = std::round (255.0f * 0.32f * f * f) / 255.0f, a1 = std::round (255.0f * 0.13f * f * f) / 255.0f;
        return t < 0.18f ? a0 + (a1 - a0) * t / 0.18f : a1 * std::max (0.0f, 1.0f - (t - 0.18f) / 0.82f);
    };
    // A pixel 20 units along each edge from the dot, half a unit inside it:
    // clear of the dot, 20.5 units from the glow's centre.
    const auto probes = [&]
    {
        const auto hc = dot();
        return std::array<juce::Point<float>, 4> { juce::Point<float> { 0.5f, hc.y + 20.5f },
                                                   juce::Point<float> { w - 0.5f, hc.y + 20.5f },
                                                   juce::Point<float> { hc.x + 20.5f, 0.5f },
                                                   juce::Point<float> { hc.x + 20.5f, h - 0.5f } };
    };
    const auto [m, iw, ih] = view.inner();
    const struct
    {
        const char* edge;
        float x, y;
        size_t lit;
    } cases[] = { { "left", 0.0f, 0.5f, 0 }, { "right", 1.0f, 0.5f, 1 }, { "top", 0.5f, 1.0f, 2 },
                  { "bottom", 0.5f, 0.0f, 3 }, { "near the left", 0.1f, 0.5f, 0 } };
    for (const auto& c : cases)
    {
        automate ("grain_cloud_x", 0.5f);
        automate ("grain_cloud_y", 0.5f);
        const auto at = probes();
        const PixelProbe unlit (renderComponent (view));
        automate ("grain_cloud_x", c.x);
        automate ("grain_cloud_y", c.y);
        ASSERT_EQ (probes()[c.lit], at[c.lit]) << c.edge << ": the probe moves along the lit edge only";
        const auto image = renderComponent (view);
        writeSnapshot (image, juce::String ("grain-cloud-view-glow-") + juce::String (c.edge).replaceCharacter (' ', '-'));
        const PixelProbe lit (image);
        const auto d = c.lit == 0 ? dot().x - m : c.lit == 1 ? m + iw - dot().x : c.lit == 2 ? dot().y - m : m + ih - dot().y;
        const auto f = 1.0f - d / (0.45f * (c.lit < 2 ? iw : ih));
        for (size_t i = 0; i < at.size(); ++i)
        {
            const auto before = unlit.at (at[i].x, at[i].y), after = lit.at (at[i].x, at[i].y);
            const auto expected = i == c.lit ? before.interpolatedWith (accent, glowAlpha (20.5f, f)) : before;
            EXPECT_LE (channelDistance (after, expected), 3)
                << c.edge << ", probe " << i << ": " << after.toString() << " vs " << expected.toString();
        }
    }
}
} // namespace
} // namespace zorel::test
