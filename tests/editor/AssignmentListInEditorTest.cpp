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
#include "support/ui/TextProbes.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
using domain::ModulatorId;
using Row = ModEnginePanel::AssignmentRow;
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
// Both tests rely on target 0 being the first layer's probe: the drag on `probeKnob` must produce
// exactly this route, and `material_1_probe` is its base value.
constexpr auto probeOfLayer1 = static_cast<ModulationTarget> (0);

class AssignmentListInEditor : public test::GuiTest
{
protected:
    // The editor must exist before the window that wraps it. The undo history is cleared after
    // both are built, so that the undo click in the test takes back the drag and not something
    // recorded during construction.
    AssignmentListInEditor()
    {
        editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
        window = std::make_unique<test::DesktopWindow> (*editor);
        processor.getUndoManager().clearUndoHistory();
        pump (30);
    }

    // The window holds a reference to the editor, and the editor one to the processor, so they go
    // in that order. The members are declared in the reverse order for the same reason.
    ~AssignmentListInEditor() override
    {
        window.reset();
        editor.reset();
    }

    ModEnginePanel& panel() { return editor->getControlPanel()->modEnginePanel(); }

    // Copies the assignments out of the rows in display order, so the result stays valid when the
    // panel later rebuilds or removes the rows.
    std::vector<ModulationAssignment> shownRows()
    {
        std::vector<ModulationAssignment> list;
        for (const auto& row : panel().assignmentRows())
            list.push_back (row->assignment());
        return list;
    }

    // `p` is in the coordinates of `c`. The mouse driver is built on the editor, so every point it
    // is given passes through here.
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
    // `panel()` dereferences the control panel unchecked, so a missing one has to stop the test
    // here.
    ASSERT_NE (editor->getControlPanel(), nullptr);
    auto& model = processor.getModulationModel();
    // The expected route starts at `module1`, so that must be the selected source before the drag.
    ASSERT_EQ (editor->selection().selectedSource(), ModulatorId::module1);
    ASSERT_EQ (panel().shownAssignmentView(), ModEnginePanel::AssignmentView::targets);
    ASSERT_TRUE (shownRows().empty());

    auto& knob = editor->getControlPanel()->workbenchPanel().probeKnob;
    const auto centre = inEditor (knob, knob.getLocalBounds().getCentre());
    test::PeerMouse mouse (*editor);
    // y grows downwards, so -30 drags up, which gives the route the positive depth checked below.
    mouse.drag (centre, centre.translated (0.0f, -30.0f), test::leftButton | ctrl);
    const ModulationAssignment route { ModulatorId::module1, probeOfLayer1 };
    ASSERT_TRUE (model.contains (route));
    EXPECT_TRUE (shownRows().empty()) << "the row waits for the notification";
    ASSERT_TRUE (pumpUntil ([&] { return ! shownRows().empty(); }));
    EXPECT_EQ (shownRows(), std::vector<ModulationAssignment> { route });
    // This reference is good only while the row exists, so it is not used after the undo click.
    auto& row = *panel().assignmentRows().front();
    EXPECT_EQ (row.getName(), "M01 / Probe");
    EXPECT_GT (row.rangeControl.displayState.range.max, 0.0f) << "the drag's depth";
    EXPECT_TRUE (row.isFocused()) << "the drag touched the knob's target";
    test::writeSnapshot (test::renderComponent (panel(), 2.0f), "mod-engine-list-after-ctrl-drag");

    auto& setup = editor->getPerformancePanel()->setupPanel;
    // A disabled button ignores clicks, so the test waits until the button shows that there is
    // something to undo.
    ASSERT_TRUE (pumpUntil ([&] { return setup.undoButton.isEnabled(); }));
    // `getBounds()` is relative to the button's parent, hence `setup` and not the button is the
    // component to convert from.
    mouse.click (inEditor (setup, setup.undoButton.getBounds().getCentre()));
    EXPECT_FALSE (model.contains (route));
    ASSERT_TRUE (pumpUntil ([&] { return shownRows().empty(); })) << "undo took the row away";

    mouse.click (inEditor (setup, setup.redoButton.getBounds().getCentre()));
    EXPECT_TRUE (model.contains (route));
    ASSERT_TRUE (pumpUntil ([&] { return ! shownRows().empty(); })) << "redo brought it back";
    // Comparing the whole list also catches a redo that adds the row twice.
    EXPECT_EQ (shownRows(), std::vector<ModulationAssignment> { route });
}
// The columns of a picture area that hold ink of the given colour: from the first to past the last.
juce::Range<int> inkColumns (const juce::Image& picture, juce::Rectangle<int> area, juce::Colour ink)
{
    juce::Range<int> columns;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (test::channelDistance (picture.getPixelAt (x, y), ink) < 90)
            {
                // The first hit replaces the empty range, because a union with (0, 0) would
                // stretch it back to column 0. Hits at columns 12 and 15 give 12 to 16, length 4,
                // so gaps between glyphs count as ink.
                columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.getUnionWith ({ x, x + 1 });
                break;
            }
    return columns;
}

// At 100 percent: a cutoff's low end in Hz keeps only the decimals its box has
// room for (687.437 Hz shows as 687.44 Hz, not cut short), and a route over the whole cycle of the wrapping probe names the
// cycle's top as its upper end, beside a full bar.
TEST_F (AssignmentListInEditor, EndTextsFitTheirBoxesAndAWholeCycleReadsFull)
{
    auto& model = processor.getModulationModel();
    auto* cutoff = processor.getParameterTree().getParameter ("fx_ladder_cutoff");
    // The parameter takes a normalised value, so the frequency is converted first.
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (687.437f));
    auto* probe = processor.getParameterTree().getParameter ("material_1_probe");
    probe->setValueNotifyingHost (0.0f);
    const ModulationAssignment wholeCycle { ModulatorId::module1, probeOfLayer1 };
    const ModulationAssignment toCutoff { ModulatorId::module1, static_cast<ModulationTarget> (64) };
    for (const auto& [a, range] : { std::pair { wholeCycle, domain::ModulationRange { 0.0f, 1.0f } },
                                    std::pair { toCutoff, domain::ModulationRange { 0.0f, 0.3f } } })
    {
        model.add (a);
        model.beginEdit (a, "Set Up");
        model.setRange (a, range);
        model.endEdit (a);
    }
    // Both rows are indexed just below, so both must have arrived.
    ASSERT_TRUE (pumpUntil ([&] { return shownRows().size() == 2; }));
    auto& probeRow = *panel().assignmentRows()[0];
    auto& cutoffRow = *panel().assignmentRows()[1];
    ASSERT_EQ (probeRow.assignment(), wholeCycle);

    EXPECT_EQ (probeRow.lowValueText(), "0.0%");
    EXPECT_EQ (probeRow.highValueText(), "100.0%");
    // A range of 0 to 1 on a wrapping target must stay one full segment and not collapse to an
    // empty one where its ends meet.
    EXPECT_EQ (probeRow.rangeControl.displayState.rangeSegments,
               (std::vector<ModulationDisplayState::Segment> { { 0.0f, 1.0f } }));

    EXPECT_EQ (cutoffRow.lowValueText(), "687.437 Hz");
    const auto boxes = cutoffRow.textBoxes();
    // Establishes that the three-decimal text really does not fit, without which the shortened
    // text below would prove nothing.
    EXPECT_NE (test::fittedLine (Row::valueFont(), cutoffRow.lowValueText(), boxes.low), cutoffRow.lowValueText())
        << "too wide for its box whole";
    const auto [low, high] = cutoffRow.drawnValueTexts();
    EXPECT_EQ (low, "687.44 Hz");
    EXPECT_EQ (test::fittedLine (Row::valueFont(), low, boxes.low, juce::Justification::centredLeft), low);
    EXPECT_EQ (test::fittedLine (Row::valueFont(), high, boxes.high, juce::Justification::centredRight), high);

    // The window as drawn: the whole-cycle row's upper text is as wide as "100.0%", its bar lit end to end.
    const auto picture = test::renderComponent (*editor);
    test::writeSnapshot (picture, "mod-engine-rows-end-texts-100");
    const auto ink = zorelui::instanceAccent (&probeRow, zorelui::color::accentTertiary);
    const auto highArea = editor->getLocalArea (&probeRow, probeRow.textBoxes().high);
    const auto drawn = inkColumns (picture, highArea, ink);
    const auto full = Row::valueFont().getStringWidthFloat ("100.0%");
    // The ink width tells "100.0%" from a wrapped "0.0%" in the picture itself, where the row's
    // text getters cannot vouch for what was painted.
    EXPECT_NEAR ((float) drawn.getLength(), full, 3.0f) << "not " << Row::valueFont().getStringWidthFloat ("0.0%");
    // Takes the brightness at a position from 0 to 1 along a row's bar, at half its height,
    // converted to editor coordinates to find the pixel.
    auto barAt = [&] (Row& row, float position) {
        auto& bar = row.rangeControl;
        const juce::Point<float> onTrack (bar.xOf (position), (float) bar.getHeight() * 0.5f);
        const auto p = editor->getLocalPoint (&bar, onTrack);
        return picture.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y)).getPerceivedBrightness();
    };
    // One sample in each half catches a bar lit at one end only. The cutoff row's bar at 0.25
    // serves as the darker reference for both.
    for (const float position : { 0.25f, 0.75f })
        EXPECT_GT (barAt (probeRow, position), barAt (cutoffRow, 0.25f) + 0.1f) << position;
}
} // namespace
} // namespace zorel
