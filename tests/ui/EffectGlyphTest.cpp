// The effect emblems: the five arts, the toggle's painting, and its mouse
// handling through a real window, where a left drag past 4 pixels turns into a
// drag-out that is reported instead of toggling.

#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/AlphaByte.h"
#include "ui/DrawingRecorder.h"
#include "ui/OpenGestures.h"
#include "ui/ZorelEffectGlyphToggleButton.h"
#include "ui/ZorelEffectGlyphs.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
namespace color = zorelui::color;
using Kind = DrawnFill::Kind;
using zorelui::EffectGlyphKind;
// Or-ed with leftButton in the press rows below, to give a left press with Ctrl held.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

// Three colours that differ from one another, so the colour of a recorded fill shows which palette
// entry it was drawn with.
const zorelui::GlyphPalette probePalette { juce::Colour (0xff806040), juce::Colour (0xff204060), juce::Colour (0xffa0c0e0) };

// Takes a plain int instead of the enum so that the tests can also pass values beyond the five
// kinds.
RecordedDrawing effectArt (int kind)
{
    // The area is 74 units wide and centred on (71, 66), which is what makes the scale 1. The 150
    // by 150 canvas leaves room for dots such as the one at x 109, which lies outside that area.
    return recordDrawing (150, 150, [&] (juce::Graphics& g) {
        // Scale 1: design coordinates are drawing coordinates.
        zorelui::drawZorelEffectGlyph (g, static_cast<EffectGlyphKind> (kind), { 34.0f, 29.0f, 74.0f, 74.0f }, probePalette);
    });
}

class EffectGlyphs : public GuiTest
{
};

// Recorded paths come back in drawing order, so an index identifies a stroke or a dot. The strokes
// are checked by colour alone and the dots by centre, diameter and colour, which pins both the
// palette entry used and the order of layers.
TEST_F (EffectGlyphs, EachKindDrawsItsStrokesThenItsDots)
{
    // The bright dots use a lightened primary and not a palette entry of their own, so the
    // expectation has to be derived from the probe palette in the same way.
    const auto main = probePalette.primary, fine = probePalette.secondary, bright = main.brighter (0.22f),
               small = probePalette.tertiary;
    struct Dot
    {
        float x, y, r;
        juce::Colour colour;
    };
    struct Row
    {
        int kind;
        std::vector<juce::Colour> strokes; // in drawing order
        std::vector<Dot> dots;
    };
    const Row rows[] = {
        { 0, { main, fine, fine, fine }, { { 69, 59, 3.36f, bright } } },
        { 1, { main, fine, fine, fine, fine },
          { { 32, 64, 3.36f, bright }, { 88, 64, 2.912f, bright }, { 106, 57, 2.464f, small }, { 108, 76, 2.24f, small } } },
        { 2, { main, fine, fine, fine }, { { 71, 58, 3.36f, bright }, { 33, 80, 2.688f, small }, { 109, 80, 2.688f, small } } },
        { 3, { fine, fine, fine, main, main, main }, {} },
        { 4, { main, main, fine, fine, fine, fine, fine }, { { 35, 66, 2.688f, main }, { 107, 66, 2.688f, small } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE ("kind " + std::to_string (row.kind));
        const auto paths = effectArt (row.kind).ofKind (Kind::path);
        // Fatal on purpose, because the loops below index into paths. Kind 1, for example, must
        // give 5 strokes and 4 dots, so 9 paths.
        ASSERT_EQ (paths.size(), row.strokes.size() + row.dots.size());
        for (size_t i = 0; i < row.strokes.size(); ++i)
            EXPECT_EQ (paths[i].colour, row.strokes[i]) << "stroke " << i;
        for (size_t i = 0; i < row.dots.size(); ++i)
        {
            // The dots follow the strokes, so dot i is found at strokes.size() + i. For kind 0 the
            // only dot is path 4.
            const auto& dot = paths[row.strokes.size() + i].bounds;
            EXPECT_NEAR (dot.getCentreX(), row.dots[i].x, 1.0e-3f);
            EXPECT_NEAR (dot.getCentreY(), row.dots[i].y, 1.0e-3f);
            // A dot's bounds are exactly its diameter, 6.72 for a radius of 3.36, with no outline
            // width added.
            EXPECT_NEAR (dot.getWidth(), 2.0f * row.dots[i].r, 1.0e-3f);
            EXPECT_EQ (paths[row.strokes.size() + i].colour, row.dots[i].colour);
        }
    }

    // The EQ's middle cap, a 7.2-wide main stroke with round ends from x 63 to 79 at y 76.
    const auto cap = effectArt (3).ofKind (Kind::path)[4].bounds;
    // Path 4 is the middle of the three main strokes, which come after the three fine ones at 0 to
    // 2. Its round ends add half the stroke width on both sides, so the bounds run from 59.4 to
    // 82.6.
    EXPECT_NEAR (cap.getX(), 63.0f - 3.6f, 0.05f);
    EXPECT_NEAR (cap.getRight(), 79.0f + 3.6f, 0.05f);
    EXPECT_NEAR (cap.getCentreY(), 76.0f, 0.05f);
    // The filter's vertical fine stroke, 1.8 wide.
    EXPECT_NEAR (effectArt (0).ofKind (Kind::path)[2].bounds.getWidth(), 1.8f, 0.05f);

    // Values just above, well above and below the valid range 0 to 4 must draw nothing at all, so
    // fills of any sort are checked here and not only paths.
    for (const int kind : { 5, 9, -1 })
        EXPECT_TRUE (effectArt (kind).fills.empty()) << kind;
}

// The toggle is a child of a larger panel, so a drag can leave the button and still be over the
// window. With the toggle at (60, 40), its local point (90, 20) is (150, 60) in the 200 by 120
// panel.
class EffectToggle : public GuiTest
{
protected:
    EffectToggle()
    {
        panel.setSize (200, 120);
        panel.addAndMakeVisible (toggle);
        toggle.setBounds (60, 40, 40, 40);
        toggle.onClick = [this] { ++clicks; };
    }

    // Kept out of the constructor because drag-outs happen only while onDragOut is set, and one
    // test needs rows without it. Calling it again simply sets both callbacks anew.
    void watchDrags()
    {
        toggle.onDragOut = dragOuts.hook();
        toggle.onDragOutEnd = [this] (const juce::MouseEvent&) { ++dragEnds; };
    }

    // Calls paintButton directly with the hover and pressed flags, so a look can be tested without
    // a window or a mouse.
    static RecordedDrawing paint (ZorelEffectGlyphToggleButton& t, bool highlighted, bool down)
    {
        return recordDrawing (t.getWidth(), t.getHeight(), [&] (juce::Graphics& g) { t.paintButton (g, highlighted, down); });
    }

    // Declared before the toggle so that it is destroyed after it: the child leaves its parent
    // while the parent still exists.
    juce::Component panel;
    ZorelEffectGlyphToggleButton toggle { EffectGlyphKind::delay };
    MenuRecorder menus;
    CallRecorder<const juce::MouseEvent&> dragOuts;
    int dragEnds = 0, clicks = 0;
};

TEST_F (EffectToggle, NamesTooltipsAndFocus)
{
    struct Row
    {
        int kind;
        const char* name;
    };
    // Only 0 and 1 have names of their own. The rest, including 7, which is outside the enum, fall
    // back to "Space".
    for (const auto& row : { Row { 0, "Filter" }, Row { 1, "Delay" }, Row { 2, "Space" }, Row { 3, "Space" },
                             Row { 4, "Space" }, Row { 7, "Space" } })
    {
        ZorelEffectGlyphToggleButton t (static_cast<EffectGlyphKind> (row.kind));
        EXPECT_EQ (t.getName(), row.name);
        EXPECT_EQ (t.getTooltip(), juce::String (row.name) + ": enable or bypass effect.");
        EXPECT_FALSE (t.getWantsKeyboardFocus());
        EXPECT_FALSE (t.getToggleState());
    }
}

TEST_F (EffectToggle, LeftDragsPastFourPixelsDragOutAndNeverToggle)
{
    watchDrags();
    DesktopWindow window (panel);
    // Positions given to this mouse are in the toggle's own coordinates, so the press at (20, 20)
    // is the centre of the 40 by 40 button.
    FollowingMouse mouse (toggle);
    const juce::Point<float> press { 20.0f, 20.0f };

    struct Row
    {
        const char* what;
        std::vector<juce::Point<float>> path; // drag positions after the press
        int mods;
        bool withCallback;
        bool toggles;
        int dragOutCalls;
        int menus;
    };
    // The distance from the press is rounded to whole pixels before it is compared with 4. A move
    // to (23, 23) is 4.24 away, counts as 4 and stays a click, while (25, 20) is 5 away and drags
    // out. Once a drag-out has begun the distance no longer matters: after (30, 20), the moves to
    // 2 and 1 pixels away are forwarded too, which gives 3 calls.
    const Row rows[] = {
        { "4 px: a click", { { 24, 20 } }, leftButton, true, true, 0, 0 },
        { "4.24 px rounds to 4: a click", { { 23, 23 } }, leftButton, true, true, 0, 0 },
        { "5 px: drag-out", { { 25, 20 } }, leftButton, true, false, 1, 0 },
        { "out and back within 4 px: every drag forwarded", { { 30, 20 }, { 22, 20 }, { 20, 21 } }, leftButton, true, false, 3, 0 },
        { "no callback: never a drag-out, back over the button it clicks", { { 90, 20 }, { 21, 20 } }, leftButton, false, true, 0, 0 },
        { "no callback, released away: nothing", { { 90, 20 } }, leftButton, false, false, 0, 0 },
        { "right drag: popup, never a drag-out", { { 40, 20 } }, rightButton, true, false, 0, 1 },
        { "right click: popup, no toggle", {}, rightButton, true, false, 0, 1 },
        { "Ctrl + left drag: popup, then a drag-out", { { 30, 20 } }, leftButton | ctrl, true, false, 1, 1 },
        { "Ctrl + left click: popup, no toggle", {}, leftButton | ctrl, true, false, 0, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Set for each row because the rows share one toggle, and a row without the callback would
        // otherwise leave it cleared for the next.
        if (row.withCallback)
            watchDrags();
        else
            toggle.onDragOut = nullptr;
        // The toggle state and the counters carry over from row to row, so each row is judged by
        // the difference from these starting values.
        const bool before = toggle.getToggleState();
        const int menusBefore = menus.count(), dragsBefore = dragOuts.count(), endsBefore = dragEnds;

        mouse.press (press, row.mods);
        for (const auto& p : row.path)
            mouse.dragTo (p);
        // Looked at before the release, since both states are over once the button is up.
        if (row.dragOutCalls > 0)
        {
            EXPECT_TRUE (toggle.isDraggingOut());
            EXPECT_FALSE (toggle.isDown()) << "the press is dropped";
        }
        mouse.release();
        mouse.advance (1000);

        EXPECT_EQ (toggle.getToggleState() != before, row.toggles);
        EXPECT_EQ (dragOuts.count() - dragsBefore, row.dragOutCalls);
        // However many moves were forwarded, a drag-out ends once: the row with 3 calls still
        // expects a single end.
        EXPECT_EQ (dragEnds - endsBefore, row.dragOutCalls > 0 ? 1 : 0);
        EXPECT_EQ (menus.count() - menusBefore, row.menus);
        EXPECT_FALSE (toggle.isDraggingOut());
    }

    // The forwarded events are the mouse's own, in the toggle's coordinates.
    watchDrags();
    mouse.press (press);
    mouse.dragTo ({ 35.0f, 28.0f });
    mouse.release();
    ASSERT_GE (dragOuts.count(), 1);
    const auto& last = std::get<0> (dragOuts.last());
    // In the panel's coordinates this point would be (95, 68), so an event passed on relative to
    // the parent would fail here.
    EXPECT_EQ (last.getPosition(), juce::Point<int> (35, 28));
    EXPECT_EQ (last.getMouseDownPosition(), juce::Point<int> (20, 20));
}

// An undo, a redo or a new state ends the press: the rest of it drags nothing
// out and its release toggles nothing. A drag-out alone goes on through a new
// state, for its owner to judge by the order that state brings.
TEST_F (EffectToggle, AnEndedPressNeitherDragsOutNorToggles)
{
    watchDrags();
    DesktopWindow window (panel);
    FollowingMouse mouse (toggle);
    const juce::Point<float> press { 20.0f, 20.0f };
    struct Row
    {
        const char* what;
        GestureEnd why;
        // draggingOut says whether the drag-out has begun before the gesture is ended, goesOn
        // whether it survives that.
        bool draggingOut, goesOn;
    };
    const Row rows[] = {
        { "undo while pressed", GestureEnd::closeOrHistoryStep, false, false },
        { "undo while dragging out", GestureEnd::closeOrHistoryStep, true, false },
        { "new state while pressed", GestureEnd::stateReplacement, false, false },
        { "new state while dragging out", GestureEnd::stateReplacement, true, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const bool before = toggle.getToggleState();
        const int dragsBefore = dragOuts.count(), endsBefore = dragEnds;
        mouse.press (press);
        // Ten pixels from the press, so this begins the drag-out and accounts for one forwarded
        // call.
        if (row.draggingOut)
            mouse.dragTo ({ 30.0f, 20.0f });
        // Called on the panel, not on the toggle: the end has to reach the children of the
        // component it is given.
        endOpenGesturesIn (panel, row.why);
        mouse.dragTo ({ 40.0f, 20.0f });
        // Back inside the button before the release, where a press that still counted would
        // toggle.
        mouse.dragTo ({ 21.0f, 20.0f });
        mouse.release();
        mouse.advance (1000);

        EXPECT_EQ (toggle.getToggleState(), before);
        // A plain press gives 0 calls. A drag-out stopped by an undo keeps the 1 from before the
        // stop, and one that goes on through a new state adds the two later moves, so 3.
        EXPECT_EQ (dragOuts.count() - dragsBefore, (row.draggingOut ? 1 : 0) + (row.goesOn ? 2 : 0));
        // A drag-out cut off by an undo does not report an end, so an owner cannot count on
        // onDragOutEnd after every onDragOut.
        EXPECT_EQ (dragEnds - endsBefore, row.goesOn ? 1 : 0);
    }
}

TEST_F (EffectToggle, AnOwnerMayDeleteTheToggleWhenTheDragEnds)
{
    auto doomed = std::make_unique<ZorelEffectGlyphToggleButton> (EffectGlyphKind::space);
    panel.addAndMakeVisible (*doomed);
    doomed->setBounds (120, 40, 40, 40);
    int ends = 0;
    // Empty but needed: without an onDragOut the drag would not become a drag-out and the end
    // would not be reported.
    doomed->onDragOut = [] (const juce::MouseEvent&) {};
    doomed->onDragOutEnd = [&] (const juce::MouseEvent&) {
        ++ends;
        // Destroys the button, and with it the callback that is running, in the middle of its
        // mouse handling. The toggle must therefore not touch its own members after calling
        // onDragOutEnd.
        doomed.reset();
    };
    DesktopWindow window (panel);
    FollowingMouse mouse (*doomed);
    mouse.press ({ 20.0f, 20.0f });
    mouse.dragTo ({ 40.0f, 20.0f });
    mouse.release();
    EXPECT_EQ (ends, 1);
    EXPECT_EQ (doomed, nullptr);
    // The deleted button has left the panel, and only the fixture's toggle remains.
    EXPECT_EQ (panel.getNumChildComponents(), 1);
}

TEST_F (EffectToggle, PaintingFollowsTheToggleAndTheHover)
{
    const auto primary = color::accentPrimary, muted = color::accentMuted;
    struct Row
    {
        const char* what;
        bool on, highlighted, down;
        juce::Colour accent;
        // Alpha bytes. When on and not hovered, the art has 0.84 of 255, which is 214, and the
        // fine strokes 0.84 x 0.78 = 0.655, which is 167. Hover and press change only these two
        // columns, and a press wins over the hover that comes with it.
        int disc, ring, inner, art, fine; // fine: 0.78 of the art's proportion
    };
    const Row rows[] = {
        { "on", true, false, false, primary, 0x3d, 0x9e, 0x40, 214, 167 },
        { "on, hovered", true, true, false, primary, 0x3d, 0x9e, 0x40, 245, 191 },
        { "on, pressed", true, true, true, primary, 0x3d, 0x9e, 0x40, 184, 143 },
        { "off", false, false, false, muted, 0x29, 0x47, 0x24, 56, 44 },
        { "off, hovered", false, true, false, muted, 0x29, 0x47, 0x24, 87, 68 },
    };
    toggle.setSize (40, 40);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        toggle.setToggleState (row.on, juce::dontSendNotification);
        const auto paths = paint (toggle, row.highlighted, row.down).ofKind (Kind::path);
        ASSERT_GT (paths.size(), 3u);
        EXPECT_EQ (paths[0].colour, color::black.withAlpha ((juce::uint8) row.disc));
        // The first path is the disc, inset by 2 on all sides, so a 40-pixel toggle leaves 36.
        EXPECT_EQ (paths[0].bounds, juce::Rectangle<float> (2.0f, 2.0f, 36.0f, 36.0f));
        EXPECT_EQ (paths[1].colour, row.accent.withAlpha ((juce::uint8) row.ring));
        // Stroked circles extend half their line width beyond the radius on both sides, so the
        // bounds are the diameter plus one full width: 37 + 1 for the ring, 28 + 0.8 for the inner
        // one.
        EXPECT_NEAR (paths[1].bounds.getWidth(), 37.0f + 1.0f, 1.0e-3f);
        EXPECT_EQ (paths[2].colour, row.accent.withAlpha ((juce::uint8) row.inner));
        EXPECT_NEAR (paths[2].bounds.getWidth(), 28.0f + 0.8f, 1.0e-3f);
        EXPECT_EQ (paths[3].colour, row.accent.withAlpha ((juce::uint8) row.art)) << "the delay's wave";
        EXPECT_EQ (paths[4].colour, color::textPrimary.withAlpha ((juce::uint8) row.fine))
            << "an echo";
    }

    // Kinds beyond the five draw the disc and rings only; tiny toggles clamp their areas.
    ZorelEffectGlyphToggleButton unknown (static_cast<EffectGlyphKind> (5));
    unknown.setSize (40, 40);
    EXPECT_EQ (paint (unknown, true, false).ofKind (Kind::path).size(), 3u);
    ZorelEffectGlyphToggleButton tiny (EffectGlyphKind::filter);
    tiny.setSize (10, 10);
    const auto tinyPaths = paint (tiny, false, false).ofKind (Kind::path);
    ASSERT_GE (tinyPaths.size(), 2u);
    // The same inset of 2 on a 10-pixel toggle leaves a disc of 6.
    EXPECT_EQ (tinyPaths[0].bounds, juce::Rectangle<float> (2.0f, 2.0f, 6.0f, 6.0f));

    // Discovery muting greys the fine strokes; the instance hue turns the accent.
    panel.getProperties().set (zorelui::modulationDiscoveryMutedProperty, true);
    // The muting property was set on the panel, so this also shows that the toggle takes it from
    // its parent.
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto mutedPaths = paint (toggle, false, false).ofKind (Kind::path);
    EXPECT_EQ (mutedPaths[4].colour, zorelui::discoveryMuted (&toggle, color::textPrimary).withAlpha (zorelui::alphaByte (0.84f * 0.78f)));
    EXPECT_EQ (mutedPaths[1].colour, zorelui::instanceAccent (&toggle, primary).withAlpha ((juce::uint8) 0x9e));
    // Without this the check above would also pass if instanceAccent returned its input unchanged.
    EXPECT_NE (mutedPaths[1].colour, primary.withAlpha ((juce::uint8) 0x9e));
}

TEST_F (EffectToggle, SnapshotOfTheFiveEmblemsOnAndOff)
{
    struct Plate : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (color::panelBottom); }
    } plate;
    // Cells are 52 apart, a 44-pixel toggle and a gap of 8, with one more gap to close the far
    // edge: 268 by 112.
    plate.setSize (5 * 52 + 8, 2 * 52 + 8);
    std::vector<std::unique_ptr<ZorelEffectGlyphToggleButton>> toggles;
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 5; ++k)
        {
            auto& t = *toggles.emplace_back (std::make_unique<ZorelEffectGlyphToggleButton> (static_cast<EffectGlyphKind> (k)));
            plate.addAndMakeVisible (t);
            t.setBounds (8 + 52 * k, 8 + 52 * row, 44, 44);
            t.setToggleState (row == 0, juce::dontSendNotification);
        }
    const auto shots = snapshotAtScales (plate, "effect-emblems");
    PixelProbe probe (shots.x2, 2.0f);
    // The EQ's middle fader cap at design (71, 76): area 30 wide from 15, scale 30/74.
    const float s = 30.0f / 74.0f;
    // The EQ is column 3, so its centre is at x 8 + 156 + 22 = 186. The cap lies 10 design units
    // below the centre, about 4 pixels at this scale, so y is about 34. The same point in the off
    // row is 52 lower.
    const juce::Point<float> capOn { 8.0f + 52.0f * 3.0f + 22.0f, 8.0f + 22.0f + s * 10.0f };
    const auto on = probe.at (capOn.x, capOn.y), off = probe.at (capOn.x, capOn.y + 52.0f);
    EXPECT_GT (on.getBrightness(), off.getBrightness() + 0.3f);
    EXPECT_GT (on.getSaturation(), 0.3f) << "the accent when on";
}
} // namespace
} // namespace zorel::test
