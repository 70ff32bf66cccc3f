// A control bound to a layer target through the real model and selection of a
// processor: its gestures become named undo steps, its menu edits the target's
// routes, live values show only when they can be trusted, and the binding
// leaves the control as it found it.

#include <memory>

#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "ui/BoundSlider.h"
#include "ui/ModulationTargetBinding.h"
#include "ui/ModulationUiRig.h"
#include "ui/ZorelModulationKnob.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorId;

constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr auto target = plainTarget; // layer 1's pan

// A menu id for a source is a command number plus this offset. The commands run from 100 to 105,
// so steps of ten keep the ids of different slots apart: for slot index 3, Bypass is 130.
int slotBase (ModulatorId s)
{
    return 10 * domain::slotIndex (s);
}

// Binds a test slider to a target of the rig. Mouse gestures on the slider and answers given to
// the recorded menu pass through the binding, and the tests then read the model, the selection and
// the undo history.
class Binding : public GuiTest
{
protected:
    Binding()
    {
        // A Ctrl-drag edits the route from the selected source, so the tests start with one
        // selected.
        rig.selection.select (ModulatorId::macroX);
        rig.setBase (target, 0.5f);
    }

    void bind (ModulationTarget t = target)
    {
        // The new binding is built before the assignment destroys the old one, and a binding
        // clears the slider's callbacks as it goes. A test that binds twice must therefore call
        // binding.reset() first, or the old binding would wipe what the new one has just set.
        binding = std::make_unique<ModulationTargetBinding> (rig.parameters, rig.model, rig.selection, view, t);
        // Clears the steps made while preparing the model. Routes a test needs are therefore set
        // up before bind(), unless the test clears the history itself.
        rig.undo.clearUndoHistory();
    }

    ModulationAssignment a (ModulatorId s, ModulationTarget t = target) const { return { s, t }; }
    juce::StringArray steps() const { return rig.undo.getUndoDescriptions(); }

    // Uses a mouse of its own for the right click, so the state of the fixture's mouse is not
    // disturbed.
    void openMenu() { HeadlessMouse (view).click ({ 10.0f, 10.0f }, rightButton); }

    ModulationUiRig rig;
    MenuRecorder menus;
    BoundSlider view;
    // Declared after the rig and the slider so that it is destroyed before them: its destructor
    // still closes an open edit and resets the slider.
    std::unique_ptr<ModulationTargetBinding> binding;
    HeadlessMouse mouse { view };
};

TEST_F (Binding, ACtrlDragOfAnyLengthIsOneEditModulationStep)
{
    bind();
    for (const int moves : { 1, 5, 40 })
    {
        SCOPED_TRACE (moves);
        rig.undo.clearUndoHistory();
        // The drag covers as many pixels as it has moves, so the cases run from a single one-pixel
        // move to forty. However many changes arrive, they must share one step.
        mouse.drag ({ 10.0f, 20.0f }, { 10.0f, 20.0f - (float) moves }, leftButton | ctrl, moves);
        EXPECT_EQ (steps(), juce::StringArray ("Edit Modulation"));
        // No route was set up, so the first drag must have created the assignment itself.
        EXPECT_TRUE (rig.model.contains (a (ModulatorId::macroX)));
        mouse.advance (1000);
    }
    EXPECT_EQ (rig.selection.focusedTarget(), target);
}

// The read-out beside a Ctrl-dragged knob shows the amount each move just set,
// not the one of the last change notice.
TEST_F (Binding, AKnobsRangeReadOutFollowsACtrlDragAtOnce)
{
    rig.route (ModulatorId::macroX, target, 0.0f, 0.1f, ModulationPolarity::unipolar);
    juce::Component host;
    host.setSize (200, 200);
    ZorelModulationKnob knob ("Pan", ZorelModulationKnob::ValueMode::Linear);
    knob.setBounds (20, 20, 68, 76);
    host.addAndMakeVisible (knob);
    // This binding serves the knob in place of the fixture's slider. As a local declared after the
    // knob, it is gone before the knob is destroyed.
    const ModulationTargetBinding knobBinding (rig.parameters, rig.model, rig.selection, knob, target);
    rig.deliver();

    HeadlessMouse knobMouse (knob.primarySlider);
    const auto centre = knob.primarySlider.getLocalBounds().toFloat().getCentre();
    knobMouse.press (centre, leftButton | ctrl);
    // Two moves are needed: a read-out that lags by one change would show the amount of the first
    // move during the second.
    for (const float up : { 10.0f, 25.0f })
    {
        SCOPED_TRACE (up);
        knobMouse.dragTo (centre - juce::Point<float> (0.0f, up));
        // The text is taken before the notice is delivered. Afterwards the read-out is refreshed
        // from the model, and the two texts must agree.
        const auto during = knob.readout().text;
        rig.deliver();
        knob.showRangeReadout();
        EXPECT_EQ (during, knob.readout().text) << "what the model holds once its notice arrived";
    }
    knobMouse.release();
}

TEST_F (Binding, ACtrlWheelNotchIsOneStepOfTheWheelScale)
{
    rig.route (ModulatorId::macroX, target, 0.0f, 0.1f, ModulationPolarity::unipolar);
    bind();
    mouse.wheel ({ 10.0f, 10.0f }, 0.2f, ctrl);
    EXPECT_EQ (steps(), juce::StringArray ("Edit Modulation"));
    // The route starts at 0.1 of the target's scale and the notch adds 0.02 of the slider's wheel
    // scale. Including both factors keeps the check right for targets whose scale is not 1.
    EXPECT_NEAR (rig.model.amount (a (ModulatorId::macroX)), 0.1f * rig.scaleOf (target) + 0.02f * view.wheelScale,
                 1.0e-5f);
    EXPECT_EQ (view.amountScale, describeTarget (target).displayScale);
}

TEST_F (Binding, TheMenuListsRoutesAddableSourcesAndClearAll)
{
    rig.route (ModulatorId::macroX, target, -0.1f, 0.1f, ModulationPolarity::bipolar);
    rig.route (ModulatorId::macroY, target, 0.0f, 0.2f, ModulationPolarity::unipolar);
    rig.model.setBypassed (a (ModulatorId::macroY), true);
    bind();
    openMenu();

    struct Expected
    {
        ModulatorId source;
        bool centerEnabled, bypassTicked, selectTicked;
    };
    // macroX is bipolar and selected, so Center Range is enabled and Select is ticked. macroY is
    // unipolar and bypassed, which gives the opposite in all three columns.
    for (const auto& e : { Expected { ModulatorId::macroX, true, false, true },
                           Expected { ModulatorId::macroY, false, true, false } })
    {
        const auto* sub = menus.find (rig.model.sourceName (e.source));
        ASSERT_NE (sub, nullptr);
        // Must stop the test on failure, because the checks below index all five rows.
        ASSERT_EQ (sub->subMenu.size(), 5u);
        const auto base = slotBase (e.source);
        // The rows are in menu order, which is not the order of the ids: Reset Mod Range is 103
        // and stands before Clear, which is 102.
        const std::pair<const char*, int> rows[] = { { "Bypass", 100 }, { "Select", 101 }, { "Reset Mod Range", 103 },
                                                     { "Clear", 102 },  { "Center Range", 105 } };
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ (sub->subMenu[i].text, rows[i].first);
            EXPECT_EQ (sub->subMenu[i].id, rows[i].second + base);
        }
        EXPECT_EQ (sub->subMenu[0].ticked, e.bypassTicked);
        EXPECT_EQ (sub->subMenu[1].ticked, e.selectTicked);
        EXPECT_EQ (sub->subMenu[4].enabled, e.centerEnabled);
    }

    const auto* add = menus.find ("Add Mod");
    ASSERT_NE (add, nullptr);
    ASSERT_FALSE (add->subMenu.empty());
    EXPECT_EQ (add->subMenu[0].text, rig.model.sourceName (ModulatorId::macro1));
    // An entry under Add Mod has the command number 104 plus the offset of the source it would
    // add.
    EXPECT_EQ (add->subMenu[0].id, 104 + slotBase (ModulatorId::macro1));
    const auto* clearAll = menus.find ("Clear All Mods");
    ASSERT_NE (clearAll, nullptr);
    EXPECT_EQ (clearAll->id, 1000);
    EXPECT_TRUE (clearAll->enabled);
    EXPECT_EQ (menus.items().back().text, "Clear All Mods");

    // Without routes there is nothing to clear.
    binding.reset();
    // Both routes go while nothing is bound, and the menu is then opened again, because the
    // recorded one still describes the old state.
    rig.model.remove (a (ModulatorId::macroX));
    rig.model.remove (a (ModulatorId::macroY));
    bind();
    openMenu();
    // The entry stays in the menu and is merely disabled, so it can still be found by its text.
    EXPECT_FALSE (menus.find ("Clear All Mods")->enabled);
}

TEST_F (Binding, ClearAllModsIsOneStepAndOnePublicationAndUndoRestoresEveryRoute)
{
    rig.route (ModulatorId::macroX, target, -0.1f, 0.1f, ModulationPolarity::bipolar);
    rig.route (ModulatorId::macroY, target, 0.0f, 0.2f, ModulationPolarity::unipolar);
    rig.route (ModulatorId::module1, target, -0.3f, 0.0f, ModulationPolarity::unipolar);
    // This route has the same source but another target. Clearing by source, not by target, would
    // remove it too.
    rig.route (ModulatorId::macroX, wrappingTarget, 0.0f, 0.2f, ModulationPolarity::unipolar);
    bind();
    // Taken after all routes are in place. The undo must bring back exactly this state, including
    // ranges and polarities.
    const auto before = rig.canonicalXml();
    const auto publications = rig.model.publicationCount();

    openMenu();
    menus.answer (1000);

    EXPECT_EQ (steps(), juce::StringArray ("Clear All Target Modulation"));
    // Three routes are removed but the model publishes once, so the removal has to be handled as
    // one change and not route by route.
    EXPECT_EQ (rig.model.publicationCount(), publications + 1);
    EXPECT_TRUE (rig.model.assignmentsForTarget (target).empty());
    EXPECT_TRUE (rig.model.contains (a (ModulatorId::macroX, wrappingTarget)));

    rig.undo.undo();
    EXPECT_EQ (rig.canonicalXml(), before);
}

TEST_F (Binding, MenuCommandsEditTheCapturedAssignment)
{
    struct Case
    {
        const char* name;
        int id;
        // Tells from the rig whether the command had its effect, so that one loop can check
        // commands that change quite different things.
        std::function<bool (ModulationUiRig&)> holds;
        const char* step; // nullptr: none
    };
    const auto x = a (ModulatorId::macroX);
    // The ids of the macroX commands are written without an offset, which relies on its slot index
    // being 0. Ids 2 and 3 belong to the control's own menu entries and act on the selected
    // source.
    const Case cases[] = {
        { "bypass", 100, [x] (ModulationUiRig& r) { return r.model.bypassed (x); }, "Bypass Modulation Assignment" },
        { "clear", 102, [x] (ModulationUiRig& r) { return ! r.model.contains (x); }, "Remove Modulation Target" },
        { "reset range", 103, [x] (ModulationUiRig& r) { return r.model.range (x) == domain::ModulationRange {}; },
          "Reset Mod Range" },
        { "center range", 105,
          [x] (ModulationUiRig& r) { return r.model.range (x).min == -r.model.range (x).max; },
          "Center Modulation Range" },
        { "control's range reset", 2,
          [x] (ModulationUiRig& r) { return r.model.range (x) == domain::ModulationRange {}; }, "Reset Mod Range" },
        { "control's polarity switch", 3,
          [x] (ModulationUiRig& r) { return r.model.polarity (x) == ModulationPolarity::unipolar; },
          "Change Modulation Polarity" },
        { "add", 104 + slotBase (ModulatorId::macro1),
          [] (ModulationUiRig& r) {
              // Adding a source also selects it, so that the next drag edits the new route.
              return r.model.contains ({ ModulatorId::macro1, target })
                     && r.selection.selectedSource() == ModulatorId::macro1;
          },
          "Add Modulation Target" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        binding.reset();
        // The add case leaves macro1 selected, so the selection is put back for every case.
        rig.selection.select (ModulatorId::macroX);
        for (const auto s : { ModulatorId::macroX, ModulatorId::macro1 })
            rig.model.remove (a (s));
        // The range is bipolar and off centre, so that each command has something to change:
        // centring makes the ends equal in size, a reset empties the range and the switch makes it
        // unipolar.
        rig.route (ModulatorId::macroX, target, -0.05f, 0.15f, ModulationPolarity::bipolar);
        bind();
        openMenu();
        menus.answer (c.id);
        EXPECT_TRUE (c.holds (rig));
        EXPECT_EQ (steps(), c.step != nullptr ? juce::StringArray (c.step) : juce::StringArray());
    }
}

TEST_F (Binding, CommandsForAReplacedSourceDoNothing)
{
    constexpr auto module = ModulatorId::module1;
    rig.selection.select (module);
    rig.route (module, target, 0.0f, 0.2f, ModulationPolarity::unipolar);
    bind();
    // The menu is opened while the first module is in place, so its commands belong to that
    // module.
    openMenu();
    rig.replaceModule (module);
    // The new module gets a route with the same slot and target. A command that went by slot alone
    // would find this route and change it.
    rig.route (module, target, 0.0f, 0.3f, ModulationPolarity::unipolar);
    rig.undo.clearUndoHistory();

    // Ids from 100 up carry the slot offset, while 2 and 3 are the control's own entries and have
    // none.
    for (const int id : { 100, 102, 103, 105, 2, 3 })
        menus.answer (id + (id >= 100 ? slotBase (module) : 0));
    EXPECT_TRUE (steps().isEmpty());
    // The maximum is still the 0.3 of the new route, so neither a reset, a clear nor a centring
    // reached it.
    EXPECT_NEAR (rig.model.range (a (module)).max, 0.3f * rig.scaleOf (target), 1.0e-5f);
}

TEST_F (Binding, ResetValueIsOneCompleteHostGesture)
{
    bind();
    auto& parameter = rig.parameter (target);
    // Moves the parameter off its default before the probe is attached, so the reset has something
    // to do and this change is not counted.
    parameter.setValueNotifyingHost (0.9f);
    GestureProbe gestures (parameter);
    openMenu();
    menus.answer (1);
    const auto counts = gestures.counts (describeTarget (target).parameterId);
    EXPECT_EQ (counts.begins, 1);
    EXPECT_EQ (counts.ends, 1);
    EXPECT_FLOAT_EQ (parameter.getValue(), parameter.getDefaultValue());
}

TEST_F (Binding, WithoutASelectedSourceADragDoesNothingButThePressFocusesTheTarget)
{
    // This test sends its events through a real window, so it cannot run without a display.
    ASSERT_TRUE (hasDisplay());
    rig.selection.select (std::nullopt);
    bind();
    DesktopWindow window (view);
    PeerMouse peer (view);
    peer.drag ({ 10.0f, 20.0f }, { 10.0f, 5.0f }, leftButton | ctrl);
    // Lets the message loop run, so that the events sent to the window are handled before the
    // checks.
    pump (20);

    // The press focuses the target even though there is no source whose amount the drag could
    // edit.
    EXPECT_EQ (rig.selection.focusedTarget(), target);
    EXPECT_TRUE (rig.model.assignmentsForTarget (target).empty());
    EXPECT_TRUE (steps().isEmpty());
}

TEST_F (Binding, ReplacingTheEditedModuleMidDragEndsTheGesture)
{
    constexpr auto module = ModulatorId::module1;
    rig.selection.select (module);
    bind();
    mouse.press ({ 10.0f, 20.0f }, leftButton | ctrl);
    mouse.dragTo ({ 10.0f, 10.0f });
    // The assignment did not exist before; the drag has just created it, so there is an open edit
    // when the module is replaced.
    EXPECT_TRUE (rig.model.contains (a (module)));

    rig.replaceModule (module);
    // The binding learns of the replacement from the delivered notice and then cancels the
    // slider's gesture, once.
    rig.deliver();
    EXPECT_EQ (view.cancels, 1);
    EXPECT_FALSE (view.dragging);

    // The rest of the drag reaches no assignment.
    mouse.dragTo ({ 10.0f, 0.0f });
    mouse.release();
    EXPECT_FALSE (rig.model.contains (a (module)));
    // Newest first: the edit was closed as a step of its own and the replacement follows it. The
    // moves after that added nothing.
    EXPECT_EQ (steps(), juce::StringArray ({ "Replace Module", "Edit Modulation" }));
}

TEST_F (Binding, DestroyedMidGestureItClosesTheEditAndLeavesTheControlUnbound)
{
    rig.route (ModulatorId::macroX, target, 0.0f, 0.1f, ModulationPolarity::unipolar);
    bind();
    EXPECT_TRUE (view.displayState.has_value());
    EXPECT_EQ (modulationTargetOf (view), targetIndex (target));
    mouse.press ({ 10.0f, 20.0f }, leftButton | ctrl);
    mouse.dragTo ({ 10.0f, 10.0f });

    // Destroying the binding in the middle of a drag must do what a release would have done for
    // the edit, and also cancel the slider's gesture.
    binding.reset();
    EXPECT_EQ (view.cancels, 1);
    EXPECT_FALSE (view.displayState.has_value());
    EXPECT_FALSE (view.liveValue.has_value());
    // A callback left in place would call into the destroyed binding, so each of them must be
    // empty.
    EXPECT_FALSE (view.onAmountChanged || view.onGestureBegin || view.onGestureEnd || view.amountProvider
                  || view.menuItemsProvider || view.menuCommandProvider || view.rangeModeProvider
                  || view.onRangeReset || view.onRangeModeChanged);
    EXPECT_EQ (modulationTargetOf (view), -1);
    EXPECT_EQ (steps(), juce::StringArray ("Edit Modulation"));

    // The edit is closed: a later change is a step of its own.
    rig.model.setBypassed (a (ModulatorId::macroX), true);
    // If the edit were still open, the bypass would join it and the count would stay at 1.
    EXPECT_EQ (rig.undo.getUndoDescriptions().size(), 2);
}

TEST_F (Binding, LiveValuesShowOnlyWhatCanBeTrusted)
{
    struct Case
    {
        const char* name;
        ModulationTarget target;
        int steps;
        std::function<void (ModulationUiRig&, domain::ModulationTargetValue&)> prepare;
        std::optional<float> expected;
    };
    // Builds a value that passes every check: one routed source, its current generation and a
    // valid position. Each rejected case then spoils a single thing, so the reason for the
    // rejection is clear.
    const auto routed = [] (ModulationUiRig& r, domain::ModulationTargetValue& v, ModulationTarget t) {
        r.route (ModulatorId::macroX, t, 0.0f, 0.2f, ModulationPolarity::unipolar);
        v.sources = 1;
        // Read after the route is made, so that the generation matches the configuration the
        // binding will compare it with.
        v.generations[0] = r.model.configuration (ModulatorId::macroX).generation;
        v.contributions[0] = 0.2f * describeTarget (t).displayScale;
        v.position = 0.6f;
        v.valid = true;
    };
    // Shown values are cut to steps of 1/512: 0.6 * 512 = 307.2 gives 307/512. For the wrapping
    // target, 0.9 + 0.2 = 1.1 wraps to 0.1, and 51.2 becomes 51/512; the position of 0.6 plays no
    // part there.
    const Case cases[] = {
        { "trusted", target, 0, [&] (auto& r, auto& v) { routed (r, v, target); }, 307.0f / 512.0f },
        { "negative position", target, 0,
          [&] (auto& r, auto& v) {
              routed (r, v, target);
              v.position = -1.0f;
          },
          std::nullopt },
        { "bypassed source", target, 0,
          [&] (auto& r, auto& v) {
              routed (r, v, target);
              r.model.setSourceBypassed (ModulatorId::macroX, true);
          },
          std::nullopt },
        { "stale configuration", target, 0,
          [&] (auto& r, auto& v) {
              routed (r, v, target);
              v.generations[0] += 1;
          },
          std::nullopt },
        { "source outside the mask", target, 0,
          [&] (auto& r, auto& v) {
              routed (r, v, target);
              // The value 3 sets the bits of two sources, but macroY has no route to the target.
              // Its generation is correct, so the missing route alone must cause the rejection.
              v.sources = 3;
              v.generations[1] = r.model.configuration (ModulatorId::macroY).generation;
          },
          std::nullopt },
        { "wrapped from base and contributions", wrappingTarget, 0,
          [&] (auto& r, auto& v) {
              r.setBase (wrappingTarget, 0.9f);
              routed (r, v, wrappingTarget);
          },
          51.0f / 512.0f },
        { "wrapped on a five-step knob", wrappingTarget, 5,
          [&] (auto& r, auto& v) {
              r.setBase (wrappingTarget, 0.9f);
              routed (r, v, wrappingTarget);
          },
          0.0f },
        { "wrapped on a one-step knob", wrappingTarget, 1,
          [&] (auto& r, auto& v) {
              // Here 0.6 + 0.2 = 0.8 does not wrap, yet a knob with a single step has one position
              // to show, which is 0.
              r.setBase (wrappingTarget, 0.6f);
              routed (r, v, wrappingTarget);
          },
          0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        binding.reset();
        // Undoes the bypassed source case, which would otherwise make all later cases fail.
        rig.model.setSourceBypassed (ModulatorId::macroX, false);
        view.steps = c.steps;
        domain::ModulationTargetValue value;
        c.prepare (rig, value);
        bind (c.target);

        // Stored as if it had just arrived, so the test can see that a rejected value is also
        // cleared from the binding and not kept for later.
        binding->lastValue = value;
        binding->applyLiveValue (binding->lastValue);
        // Stops here if the two disagree, because the next check reads both optionals.
        ASSERT_EQ (view.liveValue.has_value(), c.expected.has_value());
        if (c.expected)
            EXPECT_FLOAT_EQ (*view.liveValue, *c.expected);
        else
            EXPECT_EQ (binding->lastValue, domain::ModulationTargetValue {});
    }
}

TEST (ModulationTargetIndex, TheFirstPropertyPresentDecidesAndOnlyTargetsCount)
{
    struct Case
    {
        juce::var bound, discovery;
        int expected;
    };
    // Valid indices end at 113. An unusable first property does not fall back to the second: 114
    // with 5 gives -1, not 5. The text "7" is refused as well, since it is not a number.
    const Case cases[] = {
        { {}, {}, -1 },      { {}, 5, 5 },        { 7, 5, 7 },          { 113, {}, 113 },
        { 114, 5, -1 },      { -3, 5, -1 },       { {}, 200, -1 },      { "7", {}, -1 },
    };
    for (const auto& c : cases)
    {
        juce::Component component;
        // An empty entry in the table means that the property is not set at all, which is
        // different from setting it to an unusable value.
        if (! c.bound.isVoid())
            component.getProperties().set (modulationTargetIndexProperty, c.bound);
        if (! c.discovery.isVoid())
            component.getProperties().set (modulationDiscoveryTargetIndexProperty, c.discovery);
        EXPECT_EQ (modulationTargetOf (component), c.expected) << c.bound.toString() << " / " << c.discovery.toString();
    }
}
} // namespace
} // namespace zorel::test
