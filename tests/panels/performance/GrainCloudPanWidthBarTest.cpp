// The output pan and width bar in the running editor: its drags, double-clicks
// and wheel steps as host gestures on "zoruvezi_width" and "zoruvezi_pan", the
// LEDs each value lights, and the lanes' modulation gestures through the
// editor's bindings on targets 70 and 71.

#include "panels/performance/ZoruveziEditorRig.h"
#include "processor/modulation/ModulationModel.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"

namespace zorel::test
{
namespace
{
using Bar = GrainCloudPanWidthBar;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// The members rely on their order: the window puts the editor on the desktop before the mouse is
// made for the bar, and on the way out it goes before the base class releases the editor.
class PanWidthBarTest : public ZoruveziEditorTest
{
protected:
    Bar& bar = editor->getPerformancePanel()->grainCloudPanel.panWidthBar;
    DesktopWindow window { *editor };
    PeerMouse mouse { bar };
    MenuRecorder menus;

    // The lanes' usable width, leaving out a margin of 2 pixels at each side. The drags below are
    // given as fractions of it, so they hold for any bar width.
    float iw() const { return static_cast<float> (bar.getWidth() - 4); }
    float cx() const { return 2.0f + iw() / 2.0f; }
    // The middles of the upper and lower halves of a bar 20 pixels high; the first test asserts
    // that height.
    static constexpr float widthY = 5.0f, panY = 15.0f;
};

TEST_F (PanWidthBarTest, DragsDoubleClicksAndWheelStepsAreHostGestures)
{
    ASSERT_EQ (bar.getHeight(), 20);
    ASSERT_GT (iw(), 100.0f);
    struct Drag
    {
        const char* id;
        float startValue, fromX, byProportion;
        int mods;
        float expected;
    };
    // Width spans both sides of the centre, so the pointer counts double: a tenth of the lane is
    // 0.2 of the 0 to 2 range, and twice that turns 1.0 into 1.4 or 0.6. Pan follows the pointer
    // singly, so the whole lane is 2, and Shift cuts that to a tenth.
    const Drag drags[] = {
        { "zoruvezi_width", 1.0f, 0.75f, 0.1f, leftButton, 1.4f },          // right of centre, outwards
        { "zoruvezi_width", 1.0f, 0.25f, 0.1f, leftButton, 0.6f },          // left of centre, inwards
        { "zoruvezi_width", 1.0f, 0.25f, -0.1f, leftButton, 1.4f },         // left of centre, outwards
        { "zoruvezi_pan", -1.0f, 0.0f, 1.0f, leftButton, 1.0f },            // the whole width: 2
        { "zoruvezi_pan", 0.0f, 0.2f, 1.0f, leftButton | shift, 0.2f },     // fine: 0.2
    };
    for (const auto& d : drags)
    {
        automate (d.id, d.startValue);
        // A new probe for each row starts the counts at zero after the start value has been set.
        GestureProbe gestures (processor);
        const auto y = juce::String (d.id) == "zoruvezi_width" ? widthY : panY;
        const auto from = 2.0f + d.fromX * iw();
        mouse.drag ({ from, y }, { from + d.byProportion * iw(), y }, d.mods, 5);
        mouse.advance (1000);
        EXPECT_NEAR (value (d.id), d.expected, 2.0e-3f) << d.id << " from " << d.fromX;
        EXPECT_EQ (gestures.counts (d.id).begins, 1) << d.id;
        EXPECT_EQ (gestures.counts (d.id).ends, 1) << d.id;
    }

    // Double-clicks: back to 100 % width and centred pan; each gesture opened is closed.
    automate ("zoruvezi_width", 0.3f);
    automate ("zoruvezi_pan", 0.7f);
    GestureProbe gestures (processor);
    mouse.doubleClick ({ cx() + 30.0f, widthY });
    mouse.advance (1000);
    mouse.doubleClick ({ cx() - 50.0f, panY });
    mouse.advance (1000);
    EXPECT_EQ (value ("zoruvezi_width"), 1.0f);
    EXPECT_EQ (value ("zoruvezi_pan"), 0.0f);
    for (const auto* id : { "zoruvezi_width", "zoruvezi_pan" })
    {
        EXPECT_GE (gestures.counts (id).begins, 1) << id;
        // The presses of a double-click may open gestures of their own, so the test asks for
        // balance rather than an exact number.
        EXPECT_EQ (gestures.counts (id).begins, gestures.counts (id).ends) << id;
    }

    // Wheel: 0.15 of the range a step, a tenth with Shift.
    struct Wheel
    {
        const char* id;
        float y;
        int mods;
        float expected;
    };
    for (const auto& w : { Wheel { "zoruvezi_pan", panY, 0, 0.3f }, Wheel { "zoruvezi_pan", panY, shift, 0.03f },
                           Wheel { "zoruvezi_width", widthY, 0, 1.3f }, Wheel { "zoruvezi_width", widthY, shift, 1.03f } })
    {
        // Both values return to their defaults for each row, so no step adds to the last. The
        // range is 2 wide in both lanes, which makes a step 0.3 and a fine step 0.03.
        automate ("zoruvezi_pan", 0.0f);
        automate ("zoruvezi_width", 1.0f);
        GestureProbe wheelGestures (processor);
        mouse.wheel ({ cx(), w.y }, 1.0f, w.mods);
        EXPECT_NEAR (value (w.id), w.expected, 1.0e-3f) << w.id << " " << w.mods;
        EXPECT_EQ (wheelGestures.counts (w.id).begins, 1);
        EXPECT_EQ (wheelGestures.counts (w.id).ends, 1);
    }
}

TEST_F (PanWidthBarTest, ARightPressAndANarrowBarDragNothing)
{
    GestureProbe gestures (processor);
    mouse.drag ({ cx() + 20.0f, panY }, { cx() + 80.0f, panY }, rightButton, 4);
    EXPECT_EQ (menus.items().size() > 0, true) << "the lane's own menu";
    EXPECT_EQ (gestures.counts ("zoruvezi_pan").begins, 0);
    EXPECT_EQ (value ("zoruvezi_pan"), 0.0f);

    // At 4 pixels the margins use up the whole bar and iw() is 0, so a drag has no width to be
    // measured against. The pan must stay at 0 although the pointer travels 197 pixels.
    bar.setSize (4, 20);
    HeadlessMouse headless (bar);
    headless.drag ({ 3.0f, panY }, { 200.0f, panY });
    EXPECT_EQ (value ("zoruvezi_pan"), 0.0f);
}

TEST_F (PanWidthBarTest, CtrlDoubleClickResetsTheLaneRangeAndAltDoubleClickDoesNothing)
{
    auto& model = processor.getModulationModel();
    // Target 70 belongs to the pan lane. The optional is dereferenced unchecked, so the number has
    // to be a valid target.
    const ModulationAssignment a { domain::ModulatorId::macroX, *toModulationTarget (70) };
    model.addWithDefaultRange (a);
    // The lane edits the range of the selected source, so the assignment's own source must be
    // selected.
    editor->selection().select (domain::ModulatorId::macroX);
    const auto before = model.range (a);
    // A range that was already empty would make the reset below prove nothing. The pan of 0.4 does
    // the same for the value, since a stray reset would bring it to 0.
    ASSERT_NE (before.max - before.min, 0.0f);
    automate ("zoruvezi_pan", 0.4f);

    mouse.doubleClick ({ cx(), panY }, leftButton | alt);
    mouse.advance (1000);
    EXPECT_EQ (model.range (a).min, before.min);
    EXPECT_EQ (model.range (a).max, before.max);
    EXPECT_FLOAT_EQ (value ("zoruvezi_pan"), 0.4f);

    mouse.doubleClick ({ cx(), panY }, leftButton | ctrl);
    EXPECT_EQ (model.range (a).min, 0.0f);
    EXPECT_EQ (model.range (a).max, 0.0f);
    EXPECT_FLOAT_EQ (value ("zoruvezi_pan"), 0.4f) << "the value stays";
}

TEST (PanWidthBarLeds, WidthLightsASymmetricSpanAndPanPeaksAtItsMarker)
{
    struct WidthRow
    {
        double proportion;
        int marker, lit;
    };
    // The lit LEDs run from minus the marker to plus the marker, so there are twice the marker
    // plus one: 8 gives 17. The marker stays between 1 and 15, which keeps some light at zero
    // width and leaves the outermost LEDs below the threshold at full width.
    for (const auto& r : { WidthRow { 0.0, 1, 3 }, WidthRow { 0.5, 8, 17 }, WidthRow { 1.0, 15, 31 } })
    {
        const auto n = Bar::widthMarker (r.proportion);
        EXPECT_EQ (n, r.marker) << r.proportion;
        int lit = 0;
        for (int i = -16; i <= 16; ++i)
            lit += Bar::widthLedBrightness (i, n) >= 0.88f ? 1 : 0;
        EXPECT_EQ (lit, r.lit) << r.proportion;
    }

    // With these numbers the centre is at 120 and the LEDs are 7.375 apart. A pan of 0.5 puts panX
    // at 179, exactly where LED 8 sits (120 + 59).
    const float iw = 236.0f, cx = 2.0f + iw / 2.0f, s = iw / 32.0f;
    struct PanRow
    {
        double pan;
        int marker;
    };
    for (const auto& r : { PanRow { -1.0, -16 }, PanRow { 0.0, 0 }, PanRow { 1.0, 16 }, PanRow { 0.5, 8 } })
    {
        EXPECT_EQ (Bar::panMarker (r.pan), r.marker);
        const auto panX = 2.0f + iw * static_cast<float> (r.pan + 1.0) / 2.0f;
        // Lies outside the LED indices, so it cannot be taken for a real marker.
        int brightest = -99;
        float best = -1.0f;
        for (int i = -16; i <= 16; ++i)
            if (const auto b = Bar::panLedBrightness (i, cx + static_cast<float> (i) * s, panX, iw); b > best)
                best = b, brightest = i;
        EXPECT_EQ (brightest, r.marker) << r.pan;
    }
}

TEST_F (PanWidthBarTest, ALiveValueOverridesTheSliderOnTheLeds)
{
    automate ("zoruvezi_pan", 0.0f);
    EXPECT_EQ (bar.shownPan(), 0.0);
    // The live value is a proportion from 0 to 1, while shownPan() answers from -1 to 1; 1.0 is
    // hard right in both.
    bar.panRail.liveValue = 1.0f;
    EXPECT_EQ (bar.shownPan(), 1.0);
    bar.widthRail.liveValue = 0.0f;
    EXPECT_EQ (bar.shownWidthProportion(), 0.0);

    // Painted: the brightest pan LED sits at the right end, the width span is narrow.
    const auto image = renderComponent (bar, 4.0f);
    writeSnapshot (image, "grain-cloud-pan-width-live");
    const PixelProbe probe (image, 4.0f);
    const auto ih = 16.0f;
    // With 16 pixels between the margins, the pan LEDs are sampled at 13 and the width LEDs at 4.
    const auto panLedY = 2.0f + 0.6875f * ih, widthLedY = 2.0f + 0.125f * ih;
    EXPECT_GT (probe.at (2.0f + iw(), panLedY).getBrightness(), probe.at (cx(), panLedY).getBrightness() + 0.2f);
    const auto s = iw() / 32.0f;
    // Width 0 has marker 1, so the LED one step from the centre is lit and the one five steps out
    // is not.
    EXPECT_GT (probe.at (cx() + s, widthLedY).getBrightness(), probe.at (cx() + 5.0f * s, widthLedY).getBrightness() + 0.2f);
}
} // namespace
} // namespace zorel::test
