// Undo and redo from the editor's keys and buttons against the real processor's
// history, in a window, with keys delivered through the window's peer.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "support/TestSupport.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "ui/PointerModifiers.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
namespace
{
using juce::ModifierKeys;

// A step whose undo does not come off.
struct StuckAction : juce::UndoableAction
{
    // Reporting success makes the undo manager keep the action as a step; one whose perform
    // returns false is dropped and could not be undone later.
    bool perform() override { return true; }
    // On false the undo manager clears its whole history, so after one attempt there is nothing
    // left to undo or redo.
    bool undo() override { return false; }
};

class EditorHistory : public test::GuiTest
{
protected:
    EditorHistory()
    {
        editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
        window = std::make_unique<test::DesktopWindow> (*editor);
        // Cleared after the editor and its window are built, so that a step recorded while they
        // were set up cannot be the one a test undoes.
        processor.getUndoManager().clearUndoHistory();
        pump (30);
    }

    ~EditorHistory() override
    {
        // The window refers to the editor, so it goes first. The processor is declared before both
        // and outlives them.
        window.reset();
        editor.reset();
    }

    juce::RangedAudioParameter& gain() { return *processor.getParameterTree().getParameter ("output_gain"); }

    void gainStep (const juce::String& name, float normalised)
    {
        // A transaction of its own for each call, so that one undo takes back one gain step.
        processor.getUndoManager().beginNewTransaction (name);
        gain().setValueNotifyingHost (normalised);
        // copyState flushes changed parameters into the tree, and that write is what the undo
        // manager records. Without it the write would wait for the tree's timer and could land in
        // a later transaction.
        processor.getParameterTree().copyState();
    }

    bool press (int keyCode, int mods)
    {
        // Gives back what the peer reports: whether something in the window used the key.
        return window->peer().handleKeyPress (juce::KeyPress (keyCode, ModifierKeys (mods), 0));
    }

    SetupPanel& setup() { return editor->getPerformancePanel()->setupPanel; }

    ZorelAudioProcessor processor;
    std::unique_ptr<ZorelAudioProcessorEditor> editor;
    std::unique_ptr<test::DesktopWindow> window;
};

TEST_F (EditorHistory, TheShortcutKeysUndoAndRedoAndNothingElseDoes)
{
    const int shortcut = zorelui::shortcutModifierFlag();
    const int shift = ModifierKeys::shiftModifier, alt = ModifierKeys::altModifier;
    gainStep ("First", 0.2f);
    gainStep ("Second", 0.4f);
    enum Outcome { none, undone, redone };
    struct Case
    {
        const char* name;
        int key, mods;
        // Where the gain should end up, kept apart from `used`, which is what the peer should
        // answer for the key.
        Outcome outcome;
        bool used;
    } cases[] = {
        { "shortcut+Z", 'Z', shortcut, undone, true },   { "shortcut+z", 'z', shortcut, undone, true },
        { "shortcut+Shift+Z", 'Z', shortcut | shift, redone, true },
        { "shortcut+Y", 'Y', shortcut, redone, true },   { "shortcut+Shift+Y", 'Y', shortcut | shift, redone, true },
        { "Z alone", 'Z', 0, none, false },              { "Shift+Z", 'Z', shift, none, false },
        { "shortcut+Alt+Z", 'Z', shortcut | alt, undone, true },
        { "shortcut+X", 'X', shortcut, none, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // In the middle of the history, so both directions can move.
        auto& history = processor.getUndoManager();
        // Go to the newest step, 0.4, then one back to 0.2. Each case starts there, whatever the
        // case before it did.
        while (history.canRedo())
            history.redo();
        history.undo();
        ASSERT_NEAR (gain().getValue(), 0.2f, 1.0e-6f);
        EXPECT_EQ (press (c.key, c.mods), c.used);
        // From 0.2, an undo takes back "First" and lands on the parameter's default, a redo brings
        // "Second" back at 0.4, and an ignored key leaves 0.2.
        const float expected = c.outcome == undone ? gain().getDefaultValue() : c.outcome == redone ? 0.4f : 0.2f;
        EXPECT_NEAR (gain().getValue(), expected, 1.0e-6f);
    }

    // A dialog over the editor takes the keys.
    ZorelModalDialog::showAsync (*editor, "Busy", "A dialog", { "OK" }, {}, false);
    pump (20);
    // The last case left the gain at 0.2 with a step on either side, so an undo that slipped past
    // the dialog would show here.
    const auto before = gain().getValue();
    press ('Z', shortcut);
    // Asked directly, without the peer and its focus, so the editor itself has to refuse the key.
    EXPECT_EQ (editor->keyPressed (juce::KeyPress ('Z', ModifierKeys (shortcut), 0)), false);
    EXPECT_EQ (gain().getValue(), before);
}

TEST_F (EditorHistory, TheButtonsFollowTheHistoryAndNameTheSteps)
{
    editor->updateHistoryControls();
    EXPECT_FALSE (setup().undoButton.isEnabled());
    EXPECT_FALSE (setup().redoButton.isEnabled());
    EXPECT_EQ (setup().undoButton.getTooltip(), "Nothing to undo");
    EXPECT_EQ (setup().redoButton.getTooltip(), "Nothing to redo");

    // A drag of the output gain, as a person does it.
    auto& meter = editor->getPerformancePanel()->grainCloudPanel.outputMeter;
    // The x works out as half the width: a meter 44 wide gives 40 / 2 + 2 = 22. The y comes from
    // the meter's own mapping of the present gain, so the press meets the handle wherever it
    // stands.
    const juce::Point<float> handle ((static_cast<float> (meter.getWidth()) - 4.0f) / 2.0f + 2.0f,
                                     meter.yOfPosition (meter.gainControlPosition()));
    const auto start = editor->getLocalPoint (&meter, handle);
    test::PeerMouse mouse (*editor);
    mouse.drag (start, start.translated (0.0f, -10.0f));
    ASSERT_TRUE (pumpUntil ([this] { return setup().undoButton.isEnabled(); }));
    EXPECT_EQ (setup().undoButton.getTooltip(), "Undo Adjust Output Gain");

    const auto moved = gain().getValue();
    // A component's bounds are in its parent's space, so the conversion starts from the setup
    // panel and not from the button.
    const auto undoButton = editor->getLocalPoint (&setup(), setup().undoButton.getBounds().getCentre()).toFloat();
    mouse.click (undoButton);
    EXPECT_NE (gain().getValue(), moved);
    EXPECT_TRUE (setup().redoButton.isEnabled());
    EXPECT_EQ (setup().redoButton.getTooltip(), "Redo Adjust Output Gain");
    EXPECT_EQ (setup().undoButton.getTooltip(), "Nothing to undo");
    mouse.click (editor->getLocalPoint (&setup(), setup().redoButton.getBounds().getCentre()).toFloat());
    // Compared exactly: redo has to bring back the very value the drag left.
    EXPECT_EQ (gain().getValue(), moved);

    processor.getUndoManager().beginNewTransaction();
    // The undo manager owns the action from here on. Its transaction has no name, so the tip is
    // the bare prefix with its trailing space.
    processor.getUndoManager().perform (new StuckAction());
    editor->updateHistoryControls();
    EXPECT_EQ (setup().undoButton.getTooltip(), "Undo ") << "a step without a name";
}

TEST_F (EditorHistory, AFailedUndoSaysSoAndTheViewsStillRefresh)
{
    processor.getUndoManager().beginNewTransaction ("Stuck");
    processor.getUndoManager().perform (new StuckAction());
    editor->updateHistoryControls();
    ASSERT_TRUE (setup().undoButton.isEnabled());

    // The key counts as used even though the undo fails.
    EXPECT_TRUE (press ('Z', zorelui::shortcutModifierFlag()));
    // The cast gives null both when nothing covers the editor and when the overlay is of another
    // kind.
    const auto* dialog = dynamic_cast<ZorelModalDialog*> (ZorelFullWidthOverlay::currentFor (*editor));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Undo failed");
    EXPECT_EQ (dialog->getMessage(), "The previous state could not be restored.");
    EXPECT_FALSE (setup().undoButton.isEnabled()) << "the buttons were brought up to date at once";
}

TEST_F (EditorHistory, UndoDuringALoadSupersedesTheLoadSilentlyAndUndoesTheStepBefore)
{
    test::TempFolder folder;
    const auto file = test::writeSineWav (folder / "a.wav", 440.0, 0.2);
    gainStep ("First", 0.3f);

    auto release = std::make_shared<juce::WaitableEvent>();
    // Holds a worker until the event is signalled, so that the load is still waiting when the undo
    // arrives. The job shares ownership of the event, which therefore lives as long as either side
    // needs it.
    processor.getWorkerPool().addJob ([release] { release->wait (-1); });
    editor->loadFilesStartingAtMaterial ({ file }, 0);
    ASSERT_TRUE (processor.materialView (0).pending);

    EXPECT_TRUE (press ('Z', zorelui::shortcutModifierFlag()));
    // The load adds no step of its own here: one undo goes straight to "First" and takes 0.3 back
    // to the default.
    EXPECT_NEAR (gain().getValue(), gain().getDefaultValue(), 1.0e-6f);
    release->signal();
    ASSERT_TRUE (pumpUntil ([this] { return ! processor.materialView (0).pending; }));
    // Time for a late result or dialog to turn up; without it the two null checks below could pass
    // too early.
    pump (50);
    EXPECT_EQ (processor.materialView (0).material, nullptr) << "the load was dropped";
    EXPECT_EQ (ZorelFullWidthOverlay::currentFor (*editor), nullptr) << "without a dialog";
    EXPECT_TRUE (processor.getUndoManager().canRedo());
}
} // namespace
} // namespace zorel
