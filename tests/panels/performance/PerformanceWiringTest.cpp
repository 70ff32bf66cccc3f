// The performance column's wiring in the running editor: every one of the 27
// controls the editor attaches moves its own parameter, and each of the nine
// bound controls shows the range of an assignment made on its own target, both
// when the model is told and when a real Ctrl-drag on the control makes it.

#include "panels/performance/ZoruveziEditorRig.h"
#include "processor/modulation/ModulationModel.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/MouseDrivers.h"

namespace zorel::test
{
namespace
{
// Checks the column's connections in both directions inside a live editor window. The first test
// sets each control and reads its parameter straight back. The other two select a source, create
// assignments target by target and watch each control's modulation view, whose display state
// follows the model by way of the message loop and so has to be pumped for. Assignments are not
// removed between targets, so each pass also checks that the targets still to come show nothing.
class ColumnWiring : public ZoruveziEditorTest
{
protected:
    PerformancePanel& column = *editor->getPerformancePanel();
    DesktopWindow window { *editor };
};

TEST_F (ColumnWiring, EveryAttachedControlMovesItsOwnParameter)
{
    // The tables below hold 19 sliders, 5 buttons and 3 combo boxes, 27 in all. A control attached
    // without a row here fails this count, which is the reminder to add one.
    ASSERT_EQ (editor->numParameterAttachments(), 27);
    auto& selector = column.selectorPanel;
    auto& engine = column.zoruveziPanel;
    auto& scheduler = engine.scheduler;
    auto& cloud = column.grainCloudPanel;
    auto& meter = cloud.outputMeter;

    struct SliderRow
    {
        juce::Slider* slider;
        const char* id;
    };
    const SliderRow sliders[] = {
        { &selector.materialSelector, "material_selector" },
        { &selector.randomnessSlider, "material_randomness" },
        { &engine.probeKnob.primarySlider, "zoruvezi_probe" },
        { &engine.fragmentKnob.primarySlider, "zoruvezi_fragment" },
        { &engine.magKnob.primarySlider, "zoruvezi_magnify" },
        { &scheduler.densityKnob.primarySlider, "zoruvezi_density" },
        { &scheduler.characterKnob.primarySlider, "scheduler_character" },
        { &engine.pitchKnob.primarySlider, "zoruvezi_pitch" },
        { &cloud.widthSlider, "zoruvezi_width" },
        { &cloud.panSlider, "zoruvezi_pan" },
        { &cloud.macroXRail, "grain_cloud_x" },
        { &cloud.macroYRail, "grain_cloud_y" },
        { &cloud.macroKnob1.primarySlider, "macro_1" },
        { &cloud.macroKnob2.primarySlider, "macro_2" },
        { &engine.directionControl.directionSlider, "zoruvezi_drift" },
        { &engine.envelope.fadeInSlider, "zoruvezi_fade_in" },
        { &engine.envelope.fadeOutSlider, "zoruvezi_fade_out" },
        { &meter.gain(), "output_gain" },
        { &meter.threshold(), "output_limiter_ceiling" },
    };
    // Nothing is reset between rows, so each one compares with the value read just before its own
    // change.
    for (const auto& row : sliders)
    {
        const auto before = parameter (row.id).getValue();
        // Aims for the other half of the travel, so the move is never too small to see: 0.3 goes
        // to 0.8, and 0.5 goes to 0.2.
        const auto target = before < 0.5f ? 0.8 : 0.2;
        // The proportion is turned into the slider's own units, which lets one target serve every
        // range and skew. The synchronous notice reaches the attachment within this call, so the
        // parameter can be read on the next line without pumping.
        row.slider->setValue (row.slider->proportionOfLengthToValue (target), juce::sendNotificationSync);
        EXPECT_NE (parameter (row.id).getValue(), before) << row.id;
    }

    struct ButtonRow
    {
        juce::Button* button;
        const char* id;
    };
    for (const auto& row : { ButtonRow { &selector.droneButton, "drone_mode" }, ButtonRow { &engine.unifiedButton, "fragment_unified" },
                             ButtonRow { &scheduler.syncToggle, "spawn_sync_mode" }, ButtonRow { &scheduler.singleToggle, "scheduler_single" },
                             ButtonRow { &meter.stageSwitch(), "output_limiter_enabled" } })
    {
        const auto before = on (row.id);
        // Flips the button's own state, then looks for a change in the parameter, so no row has to
        // know its default.
        row.button->setToggleState (! row.button->getToggleState(), juce::sendNotificationSync);
        EXPECT_NE (on (row.id), before) << row.id;
    }

    struct ComboRow
    {
        juce::ComboBox* box;
        const char* id;
    };
    for (const auto& row : { ComboRow { &engine.envelope.shapeCombo, "zoruvezi_shape" }, ComboRow { &scheduler.modeCombo, "scheduler_mode" },
                             ComboRow { &scheduler.quantizeCombo, "scheduler_quantize" } })
    {
        // With a single item the step below would land on the same index, and with none it would
        // divide by zero.
        ASSERT_GT (row.box->getNumItems(), 1) << row.id;
        const auto before = choice (row.id);
        // Wraps from the last item to the first: of three items, index 2 gives (2 + 1) % 3 = 0. A
        // box with nothing selected has index -1 and also goes to 0.
        const auto next = (row.box->getSelectedItemIndex() + 1) % row.box->getNumItems();
        row.box->setSelectedItemIndex (next, juce::sendNotificationSync);
        EXPECT_NE (choice (row.id), before) << row.id;
    }
}

TEST_F (ColumnWiring, EachBoundControlShowsTheRangeOnItsOwnTarget)
{
    // Matches the nine target numbers listed in the loops below; a new binding needs its number
    // added to them.
    EXPECT_EQ (editor->numTargetBindings(), 9);
    auto& model = processor.getModulationModel();
    // The assignments below start from this same source, so the views have a range of the selected
    // source to show.
    editor->selection().select (domain::ModulatorId::macroX);
    for (const auto target : { 12, 13, 14, 15, 67, 68, 69, 70, 71 })
    {
        auto* view = column.modulationViewFor (target);
        ASSERT_NE (view, nullptr) << target;
        EXPECT_TRUE (static_cast<bool> (view->onAmountChanged)) << target << " is bound";
        // An empty state and a state whose exists flag is false both count as showing no range.
        EXPECT_FALSE (view->displayState.has_value() && view->displayState->exists) << target;

        model.addWithDefaultRange ({ domain::ModulatorId::macroX, *toModulationTarget (target) });
        ASSERT_TRUE (pumpUntil ([view] { return view->displayState.has_value() && view->displayState->exists; }))
            << target;
        // Earlier targets keep their assignments, so only higher numbers can still be blank: at 14
        // the loop checks 15 and 67 to 71. This relies on the outer list being in ascending order.
        for (const auto other : { 12, 13, 14, 15, 67, 68, 69, 70, 71 })
            if (other > target)
            {
                const auto* untouched = column.modulationViewFor (other);
                EXPECT_FALSE (untouched->displayState.has_value() && untouched->displayState->exists) << other;
            }
    }
}
TEST_F (ColumnWiring, ACtrlDragOnEachBoundControlAssignsTheSelectedSourceToItsOwnTarget)
{
    auto& model = processor.getModulationModel();
    editor->selection().select (domain::ModulatorId::macroY);
    // Lets the message loop run after the selection and before the first press.
    pump (50);
    const int targets[] = { 12, 13, 14, 15, 67, 68, 69, 70, 71 };
    // Grows by one target per pass, and serves both as the expected count and as the list of
    // controls allowed to show a range.
    std::vector<int> assigned;
    for (const auto target : targets)
    {
        // Adds the target number to any failure in this pass, including the asserts that carry no
        // message.
        SCOPED_TRACE (target);
        auto* view = column.modulationViewFor (target);
        ASSERT_NE (view, nullptr);
        auto& control = view->modulationComponent();
        // A press sent through the window cannot reach a control that is hidden or has a hidden
        // parent.
        ASSERT_TRUE (control.isShowing());

        // Through the window, so the press lands on whatever the column shows there.
        const auto centre = control.getLocalBounds().getCentre().toFloat();
        PeerMouse mouse (control);
        // Moves right and up at once, so a control that reads either axis sees a change.
        mouse.drag (centre, centre.translated (12.0f, -24.0f), leftButton | juce::ModifierKeys::ctrlModifier);
        const ModulationAssignment made { domain::ModulatorId::macroY, *toModulationTarget (target) };
        // Checked without pumping: the model has to hold the assignment by the time the drag
        // returns.
        ASSERT_TRUE (model.contains (made)) << "the drag assigns the selected source to the control's own target";
        // An assignment created with no depth would pass the check above, so this shows that the
        // movement counted and not just the press.
        EXPECT_NE (model.amount (made), 0.0f) << "and sets a depth";
        assigned.push_back (target);
        // On the third pass the source must have exactly three assignments; a drag that also hit a
        // neighbouring target would make it four.
        EXPECT_EQ (model.assignmentsForSource (domain::ModulatorId::macroY).size(), assigned.size()) << "and nothing else";
        ASSERT_TRUE (pumpUntil ([view] { return view->displayState.has_value() && view->displayState->exists; }))
            << "the control shows the range";
        // Looks targets up in the list instead of comparing numbers, so this check does not depend
        // on their order. After 12 and 13, the other seven must still be blank.
        for (const auto other : targets)
            if (std::find (assigned.begin(), assigned.end(), other) == assigned.end())
            {
                const auto* untouched = column.modulationViewFor (other);
                EXPECT_FALSE (untouched->displayState.has_value() && untouched->displayState->exists) << other;
            }
    }
}
} // namespace
} // namespace zorel::test
