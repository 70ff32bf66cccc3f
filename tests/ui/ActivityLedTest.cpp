// The LED painter's layers for each state, and the LED button: what it lights,
// where it puts the LED and the caption, and clicks through a real window on a
// boolean parameter of a real processor.

#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/DrawingRecorder.h"
#include "ui/ModulationUiRig.h"
#include "ui/ZorelActivityLed.h"
#include "ui/ZorelActivityLedButton.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
namespace color = zorelui::color;
using Kind = DrawnFill::Kind;

// One filled circle as a radius and a colour. The centre is not kept because discsAround has
// already checked it.
struct Disc
{
    float radius;
    juce::Colour colour;
};

// The discs a drawing filled, each checked to be a circle on `centre`.
std::vector<Disc> discsAround (const RecordedDrawing& drawing, juce::Point<float> centre)
{
    std::vector<Disc> discs;
    for (const auto& f : drawing.ofKind (Kind::path))
    {
        // Equal width and height is what marks a recorded path as a circle. These are
        // expectations, not assertions, so a stray path is reported and still listed, and then
        // upsets the layer count as well.
        EXPECT_NEAR (f.bounds.getWidth(), f.bounds.getHeight(), 1.0e-3f);
        EXPECT_NEAR (f.bounds.getCentreX(), centre.x, 1.0e-3f);
        EXPECT_NEAR (f.bounds.getCentreY(), centre.y, 1.0e-3f);
        discs.push_back ({ f.bounds.getWidth() / 2.0f, f.colour });
    }
    return discs;
}

// Draws one LED in the middle of a 40 by 40 recording and returns its discs in the order the
// recording lists them. The default size gives the unit radii of the table below; `c` is the
// component whose instance colour the accents take.
std::vector<Disc> ledDiscs (const ZorelActivityLedState& state, float size = 4.1f, const juce::Component* c = nullptr)
{
    const juce::Point<float> centre { 20.0f, 20.0f };
    return discsAround (recordDrawing (40, 40, [&] (juce::Graphics& g) { drawZorelActivityLed (c, g, centre, state, size); }),
                        centre);
}

void expectDiscs (const std::vector<Disc>& actual, const std::vector<Disc>& expected)
{
    // Differing counts end this function before the loop indexes `actual`, but the calling test
    // carries on with its next row.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("layer " + std::to_string (i));
        EXPECT_NEAR (actual[i].radius, expected[i].radius, 1.0e-3f);
        EXPECT_EQ (actual[i].colour, expected[i].colour);
    }
}

// The core moves from the highlight accent towards white with the level: 85 % of the way at level
// 1, 42.5 % at 0.5. Its alpha is 240 whatever the level.
juce::Colour litCore (float level)
{
    return color::accentHighlight.interpolatedWith (color::white, 0.85f * level).withAlpha ((juce::uint8) 240);
}

class ActivityLed : public GuiTest
{
};

TEST_F (ActivityLed, EachStateDrawsItsLayersWithTheirRadiiAndAlphas)
{
    const auto primary = color::accentPrimary, muted = color::accentMuted, highlight = color::accentHighlight;
    // juce::Colour::withAlpha takes either a byte from 0 to 255 or a float from 0 to 1, so the
    // cast picks the byte form.
    auto a = [] (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); };
    // At size 4.1 the unit is 1: halo 7, bezel 4.1, bloom 13.05, lens 9, core 4.1, glint 1.886.
    struct Row
    {
        const char* what;
        // The rows give the level, the glow strength, then the muted and current flags. The glow
        // shows in the bezel's alpha: 0.12 * 255 = 30.6 becomes 31, and 0.32 * 255 = 81.6 becomes
        // 82.
        ZorelActivityLedState state;
        // The order matters, since expectDiscs compares by index. Dark states have two discs, or
        // three when current and not muted; lit ones have six.
        std::vector<Disc> discs;
    };
    const Row rows[] = {
        { "dark", { 0.0f, 0.12f, false, false }, { { 7.0f, a (primary, 2) }, { 4.1f, a (highlight, 31) } } },
        { "dark and muted", { 0.0f, 0.32f, true, false }, { { 7.0f, a (muted, 6) }, { 4.1f, a (muted, 82) } } },
        { "dark and current", { 0.0f, 0.12f, false, true },
          { { 7.0f, a (primary, 2) }, { 4.1f, a (highlight, 31) }, { 9.0f, a (primary, 15) } } },
        { "dark, muted and current", { 0.0f, 0.32f, true, true }, { { 7.0f, a (muted, 6) }, { 4.1f, a (muted, 82) } } },
        { "level exactly 0.02 is dark", { 0.02f, 0.12f, false, true },
          { { 7.0f, a (primary, 2) }, { 4.1f, a (highlight, 31) }, { 9.0f, a (primary, 15) } } },
        { "full", { 1.0f, 0.12f, false, true },
          { { 7.0f, a (primary, 2) }, { 4.1f, a (highlight, 31) }, { 13.05f, a (primary, 41) }, { 9.0f, a (primary, 97) },
            { 4.1f, litCore (1.0f) }, { 1.886f, a (color::white, 138) } } },
        { "half, muted: the halo takes the lit accent", { 0.5f, 0.32f, true, false },
          { { 7.0f, a (primary, 6) }, { 4.1f, a (muted, 82) }, { 13.05f, a (primary, 20) }, { 9.0f, a (primary, 71) },
            { 4.1f, litCore (0.5f) }, { 1.886f, a (color::white, 94) } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        expectDiscs (ledDiscs (row.state), row.discs);
    }

    // Just above the boundary the LED lights; levels outside 0..1 are clamped.
    EXPECT_EQ (ledDiscs ({ 0.021f, 0.12f, false, false }).size(), 6u);
    {
        SCOPED_TRACE ("level 7 draws as 1");
        expectDiscs (ledDiscs ({ 7.0f, 0.12f, false, true }), ledDiscs ({ 1.0f, 0.12f, false, true }));
    }
    {
        SCOPED_TRACE ("level -3 draws as 0");
        expectDiscs (ledDiscs ({ -3.0f, 0.12f, false, true }), ledDiscs ({ 0.0f, 0.12f, false, true }));
    }
    // The button's size 2 shrinks every radius in proportion, the bezel to the size itself.
    const auto small = ledDiscs ({ 1.0f, 0.12f, false, true }, 2.0f);
    // The checks below index up to 5, so a missing layer must stop the test here.
    ASSERT_EQ (small.size(), 6u);
    // The halo comes to 7 * 2 / 4.1 = 3.415, and the glint checked last to 1.886 * 2 / 4.1 = 0.92.
    EXPECT_NEAR (small[0].radius, 7.0f * 2.0f / 4.1f, 1.0e-3f);
    EXPECT_NEAR (small[1].radius, 2.0f, 1.0e-3f);
    EXPECT_NEAR (small[5].radius, 0.92f, 1.0e-3f);
}

TEST_F (ActivityLed, AccentsTakeTheInstanceHueButTheGlintStaysWhite)
{
    juce::Component owner;
    owner.getProperties().set (zorelui::instanceColourProperty, 3);
    const auto discs = ledDiscs ({ 1.0f, 0.32f, false, true }, 4.1f, &owner);
    ASSERT_EQ (discs.size(), 6u);
    // Index 3 is the lens and index 5 the glint, in the layer order of the table above; 97 and 138
    // are their alphas at full level.
    EXPECT_EQ (discs[3].colour, zorelui::instanceAccent (&owner, color::accentPrimary).withAlpha ((juce::uint8) 97));
    // Without this, the check above would also pass if the instance colour left the accent as it
    // was.
    EXPECT_NE (discs[3].colour, color::accentPrimary.withAlpha ((juce::uint8) 97));
    EXPECT_EQ (discs[5].colour, color::white.withAlpha ((juce::uint8) 138));
}

class LedButton : public GuiTest
{
protected:
    // What paintButton draws with the given flags (drawn directly, so the layers
    // show rather than the copy of their cached image).
    static RecordedDrawing paint (ZorelActivityLedButton& button, bool highlighted = false, bool down = false)
    {
        // This stays off for the button afterwards, so a button that has been through this helper
        // keeps drawing directly.
        button.setArtCached (false);
        return recordDrawing (button.getWidth(), button.getHeight(),
                              [&] (juce::Graphics& g) { button.paintButton (g, highlighted, down); });
    }
    static std::vector<Disc> led (ZorelActivityLedButton& button, bool highlighted = false, bool down = false)
    {
        // The expected centre comes from the button's own layout at its current size, so the
        // button needs its size first. A test that must pin the position itself compares with
        // fixed numbers, as the layout test does.
        return discsAround (paint (button, highlighted, down), button.layoutFor (button.getWidth(), button.getHeight()).ledCentre);
    }
    static size_t glyphs (const RecordedDrawing& d) { return d.ofKind (Kind::glyph).size(); }
};

TEST_F (LedButton, OnlyAnEnabledOnButtonIsLitAndHoverOrFocusChangesOnlyTheGlow)
{
    // The button sits in a panel so that it can also be disabled through its parent.
    juce::Component panel;
    ZorelActivityLedButton button ("Sync");
    panel.addAndMakeVisible (button);
    panel.setSize (60, 40);
    button.setBounds (0, 0, 40, 30);
    const auto muted = color::accentMuted;

    {
        SCOPED_TRACE ("off");
        const auto discs = led (button);
        ASSERT_EQ (discs.size(), 2u);
        // Off but enabled, the bezel is already in the muted accent; only its alpha is that of the
        // idle glow.
        EXPECT_EQ (discs[1].colour, muted.withAlpha ((juce::uint8) 31));
    }
    button.setToggleState (true, juce::dontSendNotification);
    // All three are painted in the same switched-on state, so any difference comes from the flags
    // alone.
    const auto idle = led (button), hovered = led (button, true), pressed = led (button, false, true);
    ASSERT_EQ (idle.size(), 6u);
    EXPECT_EQ (idle[1].colour, color::accentHighlight.withAlpha ((juce::uint8) 31));
    for (const auto* emphasised : { &hovered, &pressed })
    {
        ASSERT_EQ (emphasised->size(), 6u);
        // Emphasis raises the glow from 0.12 to 0.32: the halo goes from alpha 2 to 6 and the
        // bezel from 31 to 82.
        EXPECT_EQ ((*emphasised)[0].colour, color::accentPrimary.withAlpha ((juce::uint8) 6));
        EXPECT_EQ ((*emphasised)[1].colour, color::accentHighlight.withAlpha ((juce::uint8) 82));
        // Bloom, lens, core and glint follow the level, not the glow, so they must equal the idle
        // ones.
        for (size_t i = 2; i < 6; ++i)
            EXPECT_EQ ((*emphasised)[i].colour, idle[i].colour) << "lit layer " << i;
    }

    // Keyboard focus glows like the pointer does.
    {
        // Keyboard focus needs a component that is showing in a real window. The block closes that
        // window again before the disabled checks.
        DesktopWindow window (panel);
        button.setWantsKeyboardFocus (true);
        button.grabKeyboardFocus();
        // Focus arrives through the window system's events, so the test pumps messages until the
        // button has it. Passing false asks about the button itself, leaving out child components.
        ASSERT_TRUE (pumpUntil ([&] { return button.hasKeyboardFocus (false); }));
        EXPECT_EQ (led (button)[1].colour, color::accentHighlight.withAlpha ((juce::uint8) 82));
        button.giveAwayKeyboardFocus();
    }

    // Disabled itself or through its panel, a switched-on button draws dark and muted.
    for (auto* disabled : { static_cast<juce::Component*> (&button), &panel })
    {
        disabled->setEnabled (false);
        // The hover flag is set on purpose: the glow still rises to 6 and 82 while disabled, but
        // in the muted accent and without the lit layers.
        const auto discs = led (button, true);
        ASSERT_EQ (discs.size(), 2u);
        EXPECT_EQ (discs[0].colour, muted.withAlpha ((juce::uint8) 6));
        EXPECT_EQ (discs[1].colour, muted.withAlpha ((juce::uint8) 82));
        // Enabled again before the next round, so that the panel is tested with the button's own
        // flag on.
        disabled->setEnabled (true);
    }
    // Disabling did not switch the button off: the six lit layers are back without a new toggle.
    EXPECT_EQ (led (button).size(), 6u);
}

TEST_F (LedButton, LayoutsPlaceTheLedAndTheCaption)
{
    struct Row
    {
        const char* what;
        const char* caption;
        int layout;
        float inset;
        int w, h;
        juce::Point<float> led;
        juce::Rectangle<int> captionArea; // empty: no caption
    };
    // Above, the LED lies 6 below the middle (30 / 2 + 6 = 21) and the caption starts 8 above it
    // (15 - 8 = 7), 9 high and 2 narrower than the button. Beside, the LED is at inset + 1 and the
    // caption starts at inset + 7, with width - (inset + 8) left for it: 60 - 12 = 48, and 13 - 12
    // = 1. At width 12 nothing is left, so the area is empty.
    const Row rows[] = {
        { "above", "Sync", 0, 4.0f, 40, 30, { 20.0f, 21.0f }, { 1, 7, 38, 9 } },
        { "above, odd sizes", "Sync", 0, 4.0f, 41, 25, { 20.5f, 18.5f }, { 1, 4, 39, 9 } }, // 4.5 rounds to even
        { "beside", "Band", 1, 4.0f, 60, 16, { 5.0f, 8.0f }, { 11, 1, 48, 14 } },
        { "beside, inset 7", "Uni", 1, 7.0f, 60, 16, { 8.0f, 8.0f }, { 14, 1, 45, 14 } },
        { "empty caption above: centred", "", 0, 4.0f, 40, 30, { 20.0f, 15.0f }, {} },
        { "empty caption beside: centred", "", 1, 4.0f, 40, 30, { 20.0f, 15.0f }, {} },
        { "beside at inset + 8: no room", "Band", 1, 4.0f, 12, 16, { 5.0f, 8.0f }, {} },
        { "beside at inset + 8, inset 7", "Uni", 1, 7.0f, 15, 16, { 8.0f, 8.0f }, {} },
        { "beside one unit wider", "Band", 1, 4.0f, 13, 16, { 5.0f, 8.0f }, { 11, 1, 1, 14 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ZorelActivityLedButton button (row.caption);
        button.setCaptionLayout (row.layout);
        button.setLedInset (row.inset);
        button.setSize (row.w, row.h);
        const auto layout = button.layoutFor (row.w, row.h);
        EXPECT_EQ (layout.ledCentre, row.led);
        EXPECT_EQ (layout.captionArea, row.captionArea);

        const auto drawing = paint (button);
        // The button is off, so there are two discs; discsAround also checks that they were really
        // drawn at the centre the layout promised.
        EXPECT_EQ (discsAround (drawing, row.led).size(), 2u);
        // An area 1 wide, as in the last row, gets no glyph check at all, because a caption cannot
        // be expected to fit in it.
        if (row.captionArea.isEmpty())
            EXPECT_EQ (glyphs (drawing), 0u);
        else if (row.captionArea.getWidth() > 8)
        {
            // One glyph for each letter holds here because none of these captions has a space.
            EXPECT_EQ (glyphs (drawing), (size_t) juce::String (row.caption).length());
            // Only the top left corner of a glyph's bounds has to lie in the area, with half a
            // unit to spare.
            for (const auto& glyph : drawing.ofKind (Kind::glyph))
                EXPECT_TRUE (row.captionArea.toFloat().expanded (0.5f).contains (glyph.bounds.getPosition()));
        }
    }
}

TEST_F (LedButton, TheCaptionIsTheUpperCasedNameInItsRoleAndColour)
{
    juce::Component panel;
    ZorelActivityLedButton button ("Ping pong");
    panel.addAndMakeVisible (button);
    button.setBounds (0, 0, 80, 30);
    EXPECT_EQ (button.getName(), "Ping pong");
    button.setName ("renamed");
    // The caption is fixed by the constructor's text, so renaming the component later leaves the
    // drawn words alone.
    EXPECT_EQ (button.getCaption(), "Ping pong");

    // Paints afresh on each call, so every change below shows in the next result.
    auto glyphFills = [&] { return paint (button).ofKind (Kind::glyph); };
    auto text = glyphFills();
    ASSERT_EQ (text.size(), 8u); // the space draws no glyph
    EXPECT_FLOAT_EQ (text[0].font.getHeight(), 7.0f);
    EXPECT_TRUE (text[0].font.isBold());
    EXPECT_EQ (text[0].colour, color::accentPrimary.withAlpha ((juce::uint8) 184));
    {
        juce::Array<int> upper;
        juce::Array<float> offsets;
        // Compares glyph numbers from the very typeface that was drawn, which proves the upper
        // case without reading text back. The call demands the offsets, but nothing checks them.
        text[0].font.getTypefacePtr()->getGlyphPositions ("PINGPONG", upper, offsets);
        ASSERT_EQ (upper.size(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (text[(size_t) i].glyph, upper[i]) << i;
    }

    // Role 0 keeps the height of 7 and drops the bold weight.
    button.setCaptionRole (0);
    text = glyphFills();
    EXPECT_FLOAT_EQ (text[0].font.getHeight(), 7.0f);
    EXPECT_FALSE (text[0].font.isBold());

    // A colour set on the button replaces the accent and is drawn with its own full alpha, not the
    // 184 used before.
    button.setColour (juce::ToggleButton::textColourId, juce::Colour (0xff7090a0));
    EXPECT_EQ (glyphFills()[0].colour, juce::Colour (0xff7090a0));
    // Set on the panel, not on the button, so the muting has to be found through the parent. The
    // caption then goes 86 % of the way to the grey: red falls from 112 to about 71.
    panel.getProperties().set (zorelui::modulationDiscoveryMutedProperty, true);
    EXPECT_EQ (glyphFills()[0].colour,
               juce::Colour (0xff7090a0).interpolatedWith (juce::Colour (0xff404542), 0.86f).withAlpha ((juce::uint8) 0xff));
}

TEST_F (LedButton, AClickInAWindowTogglesTheAttachedParameterAndItsLed)
{
    ModulationUiRig rig;
    // On a dark plate, as the panels show them.
    struct Plate : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (color::panelBottom); }
    } plate;
    plate.setSize (160, 40);
    ZorelActivityLedButton enable ("Delay"), link ("Link"), band (""), pingPong ("Ping");
    link.setCaptionLayout (1);
    pingPong.setCaptionLayout (1);
    pingPong.setLedInset (7.0f);
    pingPong.setCaptionRole (0);
    int x = 0;
    // The four buttons stand at x = 0, 40, 80 and 120, which the pixel positions at the end rely
    // on.
    for (auto* b : { &enable, &link, &band, &pingPong })
    {
        plate.addAndMakeVisible (b);
        b->setBounds (x, 5, 40, 30);
        x += 40;
    }
    // Declared after the rig and the button, so it is destroyed first and can still detach from
    // both.
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (rig.parameters, "fx_delay_enabled", enable);
    auto& parameter = *rig.parameters.getParameter ("fx_delay_enabled");
    // Set before the probe exists, so that the counts below come from the click alone.
    parameter.setValueNotifyingHost (0.0f);
    GestureProbe gestures (parameter);
    // Two LEDs are lit without a notification and pingPong is left off, to give the picture both
    // kinds.
    link.setToggleState (true, juce::dontSendNotification);
    band.setToggleState (true, juce::dontSendNotification);

    DesktopWindow window (plate);
    PeerMouse mouse (enable);
    mouse.click ({ 20.0f, 15.0f });
    EXPECT_TRUE (enable.getToggleState());
    EXPECT_EQ (parameter.getValue(), 1.0f);
    // One click must give exactly one of each event the probe counts.
    EXPECT_EQ (gestures.counts ("fx_delay_enabled"), (GestureProbe::Counts { 1, 1, 1 }));
    mouse.advance (1000);
    mouse.click ({ 20.0f, 15.0f });
    EXPECT_FALSE (enable.getToggleState());
    EXPECT_EQ (parameter.getValue(), 0.0f);
    mouse.advance (1000);
    // The third click leaves the switch on after on and off, so its LED is lit in the picture.
    mouse.click ({ 20.0f, 15.0f });
    mouse.moveTo ({ 20.0f, 60.0f }); // away, so the picture shows the idle glow

    // The lit LEDs' cores are bright; the dark one shows no core.
    const auto shots = snapshotAtScales (plate, "led-buttons");
    PixelProbe probe (shots.x2, 2.0f);
    // Layout positions are relative to the button, so its place on the plate is added: (20, 21)
    // becomes (20, 26).
    const auto enableLed = enable.layoutFor (40, 30).ledCentre + juce::Point<float> (0.0f, 5.0f);
    // Beside with inset 7 the LED is at (8, 15) in the button, so at (128, 20) on the plate.
    const auto pingLed = pingPong.layoutFor (40, 30).ledCentre + juce::Point<float> (120.0f, 5.0f);
    EXPECT_GT (probe.at (enableLed.x, enableLed.y).getBrightness(), 0.85f);
    EXPECT_GT (probe.at (80.0f + 20.0f, 5.0f + 15.0f).getBrightness(), 0.85f); // the captionless LED, centred
    // Off, the LED has only its translucent halo and bezel over the dark plate, so its centre
    // stays dim.
    EXPECT_LT (probe.at (pingLed.x, pingLed.y).getBrightness(), 0.35f);
}
} // namespace
} // namespace zorel::test
