// The dialogs' text button and the undo/redo icon button: what each state
// paints, that disabled ones stay quiet under the pointer, and clicks through a
// real window.

#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"
#include "ui/AlphaByte.h"
#include "ui/DrawingRecorder.h"
#include "ui/ZorelActionButton.h"
#include "ui/ZorelHistoryButton.h"
#include "ui/ZorelSetupIcons.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
namespace color = zorelui::color;
using Kind = DrawnFill::Kind;

// Shared by the tests below: paint records what a button draws for flags chosen by the test, and
// focus moves the real keyboard focus. Highlighted and down are passed in, whereas enablement and
// focus are read from the component, so those two must be set up before painting.
class ActionButtons : public GuiTest
{
protected:
    static RecordedDrawing paint (juce::Button& button, bool highlighted, bool down)
    {
        // juce::Button keeps paintButton protected, so the casts reach the public overrides of the
        // two button classes. A button of another type would record an empty drawing.
        return recordDrawing (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
            if (auto* action = dynamic_cast<ZorelActionButton*> (&button))
                action->paintButton (g, highlighted, down);
            else if (auto* history = dynamic_cast<ZorelHistoryButton*> (&button))
                history->paintButton (g, highlighted, down);
        });
    }

    // Grants `c` the keyboard focus inside a shown window.
    bool focus (juce::Component& c)
    {
        // JUCE gives the focus only to components that want it. The change may arrive through the
        // window system, so messages are pumped until it does; callers assert the result.
        c.setWantsKeyboardFocus (true);
        c.grabKeyboardFocus();
        return pumpUntil ([&] { return c.hasKeyboardFocus (false); });
    }
};

TEST_F (ActionButtons, ProportionalAlphasRoundToNearestWithTiesToEven)
{
    // 0.3 x 255 is 76.5, a tie that goes to the even 76 rather than 77. The next two lines reach
    // 0.105 by different routes, and 26.775 rounds to 27 for both.
    EXPECT_EQ (zorelui::alphaByte (0.3f), 76);
    EXPECT_EQ (zorelui::alphaByte (0.3f * 0.35f), 27);
    EXPECT_EQ (zorelui::alphaByte (0.105f), 27);
    // Values outside 0 to 1 are clamped, so they can't wrap round when narrowed to a byte.
    EXPECT_EQ (zorelui::alphaByte (-0.5f), 0);
    EXPECT_EQ (zorelui::alphaByte (1.5f), 255);
}

TEST_F (ActionButtons, EachStatePaintsItsBoxTintOutlineAndText)
{
    juce::Component panel;
    panel.setSize (200, 60);
    // The second button is there to hold the focus in rows where the first must not have it.
    ZorelActionButton button ("Cancel"), other ("OK");
    panel.addAndMakeVisible (button);
    panel.addAndMakeVisible (other);
    button.setBounds (10, 10, 90, 26);
    other.setBounds (110, 10, 90, 26);
    EXPECT_EQ (button.getName(), "Cancel");
    EXPECT_FALSE (button.getClickingTogglesState());
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    DesktopWindow window (panel);
    const auto accent = color::accentPrimary;

    struct Row
    {
        const char* what;
        bool enabled, parentEnabled, focused, highlighted, down;
        int box, tint, outline, text; // tint -1: none; 0.9 x 255 = 229.5 rounds to even
    };
    // A press outranks hovering (tint 26, not 13), and focus alone looks like hovering. The text
    // brightens for hover or focus but not for a press by itself. Disabling, directly or through
    // the panel, drops the tint and scales the idle alphas by 0.35: the outline goes from 46 to
    // 16.
    const Row rows[] = {
        { "idle", true, true, false, false, false, 76, -1, 46, 230 },
        { "hovered", true, true, false, true, false, 76, 13, 107, 255 },
        { "pressed, pointer gone", true, true, false, false, true, 76, 26, 107, 230 },
        { "hovered and pressed", true, true, false, true, true, 76, 26, 107, 255 },
        { "focused, not hovered", true, true, true, false, false, 76, 13, 107, 255 },
        { "disabled, hovered, pressed, focused", false, true, true, true, true, 27, -1, 16, 80 },
        { "in a disabled panel, hovered and focused", true, false, true, true, false, 27, -1, 16, 80 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The focus has to move before anything is disabled, because JUCE won't give it to a
        // disabled child.
        ASSERT_TRUE (focus (row.focused ? button : other));
        button.setEnabled (row.enabled);
        panel.setEnabled (row.parentEnabled);

        const auto drawing = paint (button, row.highlighted, row.down);
        const auto paths = drawing.ofKind (Kind::path);
        // Paths are recorded in painting order: box, tint if there is one, outline. That is why
        // the checks use front for the box, index 1 for the tint and back for the outline.
        ASSERT_EQ (paths.size(), row.tint < 0 ? 2u : 3u);
        EXPECT_EQ (paths.front().colour, color::black.withAlpha ((juce::uint8) row.box));
        // The box is inset by 0.7 on each side: 90 - 1.4 = 88.6 and 26 - 1.4 = 24.6.
        EXPECT_EQ (paths.front().bounds, juce::Rectangle<float> (0.7f, 0.7f, 88.6f, 24.6f));
        if (row.tint >= 0)
        {
            EXPECT_EQ (paths[1].colour, accent.withAlpha ((juce::uint8) row.tint));
        }
        EXPECT_EQ (paths.back().colour, accent.withAlpha ((juce::uint8) row.outline));
        // A 0.6-wide outline around the box.
        EXPECT_NEAR (paths.back().bounds.getX(), 0.4f, 1.0e-3f);
        // Half the outline's width lies outside the box, whose right edge is at 89.3: 89.3 + 0.3 =
        // 89.6.
        EXPECT_NEAR (paths.back().bounds.getRight(), 89.6f, 1.0e-3f);

        const auto text = drawing.ofKind (Kind::glyph);
        // One glyph for each letter of "Cancel".
        ASSERT_EQ (text.size(), 6u);
        EXPECT_EQ (text[0].colour, color::textPrimary.withAlpha ((juce::uint8) row.text));
        EXPECT_FLOAT_EQ (text[0].font.getHeight(), 13.0f);
        EXPECT_FALSE (text[0].font.isBold());
        // Both are enabled again so that the next row can move the focus.
        button.setEnabled (true);
        panel.setEnabled (true);
    }
}

TEST_F (ActionButtons, NarrowButtonsDrawNoTextAndLongLabelsStayInside)
{
    struct Row
    {
        int width;
        const char* label;
        bool text;
    };
    // The text area leaves 5 pixels free on either side, so a width of 10 has none left, while 30
    // leaves 20.
    for (const auto& row : { Row { 10, "OK", false }, Row { 0, "OK", false }, Row { 30, "OK", true } })
    {
        SCOPED_TRACE (row.width);
        ZorelActionButton button (row.label);
        button.setSize (row.width, 24);
        EXPECT_EQ (! paint (button, true, false).ofKind (Kind::glyph).empty(), row.text);
    }

    // A label too long for one line is squeezed into the text area, never past it.
    ZorelActionButton button ("Relocate every missing file");
    button.setSize (90, 24);
    const auto glyphs = paint (button, false, false).ofKind (Kind::glyph);
    // Without this check the loop below would pass on a label that drew nothing.
    ASSERT_FALSE (glyphs.empty());
    for (const auto& glyph : glyphs)
    {
        // At a width of 90 the text area runs from 5 to 85; the small allowance absorbs float
        // rounding.
        EXPECT_GE (glyph.bounds.getX(), 5.0f - 1.0e-3f);
        EXPECT_LT (glyph.bounds.getX(), 85.0f);
    }
}

TEST_F (ActionButtons, AClickInAWindowRunsOnClickUnlessDisabled)
{
    juce::Component panel;
    panel.setSize (200, 40);
    ZorelActionButton ok ("OK");
    panel.addAndMakeVisible (ok);
    ok.setBounds (10, 7, 90, 26);
    int clicks = 0;
    ok.onClick = [&clicks] { ++clicks; };
    DesktopWindow window (panel);
    PeerMouse mouse (ok);

    // Positions are relative to the button, and this is the middle of its 90 x 26 area. The drag
    // further down goes to x = 150, well past its right edge.
    mouse.click ({ 45.0f, 13.0f });
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (ok.getToggleState());
    mouse.press ({ 45.0f, 13.0f });
    mouse.dragTo ({ 150.0f, 13.0f }); // released away from the button: no click
    mouse.release();
    EXPECT_EQ (clicks, 1);
    ok.setEnabled (false);
    mouse.click ({ 45.0f, 13.0f });
    EXPECT_EQ (clicks, 1);
}

TEST_F (ActionButtons, HistoryButtonsAreNamedTakeNoFocusAndRedoMirrorsUndo)
{
    juce::Component panel;
    panel.setSize (120, 60);
    ZorelHistoryButton undo (ZorelHistoryButton::Direction::undo), redo (ZorelHistoryButton::Direction::redo);
    ZorelActionButton focusHolder ("Keep");
    EXPECT_EQ (static_cast<int> (ZorelHistoryButton::Direction::redo), 1);
    EXPECT_EQ (undo.getName(), "Undo");
    EXPECT_EQ (redo.getName(), "Redo");
    for (auto* b : std::initializer_list<juce::Component*> { &undo, &redo, &focusHolder })
        panel.addAndMakeVisible (b);
    undo.setBounds (0, 0, 40, 40);
    redo.setBounds (40, 0, 40, 40);
    focusHolder.setBounds (80, 0, 40, 40);

    DesktopWindow window (panel);
    // Something else must own the focus before the click, or there would be nothing for the undo
    // button to take.
    ASSERT_TRUE (focus (focusHolder));
    int undos = 0;
    undo.onClick = [&undos] { ++undos; };
    PeerMouse (undo).click ({ 20.0f, 20.0f });
    EXPECT_EQ (undos, 1);
    EXPECT_TRUE (focusHolder.hasKeyboardFocus (false)) << "the click left the focus where it was";
    EXPECT_FALSE (undo.getWantsKeyboardFocus());

    // The icon's colours: lit accent when enabled, brighter pressed, dim text when disabled.
    struct Row
    {
        const char* what;
        bool enabled, highlighted, down;
    };
    for (const auto& row : { Row { "idle", true, false, false }, Row { "hovered", true, true, false },
                             Row { "pressed", true, true, true }, Row { "disabled and hovered", false, true, false } })
    {
        SCOPED_TRACE (row.what);
        redo.setEnabled (row.enabled);
        const auto paths = paint (redo, row.highlighted, row.down).ofKind (Kind::path);
        ASSERT_EQ (paths.size(), 1u);
        // The expected colour comes from the shared icon palette, so this checks which state the
        // button passes on. The literal alphas after the loop pin the colours themselves.
        EXPECT_EQ (paths[0].colour, setupIcons::colour (&redo, { row.enabled, row.enabled, row.highlighted, row.down }));
    }
    // The last row of the loop left redo disabled, so this paints the disabled icon; keep that row
    // last.
    EXPECT_EQ (paint (redo, true, false).fills[0].colour, color::textPrimary.withAlpha ((juce::uint8) 76));
    redo.setEnabled (true);
    EXPECT_EQ (paint (redo, false, false).fills[0].colour, color::accentPrimary.withAlpha ((juce::uint8) 217));

    // Pixel for pixel, redo is undo mirrored left to right.
    const auto undoPicture = paint (undo, false, false).image, redoPicture = paint (redo, false, false).image;
    int lit = 0, differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            lit += undoPicture.getPixelAt (x, y).getAlpha() > 0;
            // Column x of undo is compared with column 39 - x of redo, so 0 meets 39. Differences
            // of up to 8 are tolerated as edge smoothing.
            differing += channelDistance (undoPicture.getPixelAt (x, y), redoPicture.getPixelAt (39 - x, y)) > 8;
        }
    // Two blank pictures would mirror each other perfectly, so the icon must first be shown to
    // have drawn something.
    EXPECT_GT (lit, 100);
    EXPECT_EQ (differing, 0);
}

TEST_F (ActionButtons, SnapshotOfTheButtonStates)
{
    struct Plate : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (color::panelBottom); }
    } plate;
    plate.setSize (420, 44);
    ZorelActionButton idle ("Cancel"), hovered ("OK"), disabled ("Save");
    ZorelHistoryButton undo (ZorelHistoryButton::Direction::undo), redo (ZorelHistoryButton::Direction::redo);
    // The text buttons land at x = 8, 108 and 208 and the icons at 308 and 348; the pixel
    // positions probed at the end depend on the first two.
    int x = 8;
    for (auto* b : std::initializer_list<juce::Button*> { &idle, &hovered, &disabled })
    {
        plate.addAndMakeVisible (b);
        b->setBounds (x, 9, 90, 26);
        x += 100;
    }
    for (auto* b : std::initializer_list<juce::Button*> { &undo, &redo })
    {
        plate.addAndMakeVisible (b);
        b->setBounds (x, 6, 32, 32);
        x += 40;
    }
    disabled.setEnabled (false);
    redo.setEnabled (false);
    // Declared after the plate and the buttons, so the window is destroyed before the components
    // it shows.
    DesktopWindow window (plate);
    PeerMouse (hovered).moveTo ({ 45.0f, 13.0f });
    // The hover state follows from a mouse event, so the snapshot waits for it; taken too early,
    // it would show an idle box.
    ASSERT_TRUE (pumpUntil ([&] { return hovered.isOver(); }));

    const auto shots = snapshotAtScales (plate, "action-and-history-buttons");
    // The scale of 2 lets positions be given in the plate's own units although the picture is
    // twice as large.
    PixelProbe probe (shots.x2, 2.0f);
    // Inside the boxes, away from the text: the hovered box carries the accent tint.
    const auto idleFill = probe.at (8.0f + 3.0f, 9.0f + 13.0f), hoveredFill = probe.at (108.0f + 3.0f, 9.0f + 13.0f);
    // Both points lie 3 pixels inside a box at half its height, left of where the text area starts
    // at 5, so the tint is what separates them.
    EXPECT_GT (hoveredFill.getRed(), idleFill.getRed());
}
} // namespace
} // namespace zorel::test
