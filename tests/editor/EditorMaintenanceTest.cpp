// The editor's polling ticks against the real processor in a window: the
// preset's modified mark, the notes a load leaves, the instance colour a host
// restore brings, and which tooltip shows.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "processor/presets/PresetUndoAction.h"
#include "support/TestSupport.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ManualClock.h"
#include "support/ui/MouseDrivers.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
namespace
{
// Counts the requests for the missing media dialog and opens none, so the editor stays uncovered
// and later ticks can go on.
class CountingEditor : public ZorelAudioProcessorEditor
{
public:
    using ZorelAudioProcessorEditor::ZorelAudioProcessorEditor;
    void showMissingMediaDialog() override { ++missingMediaDialogs; }
    int missingMediaDialogs = 0;
};

class EditorMaintenance : public test::GuiTest
{
protected:
    // The editor starts without a window, so a test can leave notes or change state before show()
    // makes it visible.
    EditorMaintenance() { editor = std::make_unique<CountingEditor> (processor); }
    ~EditorMaintenance() override
    {
        // Window before editor, since it holds a reference to it.
        window.reset();
        editor.reset();
    }

    void show()
    {
        window = std::make_unique<test::DesktopWindow> (*editor);
        pump (30);
    }

    LibraryItemSelector& presetSelector() { return editor->getPerformancePanel()->setupPanel.presetSelector; }
    // Null when nothing covers the editor, and also when the overlay is not a modal dialog.
    const ZorelModalDialog* dialog() { return dynamic_cast<ZorelModalDialog*> (ZorelFullWidthOverlay::currentFor (*editor)); }

    // Leaves the notes a load would: slot 0 as `slot`, and the two texts.
    void leaveNotes (const MaterialSlotState& slot, const juce::String& recovery, const juce::String& missing)
    {
        // Capture, change and restore run under one hold of the material lock, so no other holder
        // can change the state between them. Starting from a capture leaves the rest of the state
        // as it was.
        processor.runUnderMaterialLock ([&]
        {
            auto state = processor.capturePresetHistoryState();
            state.slots[0] = slot;
            state.recoveryNote = recovery;
            state.loadWarnings = missing;
            processor.restorePresetHistoryState (state, false);
        });
    }

    static MaterialSlotState unavailableSlot()
    {
        MaterialSlotState slot;
        // Marked as loaded, with a path and a name but neither material nor source: this is the
        // slot whose media are missing.
        slot.loaded = true;
        slot.path = "/nowhere/gone.wav";
        slot.displayName = "gone";
        return slot;
    }

    ZorelAudioProcessor processor;
    std::unique_ptr<CountingEditor> editor;
    std::unique_ptr<test::DesktopWindow> window;
};

TEST_F (EditorMaintenance, AKnobMoveMarksThePresetAtTheNextTickAndMovingBackExactlyClearsIt)
{
    show();
    ASSERT_FALSE (presetSelector().isDirty());
    auto& knob = editor->getPerformancePanel()->zoruveziPanel.probeKnob.primarySlider;
    // The mouse works in the editor's coordinates, so the knob's centre is converted first.
    const auto centre = editor->getLocalPoint (&knob, knob.getLocalBounds().getCentre()).toFloat();
    test::PeerMouse mouse (*editor);
    mouse.drag (centre, centre.translated (0.0f, -30.0f));
    ASSERT_TRUE (pumpUntil ([this] { return presetSelector().isDirty(); })) << "the maintenance tick marks it";
    // The mark is separate from the text: the name stays as it was while the preset is modified.
    EXPECT_EQ (presetSelector().itemText(), "INIT MATERIAL STUDY");

    // Undo puts the value back exactly: the fingerprints agree again.
    ASSERT_TRUE (window->peer().handleKeyPress (juce::KeyPress ('Z', juce::ModifierKeys (zorelui::shortcutModifierFlag()), 0)));
    ASSERT_TRUE (pumpUntil ([this] { return ! presetSelector().isDirty(); }));
}

TEST_F (EditorMaintenance, TheMarkIsRecomputedOnlyWhenTheStampMovesAndNamesCompareAsTheyShould)
{
    // Taken once and passed with each record below. No parameter is moved in this test, so the
    // preset should never count as modified.
    const auto clean = processor.createPresetFingerprint();
    const auto upper = juce::File ("/presets/Warm Pad.zrpreset");
    processor.recordCurrentPreset (upper, clean, "Warm Pad");
    // Ticked by hand: the test does not pump messages, so each look at the record happens where it
    // is written.
    editor->tickPresetDirtyState();
    ASSERT_EQ (presetSelector().itemText(), "Warm Pad");

    // The record changes but the stamp is put back: nothing is looked at.
    processor.recordCurrentPreset (upper, clean, "Other");
    // Recording raises the counter by one. If the last tick saw n, it is now n + 1, and this
    // returns it to n, so the editor takes the record as already seen.
    processor.parameterChangeCounter.fetch_sub (1);
    editor->tickPresetDirtyState();
    EXPECT_EQ (presetSelector().itemText(), "Warm Pad");

    // The first pair is what gets recorded, the second what the editor should show after one tick.
    struct Case
    {
        const char* file;
        const char* name;
        const char* shownFile;
        const char* shownName;
    } cases[] = {
        { "/presets/Warm Pad.zrpreset", "Warm Pad", "/presets/Warm Pad.zrpreset", "Warm Pad" },
        { "/presets/warm pad.zrpreset", "Warm Pad", "/presets/Warm Pad.zrpreset", "Warm Pad" },
        { "/presets/warm pad.zrpreset", "warm pad", "/presets/warm pad.zrpreset", "warm pad" },
        { "/presets/Cold.zrpreset", "warm pad", "/presets/Cold.zrpreset", "warm pad" },
    };
    // The order matters, as each case is compared with what the one before left on show. In the
    // second only the case of the path differs, so the old spelling stays. In the third the name
    // differs in case, which refreshes both. In the fourth a different file is enough, though the
    // name is the same.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file + juce::String (" / ") + c.name);
        processor.recordCurrentPreset (juce::File (c.file), clean, c.name);
        editor->tickPresetDirtyState();
        EXPECT_EQ (editor->shownPresetFile().getFullPathName(), c.shownFile);
        EXPECT_EQ (presetSelector().itemText(), c.shownName);
        EXPECT_FALSE (presetSelector().isDirty());
    }
}

TEST_F (EditorMaintenance, TheRecoveryNoticeComesFirstAndTheMissingMediaDialogAtALaterTick)
{
    leaveNotes (unavailableSlot(), "Recovered 1 file.", "gone.wav is missing");
    // Called directly while the editor has no window. Both notes have to survive this for the
    // later steps to find them.
    editor->showPendingPresetLoadWarning();
    EXPECT_EQ (editor->missingMediaDialogs, 0) << "hidden: kept";

    {
        juce::Component blocker;
        blocker.setSize (20, 20);
        const test::DesktopWindow blockerWindow (blocker, { 1500, 40 });
        // Modal before show(), so that no tick can find the editor visible and unblocked.
        blocker.enterModalState (false);
        show();
        // Long enough for two of the 100 ms ticks to come and go.
        pump (250);
        EXPECT_EQ (dialog(), nullptr) << "behind a modal component: kept";
        EXPECT_EQ (editor->missingMediaDialogs, 0);
        // Ended while the blocker still exists; its window and then the component go at the end of
        // the scope.
        blocker.exitModalState (0);
    }

    ASSERT_TRUE (pumpUntil ([this] { return dialog() != nullptr; })) << "the 100 ms tick shows it";
    EXPECT_EQ (dialog()->getName(), "Files recovered; preset needs saving");
    EXPECT_EQ (dialog()->getMessage(), "Recovered 1 file.");
    // The missing media note is still waiting: one tick does not show both.
    EXPECT_EQ (editor->missingMediaDialogs, 0);

    // The helper hands out a const pointer, and finishing the dialog changes it.
    const_cast<ZorelModalDialog*> (dialog())->finish (1);
    ASSERT_TRUE (pumpUntil ([this] { return editor->missingMediaDialogs == 1; }));
    // Further ticks must not raise the count, which they would if the note were still there.
    pump (250);
    EXPECT_EQ (editor->missingMediaDialogs, 1) << "the note was taken";
}

TEST_F (EditorMaintenance, MediaThatCameBackShowNothingAndTheNoteIsDropped)
{
    test::TempFolder folder;
    const auto file = test::writeSineWav (folder / "back.wav", 220.0, 0.1);
    MaterialSlotState slot;
    slot.loaded = true;
    // With material present and a source file that exists on disk, the slot no longer counts as
    // missing, unlike the one from unavailableSlot().
    slot.material = std::make_shared<PreparedMaterial>();
    slot.source = std::make_shared<juce::File> (file);
    leaveNotes (slot, {}, "back.wav was missing");
    show();
    pump (250);
    EXPECT_EQ (editor->missingMediaDialogs, 0);
    EXPECT_EQ (dialog(), nullptr);
    // Empty because the editor has already taken the note, although it showed nothing for it.
    EXPECT_TRUE (processor.takePendingLoadWarnings().isEmpty());
}

TEST_F (EditorMaintenance, AHostRestoreWithAnotherColourReachesTheWindowAtTheNextTick)
{
    // A second processor supplies the state, so the one under test can get colour 5 only through
    // the restore.
    ZorelAudioProcessor other;
    other.setInstanceColourId (5);
    juce::MemoryBlock state;
    other.getStateInformation (state);

    show();
    // An absent property would read as 0, so -1 shows that the editor has already written its
    // colour here.
    ASSERT_EQ ((int) editor->getProperties()[zorelui::instanceColourProperty], -1);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // The restored colour is waited for in the processor first, which keeps a slow restore apart
    // from a slow tick.
    ASSERT_TRUE (pumpUntil ([this] { return processor.getInstanceColourId() == 5; }));
    // A loaded machine may run the 33 ms timer late, so wait for the tick itself.
    EXPECT_TRUE (pumpUntil ([this] { return (int) editor->getProperties()[zorelui::instanceColourProperty] == 5; }));
}

TEST_F (EditorMaintenance, ANoteWaitsWhileTheStartupCheckFails)
{
    // The tutorial is what covers the window: one that no window of the
    // process has decided about yet.
    const ZorelAudioProcessorEditor::ScopedFreshStartup freshStartup;
    // Written before the new editor is made and shown, so its startup finds the tutorial switched
    // on. The update check is off and cannot put up something of its own.
    ASSERT_TRUE ((sandbox / "settings.xml").replaceWithText ("<ZorelSettings tutorialOnStartup=\"1\" checkForUpdatesOnStartup=\"0\"/>"));
    editor = std::make_unique<CountingEditor> (processor);
    // No recovery text, so the missing media note is the one thing waiting.
    leaveNotes (unavailableSlot(), {}, "gone.wav is missing");
    show();
    pump (300);
    ASSERT_TRUE (pumpUntil ([this] { return ZorelFullWidthOverlay::currentFor (*editor) != nullptr; }))
        << "the tutorial covers the window";
    EXPECT_EQ (editor->missingMediaDialogs, 0) << "kept while the check fails";

    // With the tutorial gone the check passes, and a later tick takes the note that was kept.
    ZorelFullWidthOverlay::currentFor (*editor)->dismissOverlay ({});
    ASSERT_TRUE (pumpUntil ([this] { return editor->missingMediaDialogs == 1; }));
}

// An editor whose display can be made smaller while it is open, as when the
// window is moved to a smaller screen.
class MovableEditor : public ZorelAudioProcessorEditor
{
public:
    using ZorelAudioProcessorEditor::ZorelAudioProcessorEditor;
    juce::Rectangle<float> availableEditorArea() const override
    {
        // An empty room means no override, so the editor opens at its normal size until a test
        // sets one.
        return room.isEmpty() ? ZorelAudioProcessorEditor::availableEditorArea() : room;
    }
    juce::Rectangle<float> room;
};

TEST_F (EditorMaintenance, AWindowTooLargeForItsDisplayShrinksAtTheNextTickButNotDuringTheWingTransition)
{
    MovableEditor small (processor);
    const test::DesktopWindow host (small);
    pump (50);
    // The sizes below are worked out from 914 x 685, the editor at scale 1.
    ASSERT_EQ (small.getBounds().getWidth(), 914);

    // The display now leaves 800 x 548: the largest scale is 0.8, by height.
    small.room = { 0.0f, 0.0f, 800.0f, 548.0f };
    auto& toggle = small.getPerformancePanel()->headerPanel.wingToggle;
    test::PeerMouse mouse (toggle);
    mouse.click (toggle.getLocalBounds().getCentre().toFloat());
    // A tick in the middle of the transition that the click began. The window is already too large
    // for the room, so the transition is what holds the shrinking back.
    small.tickEditorMaintenance();
    EXPECT_EQ (small.getWidth(), 914) << "the wings are switching: left alone";
    EXPECT_EQ (small.getHeight(), 685);
    // The second click switches the wings back, and timer 2 stopping marks the end of the
    // transition.
    mouse.click (toggle.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (pumpUntil ([&] { return ! small.isTimerRunning (2); }));
    ASSERT_TRUE (small.isControlPanelOpen());

    // Put back where it was before the room shrank, then one tick.
    small.setSize (914, 685);
    // Makes sure the tick has something to do: the constrainer's limit already follows the smaller
    // room.
    ASSERT_GT (small.getWidth(), small.getConstrainer()->getMaximumWidth());
    small.tickEditorMaintenance();
    // The width would allow 800 / 914, about 0.875, but the height allows 548 / 685 = 0.8, and the
    // smaller one wins. 914 x 0.8 is 731.2, hence 731.
    EXPECT_EQ (small.getWidth(), 731);
    EXPECT_EQ (small.getHeight(), 548);
    EXPECT_FLOAT_EQ (small.scaleInForce(), 0.8f);

    // Through the real timer: a smaller display still, and no direct call.
    small.room = { 0.0f, 0.0f, 600.0f, 900.0f };
    ASSERT_TRUE (pumpUntil ([&] { return small.getWidth() <= 600; })) << "the maintenance tick shrinks it";
    // Now the width decides: 600 / 914 is about 0.656, and 685 times that is 449.7, which rounds
    // to 450.
    EXPECT_EQ (small.getWidth(), 600);
    EXPECT_EQ (small.getHeight(), 450);
    // Several more ticks may pass here; a size that was rounded must not make the window shrink
    // again.
    pump (100);
    EXPECT_EQ (small.getWidth(), 600) << "a window that fits is left alone";
}

// A panel with a tip, holding a label, a button without a tip and a knob.
struct TippedPanel : juce::Component, juce::SettableTooltipClient
{
    // The label and the plain button get no tip of their own, so what the tooltip window returns
    // for them shows whether it looked at the container.
    TippedPanel()
    {
        setTooltip ("The panel");
        knob.setTooltip ("The knob");
        button.setTooltip ("The button");
        for (auto* c : std::initializer_list<juce::Component*> { &label, &plainButton, &knob, &button })
            addAndMakeVisible (c);
        // A child of the knob and not of the panel, so the nearest tip above it is the knob's.
        knob.addAndMakeVisible (knobLabel);
        setBounds (0, 0, 400, 100);
        label.setBounds (0, 0, 50, 50);
        plainButton.setBounds (60, 0, 50, 50);
        knob.setBounds (120, 0, 100, 100);
        knobLabel.setBounds (10, 10, 40, 20);
        button.setBounds (300, 0, 50, 50);
    }
    juce::Label label;
    juce::TextButton plainButton;
    struct Knob : juce::Component, juce::SettableTooltipClient
    {
    } knob;
    juce::Label knobLabel;
    juce::TextButton button;
};

TEST_F (EditorMaintenance, TooltipsFollowTheirRules)
{
    // Tips depend on whether the application is in front, which a test run cannot count on, so the
    // answer is fixed here.
    test::ForegroundOverride foreground (true);
    TippedPanel panel;
    test::DesktopWindow panelWindow (panel);
    // The editor's tooltip window is asked about components outside the editor, so the rules are
    // tested without its layout.
    auto& tips = editor->getTooltipWindow();

    EXPECT_EQ (tips.getTipFor (panel.label), "The panel") << "a label takes its container's tip";
    EXPECT_EQ (tips.getTipFor (panel.knobLabel), "The knob");
    EXPECT_EQ (tips.getTipFor (panel.plainButton), "") << "a button never borrows its container's";
    EXPECT_EQ (tips.getTipFor (panel.button), "The button");

    test::PeerMouse mouse (panel);
    // Inside the button, which spans x 300 to 350 and y 0 to 50.
    mouse.press ({ 320.0f, 20.0f });
    EXPECT_EQ (tips.getTipFor (panel.button), "") << "while a button is held";
    mouse.release();
    EXPECT_EQ (tips.getTipFor (panel.button), "The button");

    foreground.set (false);
    EXPECT_EQ (tips.getTipFor (panel.button), "") << "another application in front";
    foreground.set (true);

    {
        // A modal dialog elsewhere on screen: the controls behind it show nothing,
        // while its own controls keep their tips.
        TippedPanel dialog;
        const test::DesktopWindow dialogWindow (dialog, { 600, 300 });
        dialog.enterModalState (false);
        EXPECT_EQ (tips.getTipFor (panel.button), "") << "behind a modal component";
        // A borrowed tip is held back too, not just a component's own.
        EXPECT_EQ (tips.getTipFor (panel.knobLabel), "");
        EXPECT_EQ (tips.getTipFor (dialog.button), "The button") << "inside the modal component";
        EXPECT_EQ (tips.getTipFor (dialog.knobLabel), "The knob");
        EXPECT_EQ (tips.getTipFor (dialog), "The panel") << "the modal component itself";
        // Leaves the modal state before the panel and its window are destroyed at the end of the
        // scope.
        dialog.exitModalState (0);
    }
    EXPECT_EQ (tips.getTipFor (panel.button), "The button") << "once the modal component has gone";

    // Comes last because the switch is not turned on again. The button had its tip just before, so
    // the switch alone accounts for the empty result.
    tips.tooltipsActive = false;
    EXPECT_EQ (tips.getTipFor (panel.button), "");
}
} // namespace
} // namespace zorel
