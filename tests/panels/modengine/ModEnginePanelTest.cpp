// The Mod Engine panel on a real processor's model, in a window of its own and
// driven by real mouse events: its tabs against the model, the tab gestures, the
// module menu and rename dialog, the left view per source kind and the list's
// empty hints.

#include <numeric>

#include "panels/modengine/ModEnginePanelRig.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelFullWidthOverlay.h"
#include "ui/ZorelJuceCompat.h"
#include "ui/ZorelModalDialog.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorId;
using domain::ModulatorType;
using View = ModEnginePanel::AssignmentView;
// Checks that the panel follows the model and that gestures on it reach the model. A test changes
// the document or the selection, delivers the notifications and reads the tabs, views and bounds;
// in the other direction it clicks, answers the recorded menu or the rename dialog, and reads the
// model and the undo history. Tab pointers stay usable while the panel keeps the tab, so a test
// that replaces a module looks its tab up again.
constexpr auto shift = juce::ModifierKeys::shiftModifier;
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;

class ModEnginePanelTest : public ModEnginePanelRig
{
protected:
    using ModEnginePanelRig::ModEnginePanelRig;

    void addModule (ModulatorId slot, ModulatorType type = ModulatorType::random)
    {
        putModule (slot, type);
        deliver();
    }

    void dropModule (ModulatorId slot)
    {
        // The qualified name reaches the rig's version, which this one hides; without it the call
        // would recurse. The delivery lets the panel drop the tab before the caller looks.
        ModEnginePanelRig::dropModule (slot);
        deliver();
    }

    // The pointer belongs to the panel and dangles once the panel replaces the tab. Null means no
    // tab has this id, which is also the case for ids 1-5, shown by the tab of id 0.
    ModEnginePanel::ModuleTab* tabFor (ModulatorId id) const
    {
        for (const auto& tab : panel->sourceTabs())
            if (tab->handle.id == id)
                return tab.get();
        return nullptr;
    }

    std::vector<int> tabIds() const
    {
        std::vector<int> ids;
        for (const auto& tab : panel->sourceTabs())
            ids.push_back (domain::slotIndex (tab->handle.id));
        return ids;
    }

    // Needs a tab with this id, since the lookup is used unchecked. Button and modifier flags are
    // combined in `mods`.
    void clickTab (ModulatorId id, int mods = leftButton)
    {
        PeerMouse mouse (*panel);
        mouse.click (centreOf (*tabFor (id)), mods);
        pump (10);
    }

    // Null when no overlay is open on the panel or when the open one is of another kind, so it
    // also serves to wait for the dialog to close.
    ZorelModalDialog* renameDialog() const
    {
        return dynamic_cast<ZorelModalDialog*> (ZorelFullWidthOverlay::currentFor (*panel));
    }

    static juce::TextEditor* nameField (juce::Component& dialog)
    {
        for (auto* c : dialog.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (c); editor != nullptr && c->getName() == "Name")
                return editor;
        return nullptr;
    }

    ProcessorUndoManager& undo = processor.getUndoManager();
};

TEST_F (ModEnginePanelTest, KeepsOneTabPerActiveModuleBesideTheFixedSourceTab)
{
    EXPECT_EQ (tabIds(), (std::vector<int> { 0, 6 })) << "ids 1-5 never get tabs of their own";
    EXPECT_EQ (tabFor (ModulatorId::macroX)->getName(), "Macro");
    EXPECT_EQ (tabFor (ModulatorId::module1)->getButtonText(), "RND 1");

    // Slot 3 is filled before slot 2, so the expected order shows sorting by slot and not by time
    // of arrival.
    addModule (ModulatorId::module3, ModulatorType::shape);
    addModule (ModulatorId::module2);
    EXPECT_EQ (tabIds(), (std::vector<int> { 0, 6, 7, 8 })) << "in slot order";
    EXPECT_EQ (tabFor (ModulatorId::module3)->getButtonText(), "LFO 3");

    auto* kept = tabFor (ModulatorId::module2);
    auto random = model.configuration (ModulatorId::module2).random;
    random.trigger = 2;
    model.beginSourceEdit (ModulatorId::module2, "Trigger");
    model.setRandomSettings (ModulatorId::module2, random);
    model.endSourceEdit (ModulatorId::module2);
    deliver();
    EXPECT_EQ (tabFor (ModulatorId::module2), kept) << "a trigger change keeps the tab";
    EXPECT_EQ (kept->getButtonText(), "S&H 2") << "and renames it";

    const auto before = kept->handle;
    {
        // Both changes are made before the next delivery, so the panel finds the slot occupied
        // before and after; the id is equal and the rest of the handle must tell the two modules
        // apart.
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        model.getState().removeChild (model.sourceNode (ModulatorId::module2), nullptr);
        model.getState().appendChild (ModulationDocument::makeSource (ModulatorId::module2, ModulatorType::shape), nullptr);
    }
    deliver();
    ASSERT_NE (tabFor (ModulatorId::module2), nullptr);
    EXPECT_NE (tabFor (ModulatorId::module2)->handle, before) << "remove then add in one slot makes a new tab";
    EXPECT_EQ (tabFor (ModulatorId::module2)->getButtonText(), "LFO 2");

    selection.select (ModulatorId::module3);
    dropModule (ModulatorId::module3);
    EXPECT_EQ (tabIds(), (std::vector<int> { 0, 6, 7 }));
    EXPECT_EQ (selection.selectedSource(), ModulatorId::macroX) << "the selection moves to the first active id";
}

TEST_F (ModEnginePanelTest, NineTabsFillSlotsOf84AndDisableThePlus)
{
    // The six fixed sources, module1 and the six added here make 13; the next one fills the last
    // slot.
    for (int s = 7; s <= 12; ++s)
        addModule (static_cast<ModulatorId> (s));
    EXPECT_TRUE (panel->addModuleButton.isEnabled()) << "13 active sources";
    addModule (ModulatorId::module8);
    EXPECT_FALSE (panel->addModuleButton.isEnabled()) << "14 active sources";
    ASSERT_EQ (panel->sourceTabs().size(), 9u);
    // A slot is 84 wide, counted from x = 7, and its tab leaves one unit free on both sides: the
    // second tab starts at 7 + 84 + 1 = 92 and is 82 wide.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ (panel->sourceTabs()[i]->getBounds(), juce::Rectangle<int> (7 + 84 * (int) i + 1, 29, 82, 19));
    EXPECT_EQ (panel->addModuleButton.getBounds(), juce::Rectangle<int> (7 + 9 * 84 + 1, 29, 22, 19));

    // The side margins take 14 units, so at these widths nothing is left: 13 - 14 would be -1, and
    // sizes must stop at zero.
    for (const auto width : { 13, 6, 0 })
    {
        SCOPED_TRACE (width);
        panel->setSize (width, 300);
        for (const auto& tab : panel->sourceTabs())
            EXPECT_EQ (tab->getWidth(), 0);
        EXPECT_EQ (panel->listBounds().getWidth(), 0);
        EXPECT_EQ (panel->macroView.getWidth(), 0);
        // Painting must also cope with the empty layout; the 16-pixel image gives it a valid
        // target even for width 0.
        juce::Image image (juce::Image::ARGB, 16, 300, true);
        juce::Graphics g (image);
        panel->paintEntireComponent (g, false);
    }
}

TEST_F (ModEnginePanelTest, ShowsTheViewThatFitsTheSelectedSource)
{
    addModule (ModulatorId::module2, ModulatorType::shape);
    struct Row
    {
        const char* what;
        // Without a value nothing is selected. That case and an empty slot both show the random
        // view.
        std::optional<ModulatorId> selected;
        bool macro, random, shape;
    } rows[] = {
        { "a macro", ModulatorId::macro1, true, false, false },
        { "velocity", ModulatorId::velocity, true, false, false },
        { "a random module", ModulatorId::module1, false, true, false },
        { "a shape module", ModulatorId::module2, false, false, true },
        { "an empty slot", ModulatorId::module5, false, true, false },
        { "nothing", std::nullopt, false, true, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        selection.select (r.selected);
        EXPECT_EQ (panel->macroView.isVisible(), r.macro);
        EXPECT_EQ (panel->randomView.isVisible(), r.random);
        EXPECT_EQ (panel->shapeView.isVisible(), r.shape);
    }
    // The content starts 52 units below the top and ends 4 above the bottom.
    EXPECT_EQ (panel->macroView.getBounds(), juce::Rectangle<int> (7, 52, 886 - 206 - 12, 244));
    // The margins leave 900 - 14 = 886 units. The list takes 206 and a gap 12, so the left part is
    // 668 wide and the list starts at 7 + 668 + 12 = 687.
    EXPECT_EQ (panel->listBounds(), juce::Rectangle<int> (7 + 680, 52, 206, 244));
    EXPECT_EQ (panel->settingsBounds(), juce::Rectangle<int> (7, 52 + 244 - 30, 668, 30));
    // The strip starts at 52 + 244 - 30 = 266. The module view keeps 5 units clear above and
    // below, from 57 to 261.
    EXPECT_EQ (panel->randomView.getBounds(), juce::Rectangle<int> (7, 57, 668, 204));
}

TEST_F (ModEnginePanelTest, TabGesturesSelectBypassAndAskForTheMenu)
{
    addModule (ModulatorId::module2);
    selection.select (ModulatorId::module1);
    auto* tab = tabFor (ModulatorId::module2);

    clickTab (ModulatorId::module2, leftButton | shift);
    deliver();
    EXPECT_TRUE (model.configuration (ModulatorId::module2).bypassed);
    EXPECT_EQ (selection.selectedSource(), ModulatorId::module1) << "Shift bypasses without selecting";
    // JUCE stores a component's alpha in eight bits, so 0.35 comes back as 89 / 255 = 0.349; hence
    // the tolerance.
    EXPECT_NEAR (tab->getAlpha(), 0.35f, 0.005f);
    EXPECT_EQ (undo.getUndoDescription(), "Bypass Modulator");
    clickTab (ModulatorId::module2, leftButton | shift);
    deliver();
    EXPECT_FALSE (model.configuration (ModulatorId::module2).bypassed);
    EXPECT_FLOAT_EQ (tab->getAlpha(), 1.0f);
    EXPECT_EQ (menus.count(), 0);

    for (const auto mods : { rightButton, leftButton | ctrl })
    {
        const auto before = menus.count();
        clickTab (ModulatorId::module2, mods);
        EXPECT_EQ (menus.count(), before + 1) << "a popup press opens the menu";
        EXPECT_EQ (selection.selectedSource(), ModulatorId::module1) << "and does not click";
    }
    EXPECT_NE (menus.find ("Remove"), nullptr);

    clickTab (ModulatorId::module2);
    EXPECT_EQ (selection.selectedSource(), ModulatorId::module2);
    EXPECT_TRUE (tab->getToggleState());
    EXPECT_FALSE (tabFor (ModulatorId::macroX)->getToggleState());
}

TEST_F (ModEnginePanelTest, TheFixedSourceTabActsOnTheFixedSourceShownLast)
{
    // This tab is looked up as macroX throughout: its handle keeps id 0 while its text and actions
    // follow the fixed source shown last.
    EXPECT_EQ (tabFor (ModulatorId::macroX)->getButtonText(), "M X");
    selection.select (ModulatorId::key);
    EXPECT_EQ (tabFor (ModulatorId::macroX)->getButtonText(), "M KEY");
    EXPECT_TRUE (tabFor (ModulatorId::macroX)->getToggleState());

    selection.select (ModulatorId::module1);
    EXPECT_EQ (tabFor (ModulatorId::macroX)->getButtonText(), "M KEY") << "a module leaves the last fixed source";
    clickTab (ModulatorId::macroX);
    EXPECT_EQ (selection.selectedSource(), ModulatorId::key);

    clickTab (ModulatorId::macroX, rightButton);
    ASSERT_EQ (menus.items().size(), 1u) << "only \"Bypass Module\"";
    EXPECT_EQ (menus.items()[0].text, "Bypass Module");
    // The answer applies to the key source, the one the tab stands for, and not to the id in its
    // handle.
    menus.answer (1);
    deliver();
    EXPECT_TRUE (model.configuration (ModulatorId::key).bypassed);
    EXPECT_FALSE (model.configuration (ModulatorId::macroX).bypassed);
    EXPECT_NEAR (tabFor (ModulatorId::macroX)->getAlpha(), 0.35f, 0.005f);
}

TEST_F (ModEnginePanelTest, TheModuleMenuRenamesAndRemoves)
{
    clickTab (ModulatorId::module1, rightButton);
    ASSERT_EQ (menus.items().size(), 5u);
    EXPECT_EQ (menus.items()[0].text, "Bypass Module");
    EXPECT_EQ (menus.items()[1].text, "Rename...");
    EXPECT_EQ (menus.items()[2].text, "Automatic Name");
    EXPECT_TRUE (menus.items()[3].separator);
    EXPECT_EQ (menus.items()[4].text, "Remove");

    // Answers are item ids, not positions: the separator has none, so "Remove" is fifth in the
    // list but answered with 4.
    menus.answer (2);
    auto* dialog = renameDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Rename Modulator");
    auto* field = nameField (*dialog);
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "RND 1");
    field->setText (juce::String::repeatedString ("abcde", 10), false);
    dialog->finish (1);
    // The dialog closes asynchronously, so wait until it is gone before delivering its result.
    pumpUntil ([this] { return renameDialog() == nullptr; });
    pump (20);
    deliver();
    EXPECT_EQ (model.sourceName (ModulatorId::module1), juce::String::repeatedString ("abcde", 8)) << "cut to 40";
    EXPECT_EQ (tabFor (ModulatorId::module1)->getButtonText(), juce::String::repeatedString ("abcde", 8));

    clickTab (ModulatorId::module1, rightButton);
    menus.answer (3);
    deliver();
    EXPECT_EQ (model.sourceName (ModulatorId::module1), "RND 1") << "the automatic name again";
    EXPECT_EQ (undo.getUndoDescription(), "Rename Modulator");

    // A module removed while its rename dialog is open keeps its (new) name.
    clickTab (ModulatorId::module1, rightButton);
    menus.answer (2);
    dialog = renameDialog();
    ASSERT_NE (dialog, nullptr);
    nameField (*dialog)->setText ("Late", false);
    // The slot ends up with a new module of the same id while the dialog was opened for the
    // removed one, so a rename that went by id would hit the wrong module.
    dropModule (ModulatorId::module1);
    addModule (ModulatorId::module1);
    dialog->finish (1);
    pumpUntil ([this] { return renameDialog() == nullptr; });
    pump (20);
    EXPECT_EQ (model.sourceName (ModulatorId::module1), "RND 1");
}

TEST_F (ModEnginePanelTest, RemovingTheSelectedModuleIsOneUndoableStep)
{
    const ModulationAssignment route { ModulatorId::module1, static_cast<ModulationTarget> (12) };
    // Adding a route is an undo step of its own, which must become the newest step again after the
    // removal is undone.
    model.add (route);
    selection.select (ModulatorId::module1);
    deliver();

    clickTab (ModulatorId::module1, rightButton);
    menus.answer (4);
    deliver();
    EXPECT_FALSE (model.configuration (ModulatorId::module1).active);
    EXPECT_FALSE (model.contains (route)) << "the routes go with the source";
    EXPECT_EQ (tabFor (ModulatorId::module1), nullptr);
    EXPECT_EQ (selection.selectedSource(), ModulatorId::macroX);
    EXPECT_EQ (undo.getUndoDescription(), "Remove Modulator");

    undo.undo();
    deliver();
    EXPECT_TRUE (model.configuration (ModulatorId::module1).active);
    EXPECT_TRUE (model.contains (route));
    EXPECT_NE (tabFor (ModulatorId::module1), nullptr);
    EXPECT_EQ (undo.getUndoDescription(), "Add Modulation Target") << "one step undone";

    struct Refused
    {
        ModulatorId source;
        bool active;
    };
    for (const auto& refused : { Refused { ModulatorId::key, true }, Refused { ModulatorId::module4, false } })
    {
        SCOPED_TRACE (static_cast<int> (refused.source));
        const auto before = undo.getUndoDescription();
        // Called on the model directly, since the menu of a fixed source has no Remove entry and
        // an empty slot has no tab.
        model.removeSource (refused.source);
        EXPECT_EQ (undo.getUndoDescription(), before) << "fixed and empty slots are refused";
        EXPECT_EQ (model.configuration (refused.source).active, refused.active);
    }
}

TEST_F (ModEnginePanelTest, ABackgroundPopupOpensTheMenuOfAnActiveSelectedSource)
{
    // x = 3 lies in the 7-unit side margin, so the press lands on the panel itself and not on a
    // tab or view.
    const juce::Point<float> background { 3.0f, 100.0f };
    selection.select (ModulatorId::module1);
    PeerMouse (*panel).click (background, rightButton);
    EXPECT_EQ (menus.count(), 1);
    EXPECT_EQ (menus.items().size(), 5u);
    PeerMouse (*panel).click (background, leftButton);
    EXPECT_EQ (menus.count(), 1) << "a plain click opens nothing";

    selection.select (ModulatorId::module5);
    PeerMouse (*panel).click (background, rightButton);
    selection.select (std::nullopt);
    PeerMouse (*panel).click (background, rightButton);
    EXPECT_EQ (menus.count(), 1) << "an inactive or no selected source";
}

// Text pixels of a rendering within an area: brighter than the near-black body.
std::vector<bool> inkOf (const juce::Image& image, juce::Rectangle<int> area)
{
    // One flag per pixel, row by row; two results can be compared position by position if both
    // used the same area size.
    std::vector<bool> ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ink.push_back (image.getPixelAt (x, y).getBrightness() > 0.18f);
    return ink;
}

TEST_F (ModEnginePanelTest, TheEmptyListHintFollowsTheViewAndFocus)
{
    const juce::StringArray hints { "Ctrl-drag a knob\nor add a target below", "No sources assigned\nAdd a source below",
                                    "Touch a knob to see\nits modulation sources" };
    struct Row
    {
        const char* what;
        View view;
        bool focused;
        int hint;
    } rows[] = {
        { "targets", View::targets, false, 0 },
        { "sources with a focused target", View::sources, true, 1 },
        { "sources without", View::sources, false, 2 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        ModulationSelection own;
        if (r.focused)
            own.touch (static_cast<ModulationTarget> (12));
        ModEnginePanel fresh { processor.getParameterTree(), model, own };
        fresh.setSize (900, 300);
        fresh.setAssignmentView (r.view);
        const auto image = renderComponent (fresh);
        const auto list = fresh.listBounds();
        // The hint is centred in the space left for rows, so the area must match the panel's own:
        // 20 units below the list's top, 16 more in the sources view, and 21 above its bottom. For
        // targets that is y = 72 to 275.
        const auto top = list.getY() + 20 + (r.view == View::sources ? 16 : 0);
        const auto area = juce::Rectangle<int> (list.getX(), top, list.getWidth(), list.getBottom() - 21 - top);

        std::vector<int> mismatches;
        for (const auto& text : hints)
        {
            juce::Image reference (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
            juce::Graphics g (reference);
            // The reference uses the panel's dark background and text colour, so one brightness
            // threshold separates ink from body in both images.
            g.fillAll (zorelui::color::panelBottom);
            g.setFont (compat::FontOptions (7.0f));
            g.setColour (zorelui::color::textPrimary.withAlpha ((juce::uint8) 0x73));
            g.drawFittedText (text, area.reduced (10), juce::Justification::centred, 3);
            const auto a = inkOf (image, area), b = inkOf (reference, area);
            // Counts the positions where one image has ink and the other has none: `not_equal_to`
            // yields 0 or 1, and the sum is the mismatch.
            mismatches.push_back ((int) std::inner_product (a.begin(), a.end(), b.begin(), 0, std::plus<>(),
                                                            std::not_equal_to<>()));
        }
        for (int i = 0; i < 3; ++i)
            if (i != r.hint)
            {
                // A ratio instead of an exact match tolerates small differences in text rendering.
                // With 40 mismatches for the right hint, the others need more than 120.
                EXPECT_GT (mismatches[(size_t) i], 3 * mismatches[(size_t) r.hint]) << "the hint drawn is " << hints[r.hint];
            }
    }
}
} // namespace
} // namespace zorel::test
