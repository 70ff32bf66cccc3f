// The library item selector: its zones, what presses, drags and the wheel send
// to the owner, its painting, and the library menu it builds from a real
// temporary library (folder tree, fixed entries, ticks, results, anchoring).

#include <algorithm>

#include "ui/LibraryItemSelector.h"
#include "ui/OpenGestures.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
// A plain int, so that it can be combined with the button flags by a bitwise or.
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

using Item = MenuRecorder::Item;

// Flattens one menu level to its texts, with "---" for a separator, so that order and grouping can
// be compared in one go. Submenus are not entered.
juce::StringArray texts (const std::vector<Item>& items)
{
    juce::StringArray list;
    for (const auto& item : items)
        list.add (item.separator ? "---" : item.text);
    return list;
}

// Puts a selector inside a parent and records whatever it sends to its owner. Menus are captured
// by a MenuRecorder, so a test can read their entries and answer them without anything on screen.
class LibrarySelector : public GuiTest
{
protected:
    // The selector sits at an offset in its parent, so mixing up local and parent coordinates
    // would show. The parent is also what the tests disable or search for open gestures.
    LibrarySelector()
    {
        parent.setBounds (0, 0, 400, 100);
        parent.addAndMakeVisible (selector);
        selector.setBounds (30, 40, 200, 24);
        selector.onStep = steps.hook();
        selector.onMenuRequest = menuRequests.hook();
        selector.onSaveClicked = saves.hook();
    }

    // Writes empty files below the sandbox's library and lists them as the editor would.
    std::vector<LibraryItem> library (const juce::StringArray& paths, LibraryContent kind)
    {
        const auto root = ContentLibrary::defaultRoot();
        for (const auto& path : paths)
        {
            const auto file = root.getChildFile (path);
            EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            EXPECT_TRUE (file.replaceWithText ("x"));
        }
        // Listing through ContentLibrary gives the items the names and order that real use gives
        // them, instead of ones made up by the test.
        ContentLibrary content;
        content.refresh (kind);
        return content.items;
    }

    // Opens the library menu with recording functions. A flag set to false passes an empty
    // function, which is how the selector learns that the owner does not offer that entry.
    void show (std::vector<LibraryItem> items, const juce::File& current = {}, bool withSave = true,
               bool withImport = true, bool withInit = true, LibraryContent kind = LibraryContent::presets)
    {
        selector.showLibraryMenu (
            std::move (items), current, picks.hook(), withSave ? std::function<void()> (fixed.hook()) : nullptr,
            withImport ? std::function<void()> ([this] { imports++; }) : nullptr,
            withInit ? std::function<void()> ([this] { inits++; }) : nullptr, kind);
    }

    // The top level after the fixed entries.
    std::vector<Item> tree() const
    {
        const auto& all = menus.items();
        // Searching backwards finds the last separator, and base() of that reverse iterator is the
        // element right after it. With no separator it equals begin(), so the whole menu is
        // returned.
        const auto lastSeparator = std::find_if (all.rbegin(), all.rend(), [] (const Item& i) { return i.separator; });
        return { lastSeparator.base(), all.end() };
    }

    // The step directions sent so far, in order: 1 for forward and -1 for back.
    std::vector<int> sentSteps() const
    {
        std::vector<int> list;
        for (const auto& call : steps.calls)
            list.push_back (std::get<0> (call));
        return list;
    }

    juce::Component parent;
    LibraryItemSelector selector { "Preset selector" };
    MenuRecorder menus;
    CallRecorder<int> steps;
    CallRecorder<> menuRequests, saves, fixed;
    CallRecorder<juce::File> picks;
    int imports = 0, inits = 0;
    // Drives the selector directly, so all points given to it are in the selector's own
    // coordinates.
    HeadlessMouse mouse { selector };
};

TEST_F (LibrarySelector, ZonesFollowTheBoxWidthTheIconAndTheCompactSize)
{
    using R = juce::Rectangle<int>;
    // Each row gives a size, the two options and the areas expected from them. Arrows are 16 wide,
    // or 11 when compact, and lie 2 inside the box. With the icon at 200 x 24 the box is 200 - 24
    // - 7 = 169 wide; compact at 120 x 30 the icon stops at 18, so the box is 120 - 18 - 3 = 99.
    // In boxes that are too narrow, areas shrink to zero width and do not turn negative.
    struct Row
    {
        int w, h;
        bool icon, compact;
        R box, left, text, right, save;
    } rows[] = {
        { 200, 24, false, false, { 0, 0, 200, 24 }, { 2, 0, 16, 24 }, { 18, 0, 164, 24 }, { 182, 0, 16, 24 }, {} },
        { 200, 24, true, false, { 0, 0, 169, 24 }, { 2, 0, 16, 24 }, { 18, 0, 133, 24 }, { 151, 0, 16, 24 }, { 176, 0, 24, 24 } },
        { 120, 16, true, true, { 0, 0, 101, 16 }, { 2, 0, 11, 16 }, { 13, 0, 75, 16 }, { 88, 0, 11, 16 }, { 104, 0, 16, 16 } },
        { 120, 30, true, true, { 0, 0, 99, 30 }, { 2, 0, 11, 30 }, { 13, 0, 73, 30 }, { 86, 0, 11, 30 }, { 102, 6, 18, 18 } },
        { 10, 24, false, false, { 0, 0, 10, 24 }, { 2, 0, 6, 24 }, { 8, 0, 0, 24 }, { 8, 0, 0, 24 }, {} },
        { 10, 24, true, false, { 0, 0, 0, 24 }, { 2, 0, 0, 24 }, { 2, 0, 0, 24 }, { 2, 0, 0, 24 }, { -7, 0, 24, 24 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.w) + " x " + juce::String (r.h) + (r.icon ? " icon" : "") + (r.compact ? " compact" : ""));
        // All three settings are written for each row, so nothing carries over from the row
        // before.
        selector.setSize (r.w, r.h);
        selector.setShowsSaveIcon (r.icon);
        selector.setCompact (r.compact);
        const auto g = selector.geometry();
        EXPECT_EQ (g.layout.boxArea, r.box);
        EXPECT_EQ (g.layout.leftArrow, r.left);
        EXPECT_EQ (g.layout.textArea, r.text);
        EXPECT_EQ (g.layout.rightArrow, r.right);
        EXPECT_EQ (g.saveIcon, r.save);
    }
}

TEST_F (LibrarySelector, PressesDragsAndTheWheelReachTheOwner)
{
    selector.setShowsSaveIcon (true); // text zone 18..151, icon 176..200
    // One point inside each zone: the left arrow covers 2 to 18, the right one 151 to 167, and the
    // other two zones are given above.
    const juce::Point<float> text { 80, 12 }, left { 8, 12 }, right { 158, 12 }, icon { 188, 12 };
    // An action and what the owner must receive from it. A press on an arrow steps at once and
    // dragging on adds nothing; a drag on the text steps by distance, with up counting like right.
    // A right press asks for the menu and its drag sends no steps. The wheel sends one step by its
    // sign, whatever the amount, and ignores zero and inertial movement.
    struct Row
    {
        const char* what;
        std::function<void (HeadlessMouse&)> act;
        std::vector<int> steps;
        int menus, saves;
    } rows[] = {
        { "click on the text", [&] (auto& m) { m.click (text); }, {}, 1, 0 },
        { "right-click on the text", [&] (auto& m) { m.click (text, rightButton); }, {}, 1, 0 },
        { "ctrl-click on an arrow", [&] (auto& m) { m.click (left, leftButton | ctrl); }, {}, 1, 0 },
        { "left arrow", [&] (auto& m) { m.click (left); }, { -1 }, 0, 0 },
        { "right arrow", [&] (auto& m) { m.click (right); }, { 1 }, 0, 0 },
        { "save icon", [&] (auto& m) { m.click (icon); }, {}, 0, 1 },
        { "40 px to the right", [&] (auto& m) { m.drag (text, text + juce::Point<float> (40, 0)); }, { 1, 1 }, 0, 0 },
        { "there and back", [&] (auto& m) {
              // Steps follow the net distance from the press, so returning to the start takes back
              // both steps. The release there must not pass for a click, which would ask for a
              // menu.
              m.press (text);
              for (int x = 0; x <= 40; x += 5)
                  m.dragTo (text + juce::Point<float> ((float) x, 0));
              for (int x = 40; x >= 0; x -= 5)
                  m.dragTo (text + juce::Point<float> ((float) x, 0));
              m.release(); },
          { 1, 1, -1, -1 }, 0, 0 },
        { "one long jump up", [&] (auto& m) { m.drag (text, text + juce::Point<float> (0, -40), leftButton, 1); }, { 1, 1 }, 0, 0 },
        { "17 px to the right", [&] (auto& m) { m.drag (text, text + juce::Point<float> (17, 0)); }, {}, 0, 0 },
        { "a drag off the arrow", [&] (auto& m) { m.drag (right, right + juce::Point<float> (60, 0)); }, { 1 }, 0, 0 },
        { "a right drag", [&] (auto& m) { m.drag (text, text + juce::Point<float> (60, 0), rightButton); }, {}, 1, 0 },
        { "wheel up", [&] (auto& m) { m.wheel (text, 0.3f); }, { 1 }, 0, 0 },
        { "wheel down", [&] (auto& m) { m.wheel (text, -0.1f); }, { -1 }, 0, 0 },
        { "zero wheel", [&] (auto& m) { m.wheel (text, 0.0f); }, {}, 0, 0 },
        { "inertial wheel", [&] (auto& m) { m.wheel (text, 0.5f, 0, true); }, {}, 0, 0 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // Recorders and mouse are shared by all rows, so earlier calls are cleared before each
        // action.
        steps.calls.clear();
        menuRequests.calls.clear();
        saves.calls.clear();
        r.act (mouse);
        EXPECT_EQ (sentSteps(), r.steps);
        EXPECT_EQ ((int) menuRequests.calls.size(), r.menus);
        EXPECT_EQ ((int) saves.calls.size(), r.saves);
    }
}

// The count of steps already taken has to advance even when no function is set. Otherwise a
// function set in mid-drag would receive the old steps all at once.
TEST_F (LibrarySelector, DraggingWithoutAStepHookStillCountsSoLaterStepsStayInPlace)
{
    selector.onStep = nullptr;
    const juce::Point<float> text { 80, 12 };
    mouse.press (text);
    mouse.dragTo (text + juce::Point<float> (40, 0)); // two steps, nobody to tell
    selector.onStep = steps.hook();
    mouse.dragTo (text + juce::Point<float> (58, 0));
    mouse.release();
    // A distance of 58 px is worth three steps and 40 px two, so one remains to be sent.
    EXPECT_EQ (sentSteps(), std::vector<int> { 1 }) << "only the third step is new";
}

// An undo or a redo ends a drag: the rest of the press steps nothing and asks
// for no menu. A new state leaves it stepping, a preset step being one itself.
TEST_F (LibrarySelector, AnUndoEndsTheDragAndANewStateLeavesItStepping)
{
    const juce::Point<float> text { 80, 12 };
    for (const auto why : { GestureEnd::closeOrHistoryStep, GestureEnd::stateReplacement })
    {
        const bool ends = why == GestureEnd::closeOrHistoryStep;
        SCOPED_TRACE (ends ? "undo" : "new state");
        steps.calls.clear();
        menuRequests.calls.clear();
        mouse.press (text);
        mouse.dragTo (text + juce::Point<float> (20, 0));
        // The gesture is ended through the parent, so the selector has to be found among its
        // children.
        endOpenGesturesIn (parent, why);
        mouse.dragTo (text + juce::Point<float> (60, 0));
        mouse.dragTo (text);
        mouse.release();
        // The first 20 px send one step. If the drag goes on, 60 px bring the total to three and
        // the way back to the start sends three steps down; if it was ended, the first step stays
        // the only one.
        const std::vector<int> expected = ends ? std::vector<int> { 1 } : std::vector<int> { 1, 1, 1, -1, -1, -1 };
        EXPECT_EQ (sentSteps(), expected);
        EXPECT_EQ (menuRequests.count(), 0);
    }
}

TEST_F (LibrarySelector, PaintsTheDirtyMarkAndTheIconInTheAccentOnlyWhenDirtyAndEnabled)
{
    selector.setShowsSaveIcon (true);
    // Renders afresh on each call, so the colour belongs to the state just set. Cutting 6 from
    // each side of the 24-unit icon leaves a 12 x 12 patch to average.
    const auto iconColour = [&] {
        auto probe = PixelProbe (renderComponent (selector, 2.0f), 2.0f);
        return probe.average (selector.geometry().saveIcon.toFloat().reduced (6));
    };
    const auto accent = zorelui::instanceAccent (&selector, zorelui::color::accentPrimary);

    selector.setItem ("Warm Pad", false);
    const auto clean = iconColour();
    selector.setItem ("Warm Pad", true);
    const auto dirty = iconColour();
    writeSnapshot (renderComponent (selector, 2.0f), "library-selector-dirty");
    // The parent is disabled and not the selector, as a JUCE component counts as enabled only
    // while its parents are.
    parent.setEnabled (false);
    const auto disabled = iconColour();

    // Alpha is set to full on both sides, so that the comparison is about colour and not about how
    // strongly the icon covers its background.
    EXPECT_LT (channelDistance (dirty.withAlpha (1.0f), accent), channelDistance (clean.withAlpha (1.0f), accent));
    EXPECT_GT (channelDistance (dirty, clean), 8);
    EXPECT_GT (channelDistance (dirty, disabled), 8) << "a disabled parent dims the icon";
}

TEST_F (LibrarySelector, TheMenuTreeOrdersFoldersNaturallyWithFactoryFirstAndTicksTheCurrentFile)
{
    auto items = library ({ "Factory/Drums/Kick.zrpreset", "Factory/Bass/Sub.zrpreset", "Pads/Warm.zrpreset",
                            "Pads/Kit 10/A.zrpreset", "Pads/Kit 2/B.zrpreset", "Ambient/Haze.zrpreset",
                            "Loose.zrpreset" },
                          LibraryContent::presets);
    ASSERT_EQ (items.size(), 7u);
    std::reverse (items.begin(), items.end()); // the menu orders folders itself, entries keep the list's order
    // Menu ids depend on an item's place in the list handed over, which was just reversed, so the
    // place is looked up by name. A missing name gives -1.
    const auto index = [&] (const juce::String& name) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].name == name)
                return (int) i;
        return -1;
    };
    const auto kick = items[(size_t) index ("Kick")].file;
    // The current file is given with its name in capitals, to show that the tick does not depend
    // on an exact match.
    show (items, kick.getParentDirectory().getChildFile ("KICK.ZRPRESET"));

    ASSERT_EQ (menus.count(), 1);
    const auto top = tree();
    // Factory comes before Ambient although it sorts after it, and loose files follow the folders.
    // Inside Pads, numbers are compared by value, so Kit 2 precedes Kit 10.
    EXPECT_EQ (texts (top), juce::StringArray ({ "Factory", "Ambient", "Pads", "Loose" }));
    EXPECT_EQ (texts (top[0].subMenu), juce::StringArray ({ "Bass", "Drums" }));
    EXPECT_EQ (texts (top[2].subMenu), juce::StringArray ({ "Kit 2", "Kit 10", "Warm" }));
    // An item's id is 100 plus its index in the list, which leaves the low ids to the fixed
    // entries.
    EXPECT_EQ (top[3].id, 100 + index ("Loose"));

    // The pointer and the size are checked first because the following lines go through them.
    const auto* drums = MenuRecorder::find (top[0].subMenu, "Drums");
    ASSERT_NE (drums, nullptr);
    ASSERT_EQ (drums->subMenu.size(), 1u);
    EXPECT_EQ (drums->subMenu[0].id, 100 + index ("Kick"));
    EXPECT_TRUE (drums->subMenu[0].ticked) << "the path differs only in letter case";
    EXPECT_FALSE (menus.find ("Warm")->ticked);
}

TEST_F (LibrarySelector, ContentFoldersAreHiddenForMaterialsAndShapesButNotForPresets)
{
    // Each row has one file and the top level expected for it. A leading folder named after the
    // kind is left out whatever its letter case, so materials/Kicks shows as Kicks. Among presets
    // a folder called materials is an ordinary one and stays.
    struct Row
    {
        LibraryContent kind;
        const char* path;
        juce::StringArray top;
    } rows[] = {
        { LibraryContent::materials, "materials/Kicks/k.wav", { "Kicks" } },
        { LibraryContent::materials, "Materials/k.wav", { "k.wav" } },
        { LibraryContent::shapes, "Shapes/Ramps/up.zrshape", { "Ramps" } },
        { LibraryContent::presets, "materials/Odd.zrpreset", { "materials" } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.path);
        // Files of the previous row would otherwise be listed too and add entries to the tree.
        ContentLibrary::defaultRoot().deleteRecursively();
        show (library ({ r.path }, r.kind), {}, true, true, true, r.kind);
        EXPECT_EQ (texts (tree()), r.top);
    }
}

TEST_F (LibrarySelector, FixedEntriesFollowTheFunctionsGiven)
{
    const auto items = library ({ "A.zrpreset" }, LibraryContent::presets);
    // Save and import keep their place and are disabled when their function is missing, so ids and
    // positions stay the same. The init entry disappears together with its separator.
    struct Row
    {
        bool save, import, init;
        juce::StringArray texts;
        bool saveEnabled, importEnabled;
    } rows[] = {
        { true, true, true, { "Save...", "Import...", "---", "INIT MATERIAL STUDY", "---", "A" }, true, true },
        { false, true, false, { "Save...", "Import...", "---", "A" }, false, true },
        { true, false, false, { "Save...", "Import...", "---", "A" }, true, false },
    };
    for (const auto& r : rows)
    {
        show (items, {}, r.save, r.import, r.init);
        EXPECT_EQ (texts (menus.items()), r.texts);
        EXPECT_EQ (menus.items()[0].id, 1);
        EXPECT_EQ (menus.items()[0].enabled, r.saveEnabled);
        EXPECT_EQ (menus.items()[1].id, 2);
        EXPECT_EQ (menus.items()[1].enabled, r.importEnabled);
        EXPECT_EQ (menus.find ("INIT MATERIAL STUDY") != nullptr, r.init);
        if (r.init)
        {
            EXPECT_EQ (menus.find ("INIT MATERIAL STUDY")->id, 3);
        }
    }
}

TEST_F (LibrarySelector, ResultsCallTheirFunctionOnlyWhileTheSelectorExists)
{
    const auto items = library ({ "A.zrpreset", "B.zrpreset" }, LibraryContent::presets);
    show (items);
    // Id 101 stands for index 101 - 100 = 1, the second item.
    menus.answer (101);
    ASSERT_EQ (picks.calls.size(), 1u);
    EXPECT_EQ (std::get<0> (picks.calls[0]), items[1].file);
    menus.answer (1);
    menus.answer (2);
    menus.answer (3);
    EXPECT_EQ (fixed.calls.size(), 1u);
    EXPECT_EQ (imports, 1);
    EXPECT_EQ (inits, 1);
    // None of these belongs to an entry: 0 and -1 lie below the fixed ids, 4 and 99 between them
    // and the items, and 102 is one past the two items. None may call a function or index the
    // list.
    for (const int unknown : { 0, 4, 99, 102, -1 })
        menus.answer (unknown);
    EXPECT_EQ (picks.calls.size(), 1u);
    EXPECT_EQ (fixed.calls.size(), 1u);
    EXPECT_EQ (imports + inits, 2);

    show (items, {}, false, false, false);
    menus.answer (1); // a disabled entry cannot call what was never given
    EXPECT_EQ (fixed.calls.size(), 1u);

    // The selector is destroyed while its menu is still open. Answers that arrive later must find
    // this out and do nothing, even though the functions themselves are still valid here.
    auto doomed = std::make_unique<LibraryItemSelector> ("Gone");
    doomed->showLibraryMenu (items, {}, picks.hook(), fixed.hook(), nullptr, nullptr, LibraryContent::presets);
    doomed.reset();
    // With a living selector these would pick the first item and save.
    menus.answer (100);
    menus.answer (1);
    EXPECT_EQ (picks.calls.size(), 1u);
    EXPECT_EQ (fixed.calls.size(), 1u);
}

TEST_F (LibrarySelector, TheMenuOpensAtTheClickWhenAskedFromOneElseAtThePointer)
{
    const auto items = library ({ "A.zrpreset" }, LibraryContent::presets);
    // Opens the menu from inside the click's own callback, which is when the selector can still
    // know where the click was.
    selector.onMenuRequest = [&] { show (items); };
    mouse.click ({ 80, 12 });
    ASSERT_EQ (menus.count(), 1);
    const auto click = selector.localPointToGlobal (juce::Point<int> (80, 12));
    // The anchor is a 1 x 1 area in screen coordinates at the click, not the bounds of the
    // selector.
    EXPECT_EQ (menus.last().options.getTargetScreenArea(), juce::Rectangle<int> (click.x, click.y, 1, 1));
    EXPECT_EQ (menus.last().options.getTargetComponent(), &selector);

    // This time no click is in progress, so the earlier click position must not be used again and
    // the pointer's place counts.
    show (items);
    const auto pointer = juce::Desktop::getMousePosition();
    EXPECT_EQ (menus.last().options.getTargetScreenArea(), juce::Rectangle<int> (pointer.x, pointer.y, 1, 1));
}
} // namespace
} // namespace zorel::test
