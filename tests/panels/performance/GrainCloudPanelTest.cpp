// The grain-cloud panel in the running editor: macro renames through the marker
// labels into the model, the macro controls selecting their sources through the
// editor's handler while still dragging, and the panel's layout at its limits.

#include "panels/performance/ZoruveziEditorRig.h"
#include "processor/modulation/ModulationModel.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"
#include "support/ui/Snapshots.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorId;

// Drives the grain-cloud panel with mouse input through a live editor window, then lays out a bare
// panel at chosen sizes. Input goes in at the markers, knobs and rails, and results are read back
// from the modulation model, the editor's source selection and the parameters. A name travels from
// the marker's text editor to its label and the model, and the model's notice returns to the panel
// on the message loop, so the rename tests pump before reading what depends on it. The fixture's
// members lean on the editor its base class supplies.
class GrainCloudPanelTest : public ZoruveziEditorTest
{
protected:
    GrainCloudPanel& cloud = editor->getPerformancePanel()->grainCloudPanel;
    DesktopWindow window { *editor };

    // The marker index doubles as the enum value: 0 is macroX, 2 is macro1 and 3 is macro2, so
    // reordering ModulatorId breaks these tests.
    juce::String modelName (int i) { return processor.getModulationModel().sourceName (static_cast<ModulatorId> (i)); }

    // Returns null when the double click opened no editor, so callers assert on it first. The
    // label owns the editor, and the pointer dies once the label hides it.
    juce::TextEditor* openEditor (int marker)
    {
        PeerMouse mouse (cloud.markers[(size_t) marker]);
        mouse.doubleClick (cloud.markers[(size_t) marker].getLocalBounds().getCentre().toFloat());
        return cloud.markers[(size_t) marker].nameLabel.getCurrentTextEditor();
    }
};

TEST_F (GrainCloudPanelTest, RenamesAreKeptUpperCaseAndShortAndTheDefaultShowsEmpty)
{
    struct Row
    {
        int marker;
        const char* typed;
        const char* label;
        const char* model;
    };
    // The 13 letters of "averylongname" are cut to 10. Empty text falls back to the default name
    // in the model, and "m2" becomes marker 3's default once upper-cased, so both leave the label
    // empty.
    const Row rows[] = {
        { 0, "drift", "DRIFT", "DRIFT" },
        { 1, "averylongname", "AVERYLONGN", "AVERYLONGN" },
        { 2, "", "", "M1" },
        { 3, "m2", "", "M2" },
    };
    for (const auto& r : rows)
    {
        auto* textEditor = openEditor (r.marker);
        ASSERT_NE (textEditor, nullptr) << r.marker;
        textEditor->insertTextAtCaret (r.typed);
        // A text editor posts its change notice instead of calling back during the insert, so the
        // text is compared only after the posted messages have run.
        ASSERT_TRUE (runPosted()) << "the editor's change notice";
        EXPECT_EQ (textEditor->getText(), GrainCloudPanel::keptName (r.typed)) << "typing shows upper case";
        auto& label = cloud.markers[(size_t) r.marker].nameLabel;
        // False keeps the typed text. This also destroys textEditor, so it must not be used below.
        label.hideEditor (false);
        // A name equal to the default shows empty only once the model's change
        // notice, which comes on the message loop's own time, has reached the panel.
        EXPECT_TRUE (pumpUntil ([&label, &r] { return label.getText() == r.label; })) << r.typed;
        EXPECT_EQ (label.getText(), r.label) << r.typed;
        EXPECT_EQ (modelName (r.marker), r.model) << r.typed;
    }
    // Marker 0 was renamed to DRIFT above, yet its component name stays fixed.
    EXPECT_EQ (cloud.markers[0].nameLabel.getName(), "Macro X name");
}

TEST_F (GrainCloudPanelTest, ARenameFromElsewhereWaitsWhileTheMarkerIsBeingEdited)
{
    auto& label = cloud.markers[0].nameLabel;
    auto* textEditor = openEditor (0);
    ASSERT_NE (textEditor, nullptr);
    textEditor->insertTextAtCaret ("mine");
    // The hub hands a source's change to all its subscribers in one delivery:
    // once this one has heard it, so has the panel's.
    int heard = 0;
    // Declared after the counter, so it is destroyed before the int its callback refers to.
    const auto hearing = processor.getModulationModel().notifications.subscribeSource (ModulatorId::macroX,
                                                                                       [&heard] (const auto&) { ++heard; });
    processor.getModulationModel().setSourceName (ModulatorId::macroX, "OUTSIDE");
    ASSERT_TRUE (pumpUntil ([&heard] { return heard > 0; }));
    EXPECT_EQ (textEditor->getText(), "MINE");
    // True discards "mine". The label goes back to the empty text of a default name, and OUTSIDE
    // is not shown at this point.
    label.hideEditor (true);
    EXPECT_EQ (label.getText(), "");
    // With the editor closed a change from outside gets through again, and shows in upper case.
    processor.getModulationModel().setSourceName (ModulatorId::macroX, "later");
    ASSERT_TRUE (pumpUntil ([&] { return label.getText() == "LATER"; }));
}

TEST_F (GrainCloudPanelTest, MacroControlsSelectTheirSourceAndKeepWorking)
{
    auto& selection = editor->selection();
    // If macro1 were selected from the start, the selection check after the drag would prove
    // nothing.
    ASSERT_NE (selection.selectedSource(), std::optional<ModulatorId> (ModulatorId::macro1));

    PeerMouse knob (cloud.macroKnob1);
    const auto centre = cloud.macroKnob1.dialCentre();
    knob.click (centre, rightButton);
    EXPECT_NE (selection.selectedSource(), std::optional<ModulatorId> (ModulatorId::macro1)) << "a right click selects nothing";

    // Puts time between the two presses, so the drag's press does not count as the second of a
    // double click.
    knob.advance (1000);
    // y grows downwards, so subtracting 40 drags upwards, which raises the value.
    knob.drag (centre, centre - juce::Point<float> (0.0f, 40.0f), leftButton, 6);
    EXPECT_EQ (selection.selectedSource(), std::optional<ModulatorId> (ModulatorId::macro1));
    EXPECT_GT (value ("macro_1"), 0.05f) << "the knob still drags";
    EXPECT_TRUE (cloud.markers[2].selected);
    EXPECT_FALSE (cloud.markers[0].selected);

    PeerMouse m2 (cloud.macroKnob2);
    m2.click (cloud.macroKnob2.dialCentre());
    EXPECT_EQ (selection.selectedSource(), std::optional<ModulatorId> (ModulatorId::macro2));

    PeerMouse x (cloud.macroXRail);
    x.click (cloud.macroXRail.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (selection.selectedSource(), std::optional<ModulatorId> (ModulatorId::macroX));
    PeerMouse y (cloud.macroYRail);
    y.click (cloud.macroYRail.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (selection.selectedSource(), std::optional<ModulatorId> (ModulatorId::macroY));

    // macroY is selected by now, so macro2 can only come from this click and not from the earlier
    // one on its knob.
    PeerMouse marker (cloud.markers[3]);
    marker.click (cloud.markers[3].getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (selection.selectedSource(), std::optional<ModulatorId> (ModulatorId::macro2));
    EXPECT_TRUE (cloud.markers[3].selected);

    writeSnapshot (renderComponent (cloud, 2.0f), "grain-cloud-panel");
}

// Needs no editor: the panel has no parent to lay it out again, so the sizes set are the ones
// measured.
class GrainCloudPanelLayout : public GuiTest
{
};

TEST_F (GrainCloudPanelLayout, NarrowAndLowPanelsCollapseTheirParts)
{
    GrainCloudPanel panel;
    // The cloud view gives up 24 px on each side (296 - 48 = 248) and 62 px of height (200 - 62 =
    // 138): 30 above it, 12 for the markers and 20 for the X rail.
    panel.setSize (296, 200);
    EXPECT_EQ (panel.panWidthBar.getBounds(), juce::Rectangle<int> (28, 10, 240, 20));
    EXPECT_EQ (panel.macroYRail.getBounds(), juce::Rectangle<int> (4, 40, 20, 128));
    EXPECT_EQ (panel.outputMeter.getBounds(), juce::Rectangle<int> (272, 40, 20, 128));
    EXPECT_EQ (panel.cloudView.getBounds(), juce::Rectangle<int> (24, 30, 248, 138));
    EXPECT_EQ (panel.macroXRail.getBounds(), juce::Rectangle<int> (31, 180, 234, 20));
    EXPECT_EQ (panel.markers[0].getBounds(), juce::Rectangle<int> (32, 168, 58, 12));
    EXPECT_EQ (panel.markers[3].getBounds(), juce::Rectangle<int> (206, 168, 58, 12));
    // dialCentre is in the knob's own coordinates, so it is converted to the panel's before
    // comparing.
    const auto m1 = panel.getLocalPoint (&panel.macroKnob1, panel.macroKnob1.dialCentre());
    EXPECT_NEAR (m1.x, 13.5f, 0.5f);
    EXPECT_NEAR (m1.y, 18.5f, 0.5f);

    panel.setSize (64, 200);
    for (const auto& marker : panel.markers)
        EXPECT_EQ (marker.getWidth(), 0);
    // Exactly the 62 px taken by the other rows: the view reaches zero while the markers keep
    // their height.
    panel.setSize (296, 62);
    EXPECT_EQ (panel.cloudView.getHeight(), 0);
    EXPECT_GT (panel.markers[0].getHeight(), 0);
    // Only the X rail's 20 px are left, so the markers collapse too.
    panel.setSize (296, 20);
    EXPECT_EQ (panel.cloudView.getHeight(), 0);
    for (const auto& marker : panel.markers)
        EXPECT_EQ (marker.getHeight(), 0);
}
} // namespace
} // namespace zorel::test
