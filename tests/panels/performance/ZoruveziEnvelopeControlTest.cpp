// The envelope plate in the running editor: what each point of it edits, the
// fade and shape gestures as host gestures, the wheel, the reset menu, and a
// picture at the panel's real size with the handles where the values put them.

#include "panels/performance/ZoruveziEditorRig.h"
#include "support/ui/ArtComparison.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"

namespace zorel::test
{
namespace
{
using Envelope = ZoruveziEnvelopeControl;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

class EnvelopeTest : public ZoruveziEditorTest
{
protected:
    Envelope::Geometry geo() const { return envelope.geometry(); }

    // The x at which a plain click sets a fade to v.
    float xFor (bool fadeIn, float v) const { return geo().handleX (fadeIn, v); }

    void wheel (juce::Point<float> at, float dx, float dy, bool reversed = false, int mods = 0)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = dx;
        details.deltaY = dy;
        details.isReversed = reversed;
        // The framework's slider ignores a wheel event with the time of the one before.
        const juce::Time now (wheelTime += 10);
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (mods),
                                  1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &envelope, &envelope, now, at, now, 1, false);
        envelope.mouseWheelMove (e, details);
    }

    Envelope& envelope = panel.envelope;
    MenuRecorder menus;
    juce::int64 wheelTime = juce::Time::currentTimeMillis();
};

TEST_F (EnvelopeTest, EachPointOfThePlateEditsOneThing)
{
    ASSERT_EQ (envelope.getWidth(), 98);
    ASSERT_EQ (envelope.getHeight(), 32);
    const auto g = geo();
    EXPECT_NEAR (g.pw, 77.36f, 1.0e-4f);
    EXPECT_NEAR (g.px, 10.32f, 1.0e-4f);
    EXPECT_NEAR (g.c, 49.0f, 1.0e-4f);
    EXPECT_NEAR (g.f0, 3.6f, 1.0e-4f);
    EXPECT_NEAR (g.s, 21.08f, 1.0e-4f);
    ASSERT_EQ (g.ch, 18.0f);

    // A fade-in whose handle bar ends at y = 11, above the lower part of its side.
    automate ("zoruvezi_fade_in", (10.0f - g.f0) / g.s);
    const float hx = xFor (true, (float) envelope.fadeInSlider.getValue());

    struct Row
    {
        const char* what;
        float x, y;
        int target;
    };
    const Row rows[] = {
        { "left of the plate", g.px - 0.1f, 5.0f, Envelope::none },
        { "right of the plate", g.px + g.pw, 5.0f, Envelope::none },
        { "on the left edge", g.px, 3.0f, Envelope::fadeInTarget },
        { "2 above the top", 20.0f, -1.0f, Envelope::fadeInTarget },
        { "3 above the top", 20.0f, -2.0f, Envelope::fadeInTarget },
        { "more than 3 above", 20.0f, -2.5f, Envelope::none },
        { "ch + 3 below", 45.0f, g.ch + 3.0f, Envelope::fadeInTarget },
        { "ch + 4 below", 45.0f, g.ch + 4.0f, Envelope::none },
        { "centre column, left end", g.c - 13.0f, 10.0f, Envelope::shapeTarget },
        { "just left of it", g.c - 13.1f, 10.0f, Envelope::fadeInTarget },
        { "centre column, right end", g.c + 12.9f, 10.0f, Envelope::shapeTarget },
        { "just right of it", g.c + 13.0f, 10.0f, Envelope::fadeOutTarget },
        { "centre column above its top", g.c, 0.5f, Envelope::fadeOutTarget },
        { "centre column at its bottom", g.c - 1.0f, g.ch + 1.0f, Envelope::fadeInTarget },
        { "slope, within the tolerance", g.px + 5.0f, 10.0f, Envelope::fadeInTarget },
        { "below the slope, away from the handle", g.px + 3.0f, 12.0f, Envelope::none },
        { "below the slope, in the grown handle bar", hx - 4.5f, 14.5f, Envelope::fadeInTarget },
        { "below the grown handle bar", hx - 4.5f, 15.5f, Envelope::none },
        { "right side's slope", g.px + g.pw - 2.0f, 7.0f, Envelope::fadeOutTarget },
    };
    for (const auto& r : rows)
        EXPECT_EQ (envelope.findInteractionTarget ({ r.x, r.y }), r.target) << r.what;

    // Too narrow for a fade span: dragging changes nothing and the handle stays at F0.
    Envelope narrow;
    narrow.setSize (30, 32);
    const auto n = narrow.geometry();
    ASSERT_LE (n.s, 0.0f);
    HeadlessMouse mouse (narrow);
    mouse.drag ({ n.px + 1.0f, 2.0f }, { n.px + 20.0f, 2.0f });
    EXPECT_EQ (narrow.fadeInSlider.getValue(), 0.0);
    narrow.fadeInSlider.setValue (1.0);
    EXPECT_FLOAT_EQ (narrow.fadeHandleBounds (true).getCentreX(), n.px + n.f0);
}

TEST_F (EnvelopeTest, FadeClicksAndDragsAreOneGestureEachAndFineDragsStartAtTheHandle)
{
    GestureProbe gestures (processor);
    HeadlessMouse mouse (envelope);

    mouse.click ({ xFor (true, 0.5f), 3.0f });
    EXPECT_NEAR (value ("zoruvezi_fade_in"), 0.5f, 1.0e-3f) << "a plain click sets the fade under the pointer";
    EXPECT_EQ (gestures.counts ("zoruvezi_fade_in").begins, 1);
    EXPECT_EQ (gestures.counts ("zoruvezi_fade_in").ends, 1);
    mouse.advance (1000);

    // Shift: the press changes nothing, the drag moves a tenth as far from the handle.
    automate ("zoruvezi_fade_out", 0.2f);
    const auto s = geo().s;
    mouse.press ({ xFor (false, 0.9f), 3.0f }, leftButton | shift);
    EXPECT_NEAR (value ("zoruvezi_fade_out"), 0.2f, 1.0e-3f);
    for (int i = 1; i <= 5; ++i)
        mouse.dragTo ({ xFor (false, 0.9f) - 4.0f * (float) i, 3.0f });
    EXPECT_NEAR (value ("zoruvezi_fade_out"), 0.2f + 2.0f / s, 2.0e-3f);
    mouse.release();
    EXPECT_EQ (gestures.counts ("zoruvezi_fade_out").begins, 1);
    EXPECT_EQ (gestures.counts ("zoruvezi_fade_out").ends, 1);
    mouse.advance (1000);

    // A plain drag across the whole span and beyond: clamped, still one gesture.
    mouse.drag ({ xFor (true, 0.0f), 2.0f }, { xFor (true, 0.0f) + s + 30.0f, 2.0f }, leftButton, 12);
    EXPECT_EQ (value ("zoruvezi_fade_in"), 1.0f);
    EXPECT_EQ (gestures.counts ("zoruvezi_fade_in").begins, 2);
    EXPECT_EQ (gestures.counts ("zoruvezi_fade_in").ends, 2);
    mouse.advance (1000);

    // A press on nothing opens no gesture.
    mouse.drag ({ 2.0f, 3.0f }, { 40.0f, 3.0f });
    EXPECT_EQ (gestures.counts ("zoruvezi_fade_in").begins, 2);
    mouse.advance (1000);

    // Closing the editor in the middle of a fade drag ends its gesture.
    mouse.press ({ xFor (true, 0.3f), 3.0f });
    mouse.dragTo ({ xFor (true, 0.4f), 3.0f });
    EXPECT_EQ (gestures.counts ("zoruvezi_fade_in").begins, 3);
    editor.reset();
    EXPECT_EQ (gestures.counts ("zoruvezi_fade_in").ends, 3);
}

TEST_F (EnvelopeTest, ShapeDragsAndTheWheelStepThroughTheShapesAndStopAtTheEnds)
{
    HeadlessMouse mouse (envelope);
    const juce::Point<float> centre (geo().c, 10.0f);
    struct Drag
    {
        const char* what;
        float up;
        int mods;
        int start, expected;
    };
    const Drag drags[] = {
        { "12 px up", 12.0f, 0, 0, 1 },
        { "17 px up", 17.0f, 0, 0, 1 },
        { "18 px up: a half step rounds away from zero", 18.0f, 0, 0, 2 },
        { "far up stops at Rising Saw", 200.0f, 0, 2, 5 },
        { "far down stops at OFF", -200.0f, 0, 3, 0 },
        { "12 px down", -12.0f, 0, 3, 2 },
        { "fine: 120 px per shape", 120.0f, shift, 1, 2 },
        { "fine: 50 px is not a shape", 50.0f, shift, 1, 1 },
    };
    for (const auto& d : drags)
    {
        automate ("zoruvezi_shape", (float) d.start);
        mouse.drag (centre, centre - juce::Point<float> (0.0f, d.up), leftButton | d.mods, 10);
        mouse.advance (1000);
        EXPECT_EQ (choice ("zoruvezi_shape"), d.expected) << d.what;
        EXPECT_EQ (envelope.shapeCombo.getSelectedItemIndex(), d.expected) << d.what;
    }
    EXPECT_EQ (envelope.shapeCombo.getItemText (0), "OFF");
    EXPECT_EQ (envelope.shapeCombo.getItemText (5), "Rising Saw");

    automate ("zoruvezi_shape", 0.0f);
    wheel (centre, 0.0f, 0.5f);
    wheel (centre, 0.0f, 0.01f);
    EXPECT_EQ (choice ("zoruvezi_shape"), 2) << "one shape per event, whatever its size";
    wheel (centre, 0.0f, 0.5f, true);
    EXPECT_EQ (choice ("zoruvezi_shape"), 1) << "a reversed wheel steps back";
    wheel (centre, 0.3f, 0.1f);
    EXPECT_EQ (choice ("zoruvezi_shape"), 0) << "a sideways wheel: right is back";
    wheel (centre, 0.0f, -0.5f);
    EXPECT_EQ (choice ("zoruvezi_shape"), 0);
    for (int i = 0; i < 8; ++i)
        wheel (centre, 0.0f, 0.5f);
    EXPECT_EQ (choice ("zoruvezi_shape"), 5);
    wheel (centre, 0.0f, -0.5f, false, ctrl);
    wheel (centre, 0.0f, -0.5f, false, juce::ModifierKeys::leftButtonModifier);
    wheel (centre, 0.0f, 0.0f);
    wheel ({ 2.0f, 3.0f }, 0.0f, -0.5f);
    EXPECT_EQ (choice ("zoruvezi_shape"), 5) << "Ctrl, a held button, no delta or no target: nothing";

    // Over a fade the slider's own wheel step, a tenth of it with Shift.
    const juce::Point<float> fade (xFor (true, 0.0f) + 2.0f, 3.0f);
    wheel (fade, 0.0f, 0.5f);
    const float plain = value ("zoruvezi_fade_in");
    EXPECT_GT (plain, 0.0f);
    automate ("zoruvezi_fade_in", 0.0f);
    wheel (fade, 0.0f, 0.5f, false, shift);
    EXPECT_NEAR (value ("zoruvezi_fade_in"), plain * 0.1f, 2.0e-4f);
}

TEST_F (EnvelopeTest, ResetEnvelopeWritesBothFadesAndOffAndADismissedMenuChangesNothing)
{
    automate ("zoruvezi_fade_in", 0.4f);
    automate ("zoruvezi_fade_out", 0.7f);
    automate ("zoruvezi_shape", 3.0f);
    GestureProbe gestures (processor);
    HeadlessMouse mouse (envelope);

    mouse.click ({ 40.0f, 5.0f }, rightButton);
    ASSERT_EQ (menus.items().size(), 1u);
    EXPECT_EQ (menus.items()[0].text, "Reset envelope");
    menus.answer (0);
    EXPECT_NEAR (value ("zoruvezi_fade_in"), 0.4f, 1.0e-4f);
    EXPECT_NEAR (value ("zoruvezi_fade_out"), 0.7f, 1.0e-4f);
    EXPECT_EQ (choice ("zoruvezi_shape"), 3);

    mouse.advance (1000);
    mouse.click ({ 40.0f, 5.0f }, leftButton | ctrl);
    EXPECT_EQ (menus.count(), 2) << "Ctrl opens it too";
    menus.answer (1);
    EXPECT_EQ (value ("zoruvezi_fade_in"), 0.0f);
    EXPECT_EQ (value ("zoruvezi_fade_out"), 0.0f);
    EXPECT_EQ (choice ("zoruvezi_shape"), 0);
    for (const auto* id : { "zoruvezi_fade_in", "zoruvezi_fade_out" })
        EXPECT_EQ (gestures.counts (id), (GestureProbe::Counts { 1, 1, 1 })) << id;

    // A menu answered after the control is gone acts on nothing.
    mouse.click ({ 40.0f, 5.0f }, rightButton);
    editor.reset();
    menus.answer (1);
}

// The first shape leaves every grain its own layer's window, so the plate names
// it as the parameter does and previews nothing; the other shapes keep their curve.
TEST_F (EnvelopeTest, AtStartUpThePlateReadsOffAndDrawsNoWindow)
{
    constexpr float scale = 4.0f;
    ASSERT_EQ (choice ("zoruvezi_shape"), 0);
    EXPECT_EQ (envelope.shapeCombo.getText(), "OFF");
    EXPECT_TRUE (envelope.getTooltip().endsWith ("A layer's own longer fade still applies."));

    // The brightest pixel of the preview's place in the centre box, against the box's own fill.
    const auto preview = juce::Rectangle<float> (22.0f, 7.0f).withCentre (geo().centreBox().getCentre());
    auto brightest = [&] {
        const auto picture = renderComponent (envelope, scale);
        const PixelProbe probe (picture, scale);
        float most = 0.0f;
        for (float y = preview.getY() - 1.0f; y <= preview.getBottom() + 1.0f; y += 0.25f)
            for (float x = preview.getX() - 1.0f; x <= preview.getRight() + 1.0f; x += 0.25f)
                most = std::max (most, probe.at (x, y).getPerceivedBrightness());
        return std::pair { most, picture };
    };
    const auto [off, offPicture] = brightest();
    writeSnapshot (offPicture, "zoruvezi-envelope-off");
    const auto boxFill = PixelProbe (offPicture, scale).at (geo().centreBox().getX() + 2.0f, preview.getCentreY());
    EXPECT_LT (off, boxFill.getPerceivedBrightness() + 0.05f) << "no square pulse or any other curve";

    for (int shape = 1; shape < 6; ++shape)
    {
        automate ("zoruvezi_shape", (float) shape);
        EXPECT_GT (brightest().first, off + 0.3f) << envelope.shapeCombo.getText();
    }
}

TEST_F (EnvelopeTest, APictureAtThePanelsSizeShowsTheHandlesWhereTheValuesPutThem)
{
    constexpr float scale = 4.0f;
    for (const float v : { 0.0f, 0.5f, 1.0f })
    {
        automate ("zoruvezi_fade_in", v);
        automate ("zoruvezi_fade_out", v);
        const auto picture = renderComponent (envelope, scale);
        writeSnapshot (picture, "zoruvezi-envelope-" + juce::String (v, 1));
        const PixelProbe probe (picture, scale);
        const auto g = geo();
        const float barBottom = 1.0f + std::min (g.handleOffset (v), g.ch);
        for (const bool fadeIn : { true, false })
        {
            const float hx = g.handleX (fadeIn, v);
            const float y = (1.0f + barBottom) / 2.0f;
            const auto handle = probe.at (hx, y);
            EXPECT_GT (handle.getAlpha(), 0xc0) << v << (fadeIn ? " in" : " out");
            EXPECT_GT (handle.getRed(), 0xd0) << v << (fadeIn ? " in" : " out");
            // Outward of the handle lies the dim fade region (or nothing, below the slope).
            const auto beside = probe.at (hx + (fadeIn ? -2.0f : 2.0f), y);
            EXPECT_LT (beside.getAlpha(), 0x80) << v << (fadeIn ? " in" : " out");
        }
    }

    // Metal frames: the bevel comes from the cache, drawn once for repeated paints.
    EXPECT_EQ (envelope.frameCache.renderCount(), 0);
    zorelui::visualEffects.metalFrames = true;
    const auto framed = renderComponent (envelope, scale);
    renderComponent (envelope, scale);
    writeSnapshot (framed, "zoruvezi-envelope-metal");
    EXPECT_EQ (envelope.frameCache.renderCount(), 1);
    const auto g = geo();
    // Along the plate's top edge the frame shows through.
    const PixelProbe plain (renderComponent (envelope, scale), scale);
    zorelui::visualEffects.metalFrames = false;
    const PixelProbe bare (renderComponent (envelope, scale), scale);
    const juce::Point<float> rim (g.c, 1.7f);
    EXPECT_GT (channelDistance (plain.at (rim.x, rim.y), bare.at (rim.x, rim.y)), 8);
}
// The frame, plate, centre box and caption come from an image composed on the
// device's pixel grid; painted from it the envelope looks as it does drawn
// directly. The copy is pixel for pixel, so only the rounding of the
// compositing may differ: 2 levels per channel.
TEST_F (EnvelopeTest, TheCachedPlateLooksAsTheDirectDrawing)
{
    constexpr int tolerance = 2;
    struct Shape
    {
        float fadeIn, fadeOut, shape;
        bool metal;
    };
    for (const auto& s : { Shape { 0.0f, 0.0f, 0.0f, false }, Shape { 0.3f, 0.8f, 1.0f, false },
                           Shape { 1.0f, 0.5f, 3.0f, true }, Shape { 0.6f, 1.0f, 5.0f, true } })
    {
        automate ("zoruvezi_fade_in", s.fadeIn);
        automate ("zoruvezi_fade_out", s.fadeOut);
        automate ("zoruvezi_shape", s.shape);
        zorelui::visualEffects.metalFrames = s.metal;
        for (const float scale : { 1.0f, 1.5f })
        {
            SCOPED_TRACE (juce::String (s.fadeIn) + "/" + juce::String (s.fadeOut) + " shape " + juce::String (s.shape)
                          + (s.metal ? " metal" : "") + " at " + juce::String (scale));
            const auto d = compareCachedWithDirect (envelope, { &envelope.plate }, scale,
                                                    "zoruvezi-envelope-plate-" + juce::String (scale));
            EXPECT_LE (d.worst, tolerance) << d.differing << " pixels differ, the most at " << d.worstAt.toString();
        }
    }
    zorelui::visualEffects.metalFrames = false;
}

TEST_F (EnvelopeTest, ThePlateIsComposedAgainOnlyWhenWhatItShowsChanged)
{
    auto& plate = envelope.plate;
    renderComponent (envelope, 1.5f);
    const int first = plate.compositionCount();
    ASSERT_GE (first, 1);

    automate ("zoruvezi_fade_in", 0.7f);
    automate ("zoruvezi_fade_out", 0.2f);
    automate ("zoruvezi_shape", 4.0f);
    renderComponent (envelope, 1.5f);
    EXPECT_EQ (plate.compositionCount(), first) << "fades and shape are drawn over the plate";

    renderComponent (envelope, 1.0f);
    EXPECT_EQ (plate.compositionCount(), first + 1) << "another pixel scale";
    envelope.getProperties().set (zorelui::instanceColourProperty, 5);
    renderComponent (envelope, 1.0f);
    EXPECT_EQ (plate.compositionCount(), first + 2) << "another instance colour";
    zorelui::visualEffects.metalFrames = true;
    renderComponent (envelope, 1.0f);
    zorelui::visualEffects.metalFrames = false;
    EXPECT_EQ (plate.compositionCount(), first + 3) << "the metal frame";
    envelope.setSize (envelope.getWidth() + 10, envelope.getHeight());
    renderComponent (envelope, 1.0f);
    EXPECT_EQ (plate.compositionCount(), first + 4) << "another size";
    envelope.getProperties().remove (zorelui::instanceColourProperty);
}
} // namespace
} // namespace zorel::test
