// Kit buttons' context menu: its one item, what it clicks, and that a popup
// press never presses, toggles or clicks the button itself.

#include <memory>

#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "ui/ContextButton.h"

namespace zorel::test
{
namespace
{
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

struct PlainButton final : ContextButton<juce::Button>
{
    PlainButton() : ContextButton<juce::Button> ({}) {}
    // juce::Button leaves paintButton pure virtual, so this empty body is what lets the button be
    // made at all; the tests look at menus and clicks, not at pixels.
    void paintButton (juce::Graphics&, bool, bool) override {}
};

using ToggleButton = ContextButton<juce::ToggleButton>;

class ContextButtons : public GuiTest
{
protected:
    MenuRecorder menus;
};

TEST_F (ContextButtons, TheMenuItemIsNamedByTextThenNameThenActivate)
{
    struct Case
    {
        const char* text;
        const char* name;
        const char* item;
    };
    for (const auto& c : { Case { "Go", "go-button", "Go" }, Case { "", "go-button", "go-button" },
                           Case { "", "", "Activate" } })
    {
        // A new button for each case starts with no text or name. items() has one entry after the
        // third menu too, so it describes the latest menu, whereas count() adds up over a test.
        PlainButton button;
        button.setButtonText (c.text);
        button.setName (c.name);
        button.setSize (40, 20);
        HeadlessMouse (button).click ({ 5.0f, 5.0f }, rightButton);
        ASSERT_EQ (menus.items().size(), 1u);
        EXPECT_EQ (menus.items()[0].text, c.item);
        EXPECT_EQ (menus.items()[0].id, 1);
        EXPECT_TRUE (menus.items()[0].enabled);
        EXPECT_FALSE (menus.items()[0].ticked);
    }
}

TEST_F (ContextButtons, InADisabledParentTheItemIsDisabled)
{
    juce::Component parent;
    PlainButton button;
    parent.addAndMakeVisible (button);
    button.setSize (40, 20);
    // The button's own flag stays enabled: in JUCE a component counts as disabled when its parent
    // is. The menu still opens, with its item disabled.
    parent.setEnabled (false);
    HeadlessMouse (button).click ({ 5.0f, 5.0f }, rightButton);
    ASSERT_EQ (menus.count(), 1);
    EXPECT_FALSE (menus.items()[0].enabled);
}

TEST_F (ContextButtons, APopupPressNeverTogglesAndTheItemClicksTheButton)
{
    ToggleButton toggle ("Loop");
    toggle.setSize (60, 20);
    int clicks = 0;
    toggle.onClick = [&clicks] { ++clicks; };
    HeadlessMouse mouse (toggle);

    for (const int mods : { rightButton, leftButton | ctrl })
    {
        // The small drag stays inside the 60 by 20 button, so the release would toggle it if the
        // press were taken as a normal one.
        mouse.press ({ 5.0f, 5.0f }, mods);
        mouse.dragTo ({ 8.0f, 6.0f });
        mouse.release();
    }
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (clicks, 0);
    ASSERT_EQ (menus.count(), 2);

    menus.answer (1);
    // The click is waited for, as it need not arrive within answer() itself.
    ASSERT_TRUE (pumpUntil ([&] { return clicks == 1; }));
    EXPECT_TRUE (toggle.getToggleState());
}

TEST_F (ContextButtons, OnPopupClickReplacesTheMenuAndAnswersAfterDeletionDoNothing)
{
    auto button = std::make_unique<PlainButton>();
    button->setSize (40, 20);
    int popups = 0, clicks = 0;
    button->onClick = [&clicks] { ++clicks; };
    HeadlessMouse (*button).click ({ 5.0f, 5.0f }, rightButton);
    ASSERT_EQ (menus.count(), 1);

    button->onPopupClick = [&popups] { ++popups; };
    HeadlessMouse (*button).click ({ 5.0f, 5.0f }, rightButton);
    EXPECT_EQ (popups, 1);
    EXPECT_EQ (menus.count(), 1);

    // The first menu is still unanswered when its button goes. clicks outlives the button, and the
    // pump gives a late click time to show.
    button.reset();
    menus.answer (1);
    pump (50);
    EXPECT_EQ (clicks, 0);
}
} // namespace
} // namespace zorel::test
