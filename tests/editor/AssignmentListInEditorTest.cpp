// The Mod Engine's assignment list in the running editor: a Ctrl-drag on a
// workbench knob makes a route whose row appears once the model's notifications
// are delivered, and the editor's undo and redo buttons take the row away and
// bring it back.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "panels/modengine/AssignmentRow.h"
#include "processor/PluginProcessor.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Snapshots.h"

namespace zorel
{
namespace
{
using domain::ModulatorId;
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
constexpr auto probeOfLayer1 = static_cast<ModulationTarget> (0);

class AssignmentListInEditor : public test::GuiTest
{
protected:
    AssignmentListInEditor()
    {
        editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
        window = std::make_unique<test::DesktopWindow> (*editor);
        processor.getUndoManager().clearUndoHistory();
        pump (30);
    }

    ~AssignmentListInEditor() override
    {
        window.reset();
        editor.reset();
    }

    ModEnginePanel& panel() { return editor->getControlPanel()->modEnginePanel(); }

    std::vector<ModulationAssignment> shownRows()
    {
        std::vector<ModulationAssignment> list;
        for (const auto& row : panel().assignmentRows())
            list.push_back (row->assignment());
        return list;
    }

    juce::Point<float> inEditor (juce::Component& c, juce::Point<int> p)
    {
        return editor->getLocalPoint (&c, p).toFloat();
    }

    ZorelAudioProcessor processor;
    std::unique_ptr<ZorelAudioProcessorEditor> editor;
    std::unique_ptr<test::DesktopWindow> window;
};

TEST_F (AssignmentListInEditor, ACtrlDragOnAWorkbenchKnobAddsARowAndUndoAndRedoFollow)
{
    ASSERT_NE (editor->getControlPanel(), nullptr);
    auto& model = processor.getModulationModel();
    ASSERT_EQ (editor->selection().selectedSource(), ModulatorId::module1);
    ASSERT_EQ (panel().shownAssignmentView(), ModEnginePanel::AssignmentView::targets);
    ASSERT_TRUE (shownRows().empty());

    auto& knob = editor->getControlPanel()->workbenchPanel().probeKnob;
    const auto centre = inEditor (knob, knob.getLocalBounds().getCentre());
    test::PeerMouse mouse (*editor);
    mouse.drag (centre, centre.translated (0.0f, -30.0f), test::leftButton | ctrl);
    const ModulationAssignment route { ModulatorId::module1, probeOfLayer1 };
    ASSERT_TRUE (model.contains (route));
    EXPECT_TRUE (shownRows().empty()) << "the row waits for the notification";
    ASSERT_TRUE (pumpUntil ([&] { return ! shownRows().empty(); }));
    EXPECT_EQ (shownRows(), std::vector<ModulationAssignment> { route });
    auto& row = *panel().assignmentRows().front();
    EXPECT_EQ (row.getName(), "M01 / Probe");
    EXPECT_GT (row.rangeControl.displayState.range.max, 0.0f) << "the drag's depth";
    EXPECT_TRUE (row.isFocused()) << "the drag touched the knob's target";
    test::writeSnapshot (test::renderComponent (panel(), 2.0f), "mod-engine-list-after-ctrl-drag");

    auto& setup = editor->getPerformancePanel()->setupPanel;
    ASSERT_TRUE (pumpUntil ([&] { return setup.undoButton.isEnabled(); }));
    mouse.click (inEditor (setup, setup.undoButton.getBounds().getCentre()));
    EXPECT_FALSE (model.contains (route));
    ASSERT_TRUE (pumpUntil ([&] { return shownRows().empty(); })) << "undo took the row away";

    mouse.click (inEditor (setup, setup.redoButton.getBounds().getCentre()));
    EXPECT_TRUE (model.contains (route));
    ASSERT_TRUE (pumpUntil ([&] { return ! shownRows().empty(); })) << "redo brought it back";
    EXPECT_EQ (shownRows(), std::vector<ModulationAssignment> { route });
}
} // namespace
} // namespace zorel
