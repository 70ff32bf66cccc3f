// Menus and tooltips: choice menus number their items by position, rows and
// tooltips take their sizes and places, and a real asynchronous menu opens where
// asked and answers its callback.

#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/Snapshots.h"
#include "ui/MenuHost.h"
#include "ui/StylizedMenu.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
using MenuItems = std::vector<MenuRecorder::Item>;

class Menus : public GuiTest
{
};

TEST_F (Menus, ChoiceMenusNumberItemsByPositionAndTickTheSelection)
{
    struct Case
    {
        const char* name;
        std::vector<int> ids;
        int selectedIndex;
        std::vector<bool> enabled;
    };
    // The combo box's own ids differ from the positions on purpose: ids 10, 20 and 30 have to come
    // out as 1, 2 and 3, with the second ticked. An index of -1 selects nothing.
    const Case cases[] = {
        { "no items", {}, -1, {} },
        { "nothing selected", { 1, 2 }, -1, { true, true } },
        { "sparse ids", { 10, 20, 30 }, 1, { true, true, true } },
        { "a disabled item", { 5, 6 }, 0, { true, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ComboBox box;
        for (size_t i = 0; i < c.ids.size(); ++i)
        {
            box.addItem ("Item " + juce::String (c.ids[i]), c.ids[i]);
            box.setItemEnabled (c.ids[i], c.enabled[i]);
        }
        box.setSelectedItemIndex (c.selectedIndex, juce::dontSendNotification);

        const auto items = MenuRecorder::itemsOf (StylizedMenu::forChoices (box));
        // Has to stop the test on a mismatch, because the loop below uses the same index for the
        // items and for the row's own lists.
        ASSERT_EQ (items.size(), c.ids.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            // Numbering starts at 1 because a pop-up menu answers 0 when it is dismissed. The
            // chosen index is the answer less one.
            EXPECT_EQ (items[i].id, (int) i + 1);
            EXPECT_EQ (items[i].text, "Item " + juce::String (c.ids[i]));
            EXPECT_EQ (items[i].enabled, c.enabled[i]);
            EXPECT_EQ (items[i].ticked, (int) i == c.selectedIndex);
        }
    }
}

TEST_F (Menus, ChoiceMenusFlattenSubMenusAndSkipSeparatorsAndHeadings)
{
    juce::ComboBox box;
    box.addSectionHeading ("Heading");
    box.addItem ("A", 7);
    box.addSeparator();
    juce::PopupMenu sub;
    sub.addItem (9, "B");
    // Added directly to the box's root menu, since addItem alone cannot nest entries.
    box.getRootMenu()->addSubMenu ("More", sub);
    // The selected entry sits inside the sub-menu, so its tick has to survive the flattening.
    box.setSelectedId (9, juce::dontSendNotification);

    const auto items = MenuRecorder::itemsOf (StylizedMenu::forChoices (box));
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "A");
    EXPECT_EQ (items[1].text, "B");
    // B is numbered straight after A: the heading, the separator and the sub-menu's own row use up
    // no numbers.
    EXPECT_EQ (items[1].id, 2);
    EXPECT_TRUE (items[1].ticked);
}

TEST_F (Menus, RowsHaveTheirIdealSizes)
{
    struct Case
    {
        juce::String text;
        bool separator;
        int width, height;
    };
    // Empty text gets the minimum width of 115. The forty accented letters take 80 bytes in UTF-8,
    // yet must be as wide as forty plain ones. A separator is 5 high where a row is 18.
    const Case cases[] = {
        { "", false, 115, 18 },
        { juce::String::repeatedString ("x", 40), false, 238, 18 },
        { juce::String::repeatedString ("\xc3\xa9", 40), false, 238, 18 }, // code points, not bytes
        { "", true, 115, 5 },
    };
    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        // The 99 is the row height offered by the caller. It appears in none of the expected
        // sizes, so it must not influence them.
        StylizedMenu::look().getIdealPopupMenuItemSize (juce::String::fromUTF8 (c.text.toRawUTF8()), c.separator,
                                                       99, w, h);
        EXPECT_EQ (w, c.width) << c.text;
        EXPECT_EQ (h, c.height) << c.text;
    }
}

TEST_F (Menus, TooltipsWrapToTheirParentAndMoveInsideWithoutFlipping)
{
    auto& look = StylizedMenu::look();
    const auto longText = juce::String::repeatedString ("word ", 40);

    // A narrow parent: at most its width, and text wrapped at 100 - 16.
    const juce::Rectangle<int> narrow (0, 0, 100, 1000);
    const auto inNarrow = look.getTooltipBounds (longText, { 0, 0 }, narrow);
    EXPECT_LE (inNarrow.getWidth(), 100);
    EXPECT_GT (inNarrow.getHeight(), 28); // several lines
    EXPECT_LE (inNarrow.getRight(), 100);

    // A wide parent: long text wraps at 260; short text stays on one line, right of and below the pointer.
    const juce::Rectangle<int> wide (0, 0, 1600, 1000);
    const auto wrapped = look.getTooltipBounds (longText, { 100, 100 }, wide);
    // The limit is the wrapping width of 260 plus the same 16 of padding.
    EXPECT_LE (wrapped.getWidth(), 276);
    EXPECT_GT (wrapped.getHeight(), 28);
    const auto shortTip = look.getTooltipBounds ("Tip", { 100, 100 }, wide);
    // The tip starts 12 right of and 18 below the pointer: (100 + 12, 100 + 18).
    EXPECT_EQ (shortTip.getPosition(), juce::Point<int> (112, 118));

    // Near the right and bottom edges: moved left and up, still inside, still not
    // above or left of where it would otherwise start.
    const auto corner = look.getTooltipBounds ("A tooltip near the corner", { 1590, 995 }, wide);
    EXPECT_TRUE (wide.contains (corner));
    // Unmoved, the tip would start at (1602, 1013), outside the parent. It is pushed back just far
    // enough to touch both edges; flipped to the other side of the pointer, it would end short of
    // them.
    EXPECT_EQ (corner.getRight(), wide.getRight());
    EXPECT_EQ (corner.getBottom(), wide.getBottom());
    // The size has to equal that of the same tip in open space, so the edge moves the tip and does
    // not wrap it again.
    EXPECT_EQ (corner.withZeroOrigin(), look.getTooltipBounds ("A tooltip near the corner", { 100, 100 }, wide).withZeroOrigin());
}

TEST_F (Menus, RowsDrawTheirMarksOnlyWhereTheyBelong)
{
    auto& look = StylizedMenu::look();
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        // The graphics context lives only in this block, so drawing has finished before any pixel
        // is read. The rows start at y 0, 18, 36 and 41 and do not overlap, which lets one image
        // serve all the checks.
        juce::Graphics g (image);
        const auto red = juce::Colour (0xffff0000);
        // Highlighted, ticked, with a sub-menu.
        look.drawPopupMenuItem (g, { 0, 0, 200, 18 }, false, true, true, true, true, "Row", {}, nullptr, nullptr);
        // Highlighted but disabled: no highlight.
        look.drawPopupMenuItem (g, { 0, 18, 200, 18 }, false, false, true, false, false, "Off", {}, nullptr, nullptr);
        // A separator 12 wide: nothing.
        look.drawPopupMenuItem (g, { 0, 36, 12, 5 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        // Its own colour: red, but never more opaque than a row's text.
        look.drawPopupMenuItem (g, { 0, 41, 200, 18 }, false, true, false, false, false, "WWWW", {}, nullptr, &red);
    }
    const auto alphaAt = [&image] (int x, int y) { return (int) image.getPixelAt (x, y).getAlpha(); };
    using namespace zorelui;

    // At (150, 4) there is neither text, tick nor chevron, so the highlight shows alone, at 46 of
    // 255 or about 18 % opacity.
    EXPECT_NEAR (alphaAt (150, 4), 46, 2) << "highlight fill";
    // The alpha is raised to full on the sample so that only the colour is compared. The tolerance
    // of 3 allows for the rounding that a faint fill suffers in storage.
    EXPECT_LE (channelDistance (image.getPixelAt (150, 4).withAlpha ((juce::uint8) 255), color::accentPrimary), 3);
    EXPECT_GT (alphaAt (12, 9), 200) << "tick dot";
    EXPECT_GT (alphaAt (189, 9), 100) << "chevron tip";
    EXPECT_EQ (alphaAt (150, 22), 0) << "no highlight on a disabled row";
    for (int x = 0; x < 12; ++x)
        for (int y = 36; y < 41; ++y)
            ASSERT_EQ (alphaAt (x, y), 0) << x << "," << y;

    int opaque = 0;
    for (int x = 20; x < 60; ++x)
        for (int y = 41; y < 59; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            // The red passed in is fully opaque, so an alpha above 236 would mean that the
            // caller's colour had replaced the row's text opacity.
            EXPECT_LE ((int) c.getAlpha(), 236);
            // Only nearly solid pixels are checked for their colour; at the edges of the letters
            // it is rounded too coarsely.
            if (c.getAlpha() > 200)
            {
                ++opaque;
                EXPECT_GT (c.getRed(), 240);
                EXPECT_LT (c.getGreen(), 16);
            }
        }
    // Without any such pixel the colour checks in the loop would never have run.
    EXPECT_GT (opaque, 0) << "the text was drawn";
}

// The framework's own menu window: the only desktop component that is not ours.
juce::Component* openMenuWindow (const juce::Component& except)
{
    auto& desktop = juce::Desktop::getInstance();
    // Hidden windows are passed over, and the result is null until a menu shows. The caller can
    // therefore poll this while the menu is still opening.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &except && c->isShowing())
            return c;
    return nullptr;
}

// Chooses by keyboard: nothing is highlighted when the menu opens, so Down moves to the first item
// and Return picks it. The keys go straight to the window and need no keyboard focus.
void chooseFirstItem (juce::Component& menuWindow)
{
    menuWindow.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

TEST_F (Menus, AnAsynchronousMenuOpensAtItsPointAndAnswersItsCallback)
{
    ASSERT_TRUE (hasDisplay());
    juce::Component owner;
    owner.setSize (200, 100);
    DesktopWindow window (owner, { 100, 100 });

    StylizedMenu menu;
    menu.addItem (7, "Seven");
    menu.addItem (8, "Eight");
    // -1 stands for no answer yet. 0 would not do, as a dismissed menu answers with it.
    int answered = -1;
    const juce::Point<int> point (300, 160);
    showMenu (menu, StylizedMenu::atPointer (&owner, point), [&answered] (int r) { answered = r; });

    // The menu opens asynchronously, so messages have to be pumped before its window can be found.
    ASSERT_TRUE (pumpUntil ([&] { return openMenuWindow (owner) != nullptr; }));
    auto* shown = openMenuWindow (owner);
    const auto at = shown->getScreenBounds();
    // The window's border may shift it slightly from the requested point, hence the 4 pixels of
    // tolerance.
    EXPECT_LE (std::abs (at.getX() - point.x), 4);
    EXPECT_LE (std::abs (at.getY() - point.y), 4);
    EXPECT_EQ (&shown->getLookAndFeel(), &StylizedMenu::look());

    chooseFirstItem (*shown);
    ASSERT_TRUE (pumpUntil ([&] { return answered != -1; }));
    // The callback receives the item's own id, 7, and not its position. Only the menus built from
    // choices are numbered by position.
    EXPECT_EQ (answered, 7);
}

} // namespace
} // namespace zorel::test
