// The Mod Engine's assignment list on a real processor's model, in a window of
// its own, driven by real mouse events: rows that follow the model, the row's
// buttons, menu and gestures, and the two add menus answered through the
// recorded menu, with the undo history the user would see.

#include "panels/modengine/AssignmentRow.h"
#include "panels/modengine/ModEnginePanelRig.h"
#include "processor/modulation/ModulationTargetList.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorId;
using domain::ModulatorType;
using View = ModEnginePanel::AssignmentView;
using Row = ModEnginePanel::AssignmentRow;
constexpr auto shift = juce::ModifierKeys::shiftModifier;
constexpr auto module1 = ModulatorId::module1; // the default document's random module

// The cast checks no range. The same index appears again in the add menu, where an item's id is
// the index plus one: id 13 stands for target (12).
constexpr ModulationTarget target (int t)
{
    return static_cast<ModulationTarget> (t);
}

// Changes to the model reach the panel's rows only at deliver(), so a test edits the model,
// delivers, then reads the rows. A test that leaves a delivery out does so on purpose, to look at
// the panel while its rows lag behind the model.
class AssignmentList : public ModEnginePanelRig
{
protected:
    explicit AssignmentList (int height = 300) : ModEnginePanelRig (900, height) {}

    // The range is set between beginEdit and endEdit as one gesture. Tests that count undo steps
    // call this before they read their starting count, so that the set-up doesn't show up as a
    // step of the action under test.
    void setRange (ModulationAssignment a, domain::ModulationRange r)
    {
        model.beginEdit (a, "Set Up");
        model.setRange (a, r);
        model.endEdit (a);
    }

    // Copies the slot's present evolution settings and changes only the enabled flag, so the other
    // settings go back as they were.
    void setEvolution (ModulatorId slot, bool on)
    {
        auto evolution = model.configuration (slot).evolution;
        evolution.enabled = on;
        model.beginSourceEdit (slot, "Set Up");
        model.setEvolutionSettings (slot, evolution);
        model.endSourceEdit (slot);
    }

    // Gives the targets in the order of the rows, unsorted, so comparing the result with a list
    // checks the order as well as the content.
    std::vector<int> rowTargets() const
    {
        std::vector<int> list;
        for (const auto& row : panel->assignmentRows())
            list.push_back (targetIndex (row->assignment().target));
        return list;
    }

    // The counterpart of rowTargets() for the sources view. In the expected lists macroY is slot
    // 1, macro1 slot 2, module1 slot 6 and module3 slot 8.
    std::vector<int> rowSources() const
    {
        std::vector<int> list;
        for (const auto& row : panel->assignmentRows())
            list.push_back (domain::slotIndex (row->assignment().source));
        return list;
    }

    // at() throws when the row is missing, which fails the test instead of reading past the end.
    // The reference is good only while the panel keeps that row, so most callers look the row up
    // again after a delivery.
    Row& row (size_t i) const { return *panel->assignmentRows().at (i); }

    void click (juce::Component& c, int mods = leftButton) { PeerMouse (*panel).click (centreOf (c), mods); }
};

TEST_F (AssignmentList, RowsFollowTheModelInTargetOrderAndInSlotOrder)
{
    // Added out of order, so that the sorted rows below can't simply be the order of insertion.
    for (const int t : { 40, 3, 17 })
        model.add ({ module1, target (t) });
    deliver();
    EXPECT_EQ (rowTargets(), (std::vector<int> { 3, 17, 40 }));
    for (size_t i = 0; i < 3; ++i)
    {
        // Rows are stacked without gaps, 30 pixels each: the three tops lie at 0, 30 and 60.
        EXPECT_EQ (row (i).getBounds(), juce::Rectangle<int> (0, 30 * (int) i, 196, 30));
        EXPECT_EQ (row (i).getName(), describeTarget (row (i).assignment().target).label);
        EXPECT_FALSE (row (i).rangeControl.displayState.disabled);
    }
    EXPECT_EQ (row (0).removeButton.getValueText(), "X");
    EXPECT_EQ (row (0).bypassButton.getValueText(), "B");

    // The sources of one target, by slot, each row named after its source.
    putModule (ModulatorId::module3);
    // module1 already drives target 17 from the first part of the test. Adding that route again
    // must not give a second row, so slot 6 appears once in the list below.
    for (const auto s : { ModulatorId::module3, ModulatorId::macroY, module1 })
        model.add ({ s, target (17) });
    deliver();
    // The sources view lists the sources of the focused target, so the focus is set before the
    // view is switched.
    selection.touch (target (17));
    panel->setAssignmentView (View::sources);
    EXPECT_EQ (rowSources(), (std::vector<int> { 1, 6, 8 }));
    EXPECT_EQ (row (0).getName(), "Y");
    EXPECT_EQ (row (2).getName(), model.sourceName (ModulatorId::module3));
    EXPECT_EQ (panel->addAssignmentField.getValueText(), "+  ADD SOURCE");
    EXPECT_EQ (panel->addAssignmentField.getName(), "Add Source");

    // A route removed elsewhere loses its row at the next delivery.
    model.remove ({ ModulatorId::macroY, target (17) });
    deliver();
    EXPECT_EQ (rowSources(), (std::vector<int> { 6, 8 }));

    // A source renamed elsewhere renames its row at the next delivery.
    model.setSourceName (ModulatorId::module3, "WOBBLE");
    deliver();
    EXPECT_EQ (row (1).getName(), "WOBBLE");

    panel->setAssignmentView (View::targets);
    EXPECT_EQ (rowTargets(), (std::vector<int> { 3, 17, 40 }));
    // No delivery follows: a change of the selection empties the list at once, unlike a change of
    // the model.
    selection.select (std::nullopt);
    EXPECT_TRUE (panel->assignmentRows().empty()) << "no source, no rows";
}

TEST_F (AssignmentList, ARowWhoseSourceWasReplacedIgnoresItsButtonsAndGoesAtTheNextReconcile)
{
    const ModulationAssignment a { module1, target (12) };
    model.add (a);
    deliver();
    ASSERT_EQ (panel->assignmentRows().size(), 1u);
    // The pointer is used only until the next deliver(), which may destroy the row. The handle is
    // copied, so it can still be compared afterwards.
    auto* stale = &row (0);
    const auto oldHandle = stale->handle();

    // The module is swapped for a new one with the same route, not yet delivered.
    putModule (module1);
    // With the same source and target back in the model, a lookup by route alone would find the
    // new assignment. Only the handle tells the row that its own one is gone.
    model.add (a);
    ASSERT_FALSE (model.valid (oldHandle));
    UndoProbe undo (processor.getUndoManager());
    // Read after the module swap and the new route, so only steps made by the clicks below could
    // change the count.
    const auto steps = undo.steps();
    for (auto* button : { &stale->bypassButton, &stale->polarityButton, &stale->removeButton })
        click (*button);
    click (*stale, rightButton);
    EXPECT_EQ (menus.count(), 0) << "no menu through a stale handle";
    EXPECT_EQ (undo.steps(), steps);
    EXPECT_TRUE (model.contains (a));
    EXPECT_FALSE (model.bypassed (a));

    deliver();
    ASSERT_EQ (panel->assignmentRows().size(), 1u);
    EXPECT_NE (row (0).handle(), oldHandle);
    // The route is the same, but the delivered row must carry the new assignment's handle, or its
    // buttons would stay dead.
    EXPECT_TRUE (model.valid (row (0).handle()));
}

TEST_F (AssignmentList, TheButtonsAndTheMenuAreOneNamedStepEach)
{
    const ModulationAssignment a { module1, target (3) };
    model.add (a);
    // A lopsided range on both sides of zero: bipolar, so that Center Range is offered, and
    // uneven, so that centring has something to change.
    setRange (a, { -0.2f, 0.3f });
    deliver();
    ASSERT_EQ (model.polarity (a), ModulationPolarity::bipolar);
    UndoProbe undo (processor.getUndoManager());

    // Returns an action that opens the menu and answers it when it is run, not when the table is
    // built. Row 0 is therefore looked up afresh for each case.
    const auto menuItem = [this] (int id) {
        return [this, id] {
            click (row (0), rightButton);
            menus.answer (id);
        };
    };
    // The name is both the label in failure messages and the exact undo name the action must
    // leave.
    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
    };
    // The order matters, since each case starts from what the one before left. The second case
    // lifts the bypass the first one set, centring runs while the range is still bipolar, and the
    // reset comes after the change to unipolar. The removal is last because it takes the route
    // away.
    const std::vector<Case> cases {
        { "Bypass Modulation Assignment", [this] { click (row (0).bypassButton); }, [&] { return model.bypassed (a); } },
        { "Bypass Modulation Assignment", menuItem (1), [&] { return ! model.bypassed (a); } },
        { "Switch Modulation Range", menuItem (2), [&] { return model.inverted (a); } },
        { "Center Modulation Range", menuItem (6),
          [&] { return model.range (a).min == -model.range (a).max; } },
        { "Change Modulation Polarity", [this] { click (row (0).polarityButton); },
          [&] { return model.polarity (a) == ModulationPolarity::unipolar; } },
        { "Reset Mod Range", menuItem (4),
          [&] { return model.range (a).min == 0.0f && model.range (a).max == 0.0f; } },
        { "Remove Modulation Target", [this] { click (row (0).removeButton); }, [&] { return ! model.contains (a); } },
    };
    for (const auto& c : cases)
    {
        if (! model.contains (a))
            model.add (a);
        deliver();
        ASSERT_EQ (panel->assignmentRows().size(), 1u) << c.name;
        // Read after the delivery and any route put back, so the difference of one belongs to the
        // action alone.
        const auto steps = undo.steps();
        c.act();
        EXPECT_TRUE (c.done()) << c.name;
        EXPECT_EQ (undo.steps(), steps + 1) << c.name;
        // The newest step stands first in the list of names.
        EXPECT_EQ (undo.names()[0], c.name);
    }

    model.add (a);
    deliver();
    const auto steps = undo.steps();
    // Id 3 is Clear. It must leave the same undo name as the row's remove button.
    menuItem (3)();
    EXPECT_FALSE (model.contains (a));
    EXPECT_EQ (undo.steps(), steps + 1);
    EXPECT_EQ (undo.names()[0], "Remove Modulation Target");
}

TEST_F (AssignmentList, TheMenuOffersWhatFitsTheAssignmentAndActsOnlyWhileTheSourceLasts)
{
    CallRecorder<LayerId> layerRequests;
    panel->onSelectionRequest = layerRequests.hook();
    model.add ({ module1, target (3) });  // a layer-1 target
    model.add ({ module1, target (12) }); // Zoruvezi / Probe, no layer
    // A range that starts at zero is unipolar, which is what greys Center Range below.
    setRange ({ module1, target (12) }, { 0.0f, 0.5f });
    deliver();
    ASSERT_EQ (rowTargets(), (std::vector<int> { 3, 12 }));

    click (row (1), rightButton);
    std::vector<juce::String> texts;
    for (const auto& item : menus.items())
        texts.push_back (item.separator ? "-" : item.text);
    // The ids don't follow this order. From top to bottom they are 1, 2, 6, 4, 5 and, after the
    // separator, 3, so an answer has to use the id and not the position.
    EXPECT_EQ (texts, (std::vector<juce::String> { "Bypass", "Switch Range", "Center Range", "Reset Range", "Select",
                                                   "-", "Clear" }));
    EXPECT_FALSE (menus.find ("Center Range")->enabled) << "unipolar";
    EXPECT_FALSE (menus.find ("Select")->enabled) << "no layer";

    click (row (0), rightButton);
    EXPECT_TRUE (menus.find ("Select")->enabled);
    // Id 5 is Select. It asks for the layer of the row's target through onSelectionRequest, here
    // layer 1.
    menus.answer (5);
    ASSERT_EQ (layerRequests.count(), 1);
    EXPECT_EQ (std::get<0> (layerRequests.last()), 1);

    // A menu answered after its source was replaced does nothing.
    click (row (0), rightButton);
    putModule (module1);
    // The route is put back on the new module so that a Clear acting by route alone would have
    // something to remove, and would be caught.
    model.add ({ module1, target (3) });
    UndoProbe undo (processor.getUndoManager());
    const auto steps = undo.steps();
    menus.answer (3);
    EXPECT_TRUE (model.contains ({ module1, target (3) }));
    EXPECT_EQ (undo.steps(), steps);

    // The sources view has no Select.
    deliver();
    selection.touch (target (3));
    panel->setAssignmentView (View::sources);
    ASSERT_EQ (panel->assignmentRows().size(), 1u);
    click (row (0), rightButton);
    EXPECT_EQ (menus.find ("Select"), nullptr);
}

TEST_F (AssignmentList, PressesFocusTheTargetAndTheSourcesViewRevealsAndStays)
{
    for (const int t : { 3, 17 })
        model.add ({ module1, target (t) });
    deliver();

    click (row (1));
    EXPECT_EQ (selection.focusedTarget(), target (17));
    EXPECT_TRUE (row (1).isFocused()) << "the panel heard the row's own touch";
    EXPECT_FALSE (row (0).isFocused());

    PeerMouse mouse (*panel);
    mouse.wheel (centreOf (row (0)), 0.3f);
    EXPECT_EQ (selection.focusedTarget(), target (17)) << "a plain wheel leaves the focus";
    // The same wheel movement as before, now with Shift held: the modifier alone makes it move the
    // focus.
    mouse.wheel (centreOf (row (0)), 0.3f, shift);
    EXPECT_EQ (selection.focusedTarget(), target (3));
    EXPECT_TRUE (row (0).isFocused());

    // In the sources view a press selects the row's source and the list stays.
    model.add ({ ModulatorId::macro1, target (3) });
    deliver();
    panel->setAssignmentView (View::sources);
    ASSERT_EQ (rowSources(), (std::vector<int> { 2, 6 }));
    // The press changes the selected source from module1 to macro1. The list must not jump back to
    // the targets for a change that came from its own row, while the select() at the end of the
    // test, made from outside, must do so.
    click (row (0).rangeControl);
    EXPECT_EQ (selection.selectedSource(), ModulatorId::macro1);
    EXPECT_EQ (panel->shownAssignmentView(), View::sources);
    EXPECT_EQ (rowSources(), (std::vector<int> { 2, 6 }));
    EXPECT_TRUE (row (0).isFocused());

    // Any other change of the source goes back to the targets.
    selection.select (module1);
    EXPECT_EQ (panel->shownAssignmentView(), View::targets);
}

TEST_F (AssignmentList, TheAddTargetMenuGroupsWhatTheSourceMayDrive)
{
    // One route exists beforehand, so that exactly one item in the menu should be greyed.
    model.add ({ module1, target (40) });
    deliver();
    ASSERT_TRUE (panel->addAssignmentField.isEnabled());
    click (panel->addAssignmentField);
    ASSERT_EQ (menus.count(), 1);
    std::vector<juce::String> groups;
    for (const auto& item : menus.items())
        groups.push_back (item.text);
    EXPECT_EQ (groups, (std::vector<juce::String> { "M1", "M2", "M3", "M4", "M5", "M6", "Zoruvezi", "FX", "Conduit",
                                                    "Rhythm", "Output" }));
    const auto& fx = menus.items()[7].subMenu;
    std::vector<juce::String> prefixes;
    for (const auto& item : fx)
        prefixes.push_back (item.text);
    EXPECT_EQ (prefixes, (std::vector<juce::String> { "Filter", "EQ", "Delay", "Space", "Compressor", "Chain" }));
    EXPECT_EQ (fx[0].subMenu[0].text, "Cutoff");
    EXPECT_EQ (menus.items()[6].subMenu[0].text, "Probe");
    // Probe is target 12, so its id is 13. The offset keeps 0 free for a menu that was dismissed.
    EXPECT_EQ (menus.items()[6].subMenu[0].id, 13);
    int listed = 0;
    for (const auto& group : menus.items())
        for (const auto& item : group.subMenu)
        {
            ++listed;
            // Id 41 is target 40. The loop goes one level deep, so in the FX group it meets the
            // six sub-menus and not the targets inside them.
            EXPECT_EQ (item.enabled, item.id != 41) << item.text << " (target 40 is routed already)";
        }
    EXPECT_EQ (listed, 60 + 4 + 1 + 2 + 2 + 6) << "the layer, Zoruvezi, Conduit, Rhythm and Output targets and six FX sub-menus";

    UndoProbe undo (processor.getUndoManager());
    const auto steps = undo.steps();
    menus.answer (13);
    EXPECT_TRUE (model.contains ({ module1, target (12) }));
    EXPECT_EQ (undo.steps(), steps + 1);
    EXPECT_EQ (undo.names()[0], "Add Modulation Target");
    // A new route starts with no depth, so adding it doesn't change the sound until its range is
    // set.
    EXPECT_EQ (model.range ({ module1, target (12) }).max, 0.0f);
    deliver();
    EXPECT_EQ (rowTargets(), (std::vector<int> { 12, 40 }));

    // An evolving source: what it cannot reach is left out, the FX group stays, empty.
    setEvolution (module1, true);
    deliver();
    click (panel->addAssignmentField);
    ASSERT_EQ (menus.items().size(), 11u);
    EXPECT_TRUE (menus.items()[7].subMenu.empty());
    for (const auto& group : menus.items())
        for (const auto& item : group.subMenu)
        {
            const auto t = item.id - 1;
            // Checked with ASSERT because the next line uses the number as an array index. An item
            // without a target id would otherwise read outside the table.
            ASSERT_TRUE (t >= 0 && t < domain::kNumModulationTargets) << item.text;
            EXPECT_TRUE (domain::targetDescriptors[(size_t) t].evolutionCapable) << item.text;
        }
    EXPECT_EQ (MenuRecorder::find (menus.items()[6].subMenu, "Probe"), nullptr);
    EXPECT_NE (MenuRecorder::find (menus.items()[6].subMenu, "Pitch"), nullptr);
}

TEST_F (AssignmentList, AnAddMenuAnsweredAfterTheModelChangedChecksAgain)
{
    UndoProbe undo (processor.getUndoManager());
    // The change happens while the menu is open. The target is then chosen from that outdated
    // menu, and routedAfter says whether the route should exist at the end.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        int target;
        bool routedAfter;
    };
    // In the first case the route is there because the change itself added it, so the answer must
    // not add a second step. Target 12 can't be reached by an evolving source, and the replaced
    // module must not receive a route meant for the old one.
    const std::vector<Case> cases {
        { "routed meanwhile", [this] { model.add ({ module1, target (15) }); }, 15, true },
        { "no longer allowed", [this] { setEvolution (module1, true); }, 12, false },
        { "source replaced", [this] { putModule (module1); }, 15, false },
    };
    for (const auto& c : cases)
    {
        // A fresh module clears what the last case left, both its routes and its evolution
        // setting. The third case depends on this, as the first one routed the same target 15.
        putModule (module1);
        deliver();
        click (panel->addAssignmentField);
        ASSERT_NE (menus.find ("Pitch"), nullptr);
        ASSERT_TRUE (menus.find ("Pitch")->enabled);
        c.change();
        // Read after the change, so that any step the change itself made isn't counted against the
        // answer.
        const auto steps = undo.steps();
        menus.answer (c.target + 1);
        EXPECT_EQ (undo.steps(), steps) << c.name;
        EXPECT_EQ (model.contains ({ module1, target (c.target) }), c.routedAfter) << c.name;
    }

    // A dismissed menu, or a panel gone before the answer, adds nothing.
    putModule (module1);
    deliver();
    click (panel->addAssignmentField);
    menus.answer (0);
    window.reset();
    panel.reset();
    // The menu is still waiting when the panel is destroyed, so its answer must find out that the
    // panel is gone before touching it.
    menus.answer (13);
    EXPECT_TRUE (model.assignmentsForSource (module1).empty());
}

TEST_F (AssignmentList, TheAddSourceMenuListsTheActiveSourcesForTheFocusedTarget)
{
    panel->setAssignmentView (View::sources);
    EXPECT_FALSE (panel->addAssignmentField.isEnabled()) << "no focused target";
    // Called directly, past the disabled field, to show that the method itself refuses to open a
    // menu without a focused target.
    panel->addAssignment();
    EXPECT_EQ (menus.count(), 0);

    putModule (ModulatorId::module2);
    // An evolving source can't drive target 12, which gives the menu a second greyed item for
    // another reason than being routed already.
    setEvolution (ModulatorId::module2, true);
    model.add ({ ModulatorId::macroY, target (12) });
    deliver();
    selection.touch (target (12)); // Zoruvezi / Probe: no evolution
    EXPECT_TRUE (panel->addAssignmentField.isEnabled());
    ASSERT_EQ (rowSources(), (std::vector<int> { 1 }));

    click (panel->addAssignmentField);
    ASSERT_EQ (menus.count(), 1);
    std::vector<std::pair<int, bool>> items;
    for (const auto& item : menus.items())
        items.emplace_back (item.id, item.enabled);
    // The ids are slot indices plus one. Y is slot 1, so id 2 is greyed as routed; module2 is slot
    // 7, so id 8 is greyed as not allowed; module1 is slot 6 with id 7. Slot 8 has no module here
    // and isn't listed.
    const std::vector<std::pair<int, bool>> expected { { 1, true },  { 2, false }, { 3, true }, { 4, true },
                                                       { 5, true },  { 6, true },  { 7, true }, { 8, false } };
    EXPECT_EQ (items, expected) << "Y routed, the evolving module not allowed";
    EXPECT_EQ (menus.items()[6].text, model.sourceName (module1));

    UndoProbe undo (processor.getUndoManager());
    menus.answer (7);
    EXPECT_TRUE (model.contains ({ module1, target (12) }));
    EXPECT_EQ (undo.names()[0], "Add Modulation Target");
    deliver();
    EXPECT_EQ (rowSources(), (std::vector<int> { 1, 6 }));

    // Answered after the module went: refused.
    click (panel->addAssignmentField);
    // Replacing the module also drops its route to target 12. The target is free again, so an
    // answer that checked only for an existing route would add it to the new module.
    putModule (module1);
    const auto steps = undo.steps();
    menus.answer (7);
    EXPECT_EQ (undo.steps(), steps);
    EXPECT_FALSE (model.contains ({ module1, target (12) }));
}

class ShortAssignmentList : public AssignmentList
{
protected:
    // This height leaves the list's viewport 100 pixels, a little over three rows, so that five
    // rows have to scroll.
    ShortAssignmentList() : AssignmentList (197) {}
};

TEST_F (ShortAssignmentList, TheContainerIsAsHighAsItsRowsOrTheViewportAndOnlyShownRowsAreFed)
{
    ASSERT_EQ (panel->assignmentViewport().getHeight(), 100);
    struct Case
    {
        int rows, height;
    };
    // One row needs only 30 pixels, yet the container keeps the viewport's 100. Five rows need
    // 150, which leaves 50 pixels to scroll.
    for (const auto c : { Case { 1, 100 }, Case { 5, 150 } })
    {
        for (const auto a : model.assignmentsForSource (module1))
            model.remove (a);
        for (int t = 0; t < c.rows; ++t)
            model.add ({ module1, target (20 + t) });
        deliver();
        ASSERT_EQ ((int) panel->assignmentRows().size(), c.rows);
        EXPECT_EQ (panel->assignmentViewport().getViewedComponent()->getHeight(), c.height) << c.rows;
    }
    // Four rows show at the top (the fourth in part), the fifth only once scrolled to.
    EXPECT_EQ (panel->visibleAssignmentRows().size(), 4u);

    // The wheel scrolls the list over a row, its range bar and its buttons alike, one
    // step per notch; Ctrl on the bar steps the depth instead.
    const auto& viewport = panel->assignmentViewport();
    PeerMouse mouse (*panel);
    // Worked out anew at each call, because the rows move under the pointer as the list scrolls.
    const auto rowPoint = [this] (int i) { return panel->getLocalPoint (&row ((size_t) i), juce::Point<int> (3, 15)).toFloat(); };
    mouse.wheel (centreOf (row (1).rangeControl), 0.05f, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (viewport.getViewPositionY(), 0);
    mouse.wheel (centreOf (row (1).rangeControl), -0.05f);
    // The step is measured, not assumed. Only its being the same over the bar, the button and the
    // row matters here.
    const int step = viewport.getViewPositionY();
    ASSERT_GT (step, 0);
    // The list can scroll by 50 at most. If three steps went past that, the clamp would spoil the
    // comparisons with multiples of the step.
    ASSERT_LE (3 * step, 50);
    mouse.wheel (centreOf (row (2).removeButton), -0.05f);
    EXPECT_EQ (viewport.getViewPositionY(), 2 * step);
    mouse.wheel (rowPoint (2), -0.05f);
    EXPECT_EQ (viewport.getViewPositionY(), 3 * step);
    // A turn far larger than the distance left, so the view must stop at 0.
    mouse.wheel (rowPoint (2), 1.0f);
    EXPECT_EQ (viewport.getViewPositionY(), 0);
    EXPECT_EQ (selection.focusedTarget(), std::nullopt) << "only Shift focuses";
    selection.touch (target (24));
    selection.reveal ({ module1, target (24) });
    // Target 24 is the fifth row, with its middle at 135. Centring it in 100 pixels would ask for
    // 85, and the end of the list limits that to 50.
    EXPECT_EQ (panel->assignmentViewport().getViewPositionY(), 50) << "the revealed row scrolled to the middle, clamped";
    const auto shown = panel->visibleAssignmentRows();
    EXPECT_EQ (shown.back(), &row (4));
    // At 50 the first row, which ends at 30, is out of sight, so the visible rows have to be
    // worked out again after a scroll.
    EXPECT_NE (shown.front(), &row (0));

    // The mode's own tab changes nothing; the other one starts its list at the top.
    click (panel->targetsTab);
    EXPECT_EQ (panel->assignmentViewport().getViewPositionY(), 50);
    EXPECT_EQ (panel->assignmentRows().size(), 5u);
    click (panel->sourcesTab);
    EXPECT_EQ (panel->assignmentViewport().getViewPositionY(), 0);
    EXPECT_EQ (rowSources(), (std::vector<int> { 6 }));
    // Back in the targets, the rebuilt list shows its focused row again.
    click (panel->targetsTab);
    EXPECT_EQ (panel->assignmentViewport().getViewPositionY(), 50);
    EXPECT_TRUE (row (4).isFocused());
}

TEST_F (AssignmentList, BypassFadesTheRowAndASnapshotShowsTheList)
{
    // The targets are in ascending order, so rows 0 to 3 are 3, 12, 17 and 64.
    for (const int t : { 3, 12, 17, 64 })
        model.add ({ module1, target (t) });
    setRange ({ module1, target (3) }, { -0.25f, 0.25f });
    setRange ({ module1, target (12) }, { 0.0f, 0.8f });
    setRange ({ module1, target (17) }, { -0.5f, 0.0f });
    model.switchRange ({ module1, target (17) });
    deliver();

    // The reference is kept across the delivery below. This relies on the panel updating the row
    // in place while the set of routes is unchanged.
    auto& bypassed = row (3);
    click (bypassed.bypassButton);
    EXPECT_EQ (selection.focusedTarget(), target (64)) << "the press focused the row's target";
    // Moves the focus from the bypassed row to row 1, which the outline comparison at the end
    // expects to be the focused one.
    selection.touch (target (12));
    deliver();
    EXPECT_TRUE (bypassed.rangeControl.displayState.disabled);
    // The fading works in opposite directions. On a bypassed row the bypass button is full and the
    // rest is at 0.35; on an active row the bypass button is the faded one.
    EXPECT_NEAR (bypassed.bypassButton.getAlpha(), 1.0f, 0.01f);
    EXPECT_NEAR (bypassed.polarityButton.getAlpha(), 0.35f, 0.01f);
    EXPECT_NEAR (bypassed.rangeControl.getAlpha(), 0.35f, 0.01f);
    EXPECT_NEAR (row (0).bypassButton.getAlpha(), 0.35f, 0.01f);
    EXPECT_NEAR (row (0).rangeControl.getAlpha(), 1.0f, 0.01f);
    EXPECT_EQ (row (0).polarityButton.getValueText(), "<>");
    EXPECT_EQ (row (1).polarityButton.getValueText(), ">");
    EXPECT_EQ (row (1).highValueText(), model.displayValue (target (12), row (1).rangeControl.displayState.endPosition));

    const auto picture = renderComponent (*panel, 2.0f);
    writeSnapshot (picture, "mod-engine-assignment-list");
    const PixelProbe probe (picture, 2.0f);
    // The focused row's outline in the tertiary accent, the others in the border colour.
    const auto outlineAt = [&] (Row& r) { return probe.at (centreOf (r).x, (float) panel->getLocalPoint (&r, juce::Point<int>()).y + 0.25f); };
    // Compares saturation with a margin and not exact colours, so the check needs only a clearly
    // more colourful outline on the focused row.
    EXPECT_GT (outlineAt (row (1)).getSaturation(), outlineAt (row (0)).getSaturation() + 0.2f);
}
} // namespace
} // namespace zorel::test
