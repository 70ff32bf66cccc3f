/*
 * Drives the editor's drag, drop, menu and layer-action entry points directly and checks what they
 * leave in the layers, the drop marks, the menus and the dialogs. A drop starts loads that finish
 * later, so tests check the selection at once and then pump messages until the loads settle. The
 * fixture shares one processor between editor and helpers, and records selection announcements and
 * failure dialogs. Layers are numbered 0 to 5 in code, while some names and messages count from 1.
 */
#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"

namespace zorel
{
namespace
{
using playback = domain::MaterialPlaybackState;

// An editor whose failure dialogs are recorded instead of shown.
class RecordingEditor : public ZorelAudioProcessorEditor
{
public:
    using ZorelAudioProcessorEditor::ZorelAudioProcessorEditor;

    void showFailureDialog (const juce::String& title, const juce::String& message) override
    {
        // Title and message are joined into one string, so a test can compare a whole dialog at
        // once, such as "Load failed: " and its reason.
        dialogs.add (title + ": " + message);
    }

    juce::StringArray dialogs;
};

// Holds the worker until it goes, so that work queued meanwhile stays in flight.
struct HeldWorker
{
    // Shared with the queued job, which holds its own copy: the job may still be returning from
    // its wait when this struct is gone, and the event must outlive both.
    std::shared_ptr<juce::WaitableEvent> release = std::make_shared<juce::WaitableEvent>();
    explicit HeldWorker (ZorelAudioProcessor& p)
    {
        // A wait of -1 has no timeout, so the job occupies its worker thread until the event is
        // signalled.
        p.getWorkerPool().addJob ([event = release] { event->wait (-1); });
    }
    // Signalling here releases the worker even when a test leaves the scope early; without it the
    // job would never end.
    ~HeldWorker() { release->signal(); }
};

// Gives each test a fresh processor, a recording editor and a temporary folder. Helpers turn
// layers into editor coordinates, write the sound files and report when loading has finished.
class LayerRequests : public test::GuiTest
{
protected:
    LayerRequests()
    {
        editor = std::make_unique<RecordingEditor> (processor);
        // Wraps the callback already in place rather than replacing it: the capture copies the old
        // one before the assignment overwrites it. Each announcement is noted first and then
        // passed on, so what the old callback did for a selection still happens.
        controller().onSelectedLayerChanged = [this, bind = controller().onSelectedLayerChanged] (LayerId layer)
        {
            announced.push_back (layer);
            bind (layer);
        };
    }

    LayerEditingController& controller() { return editor->getLayerController(); }
    SelectorPanel& selector() { return editor->getPerformancePanel()->selectorPanel; }
    ControlPanel& control() { return *editor->getControlPanel(); }

    juce::Point<int> overGlyph (int layer)
    {
        // The drag and drop calls take editor coordinates, so the glyph's centre is converted from
        // the selector's own space.
        return editor->getLocalPoint (&selector(), selector().glyphCentre (layer).roundToInt());
    }
    juce::Point<int> overWorkbench()
    {
        // A component's bounds are relative to its parent, so the centre is converted from the
        // control panel's space and not from the workbench's.
        return editor->getLocalPoint (&control(), control().workbenchPanel().getBounds().getCentre());
    }

    juce::File wav (const juce::String& name, double hz = 440.0) { return test::writeSineWav (folder / name, hz, 0.2); }

    juce::StringArray names()
    {
        juce::StringArray result;
        for (int i = 0; i < 6; ++i)
            result.add (processor.materialView (i).displayName);
        return result;
    }

    // Also true when nothing has been loaded at all, so the waiting tests pair it with a check
    // that the expected material has arrived.
    bool settled()
    {
        for (int i = 0; i < 6; ++i)
            if (processor.materialView (i).pending)
                return false;
        return true;
    }

    // Decodes the tone on first use only; later calls in the same test put the same prepared
    // material into other layers, bypassing the editor's load path.
    void install (int layer, int state = playback::active)
    {
        juce::String error;
        if (tone == nullptr)
            tone = PreparedMaterial::decode (wav ("tone.wav"), error, test::neverCancel);
        test::installMaterial (processor, layer, tone, folder / "tone.wav", state);
    }

    using Marks = std::array<bool, 6>;

    // Members are destroyed in reverse order, so the editor goes before the processor it was built
    // on, and the folder with the sound files goes last.
    test::TempFolder folder;
    ZorelAudioProcessor processor;
    std::unique_ptr<RecordingEditor> editor;
    std::vector<LayerId> announced;
    std::shared_ptr<PreparedMaterial> tone;
};

TEST_F (LayerRequests, ADragIsFilteredLoggedAndMarksTheLayersItWouldFill)
{
    test::CapturingLogger log;
    const auto loud = wav ("X.WAV").getFullPathName();
    const auto text = folder / "notes.txt";
    text.replaceWithText ("words");
    const juce::StringArray paths { loud, text.getFullPathName() };

    // One audio file is enough to accept a mixed drag, and the upper-case extension counts. The
    // logged number covers both paths, not just the usable one.
    EXPECT_TRUE (editor->isInterestedInFileDrag (paths));
    EXPECT_EQ (log.count ("File drag accepted items=2"), 1);
    // None of the three qualifies: a text file, a folder, and a name ending in .wav with no file
    // behind it.
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ text.getFullPathName(), folder.folder.getFullPathName(),
                                                    (folder / "gone.wav").getFullPathName() }));
    EXPECT_EQ (log.count ("File drag ignored items=3"), 1);
    EXPECT_FALSE (editor->isInterestedInTextDrag ("kick.wav"));
    EXPECT_EQ (log.count ("Text drag ignored chars=8"), 1);

    const juce::StringArray two { wav ("a.wav").getFullPathName(), wav ("b.wav").getFullPathName() };
    control().setVisible (false);
    // Two files starting at layer 5 wrap round: the first marks 5 and the second marks 0.
    editor->fileDragEnter (two, overGlyph (5).x, overGlyph (5).y);
    EXPECT_EQ (selector().dropTargets, (Marks { true, false, false, false, false, true }));
    EXPECT_TRUE (control().workbenchPanel().ornament.dropTarget) << "the workbench shows layer 1";

    editor->fileDragMove (two, overWorkbench().x, overWorkbench().y);
    EXPECT_EQ (selector().dropTargets, Marks {}) << "a hidden workbench is no target";
    control().setVisible (true);
    editor->fileDragMove (two, overWorkbench().x, overWorkbench().y);
    EXPECT_EQ (selector().dropTargets, (Marks { true, true, false, false, false, false }));

    juce::StringArray seven;
    for (int i = 0; i < 7; ++i)
        seven.add (wav ("s" + juce::String (i) + ".wav").getFullPathName());
    // Seven files from layer 2 run 2, 3, 4, 5, 0, 1 and then stop, since a seventh would come back
    // to a layer already taken.
    editor->fileDragMove (seven, overGlyph (2).x, overGlyph (2).y);
    EXPECT_EQ (selector().dropTargets, (Marks { true, true, true, true, true, true }));

    editor->fileDragMove ({ text.getFullPathName() }, overGlyph (2).x, overGlyph (2).y);
    EXPECT_EQ (selector().dropTargets, Marks {}) << "no audio clears every mark";
    // Sets marks again first, so that the exit has something to clear.
    editor->fileDragMove (two, overGlyph (2).x, overGlyph (2).y);
    editor->fileDragExit (two);
    EXPECT_EQ (selector().dropTargets, Marks {});
    EXPECT_FALSE (control().workbenchPanel().ornament.dropTarget);
}

TEST_F (LayerRequests, SevenFilesDroppedOnLayerFiveFillSixLayersAsOneStep)
{
    juce::StringArray seven;
    for (int i = 0; i < 7; ++i)
        seven.add (wav ("s" + juce::String (i) + ".wav", 200.0 + 50.0 * i).getFullPathName());
    // Starts from an empty history, so that a single undo emptying it proves the drop made just
    // one step.
    processor.getUndoManager().clearUndoHistory();

    editor->fileDragEnter (seven, overGlyph (4).x, overGlyph (4).y);
    editor->filesDropped (seven, overGlyph (4).x, overGlyph (4).y);
    EXPECT_EQ (selector().dropTargets, Marks {}) << "the drop clears the marks";
    // Checked before messages are pumped, so the selection cannot have waited for the loads to
    // finish.
    EXPECT_EQ (announced, std::vector<LayerId> { 4 }) << "the views switch to the target at once";
    EXPECT_EQ (control().workbenchPanel().boundLayer(), 4);
    EXPECT_EQ (selector().selectedLayer, 4);

    ASSERT_TRUE (pumpUntil ([&] { return settled() && processor.materialView (3).material != nullptr; }));
    // Listed from layer 0: the drop began at 4, so s0 and s1 fill 4 and 5, s2 to s5 wrap to 0 to
    // 3, and s6 finds no place.
    EXPECT_EQ (names(), (juce::StringArray { "s2.wav", "s3.wav", "s4.wav", "s5.wav", "s0.wav", "s1.wav" }));
    EXPECT_EQ (processor.getUndoManager().getUndoDescription(), "Load Materials");
    ASSERT_TRUE (processor.getUndoManager().undo());
    EXPECT_FALSE (processor.getUndoManager().canUndo()) << "one step held all six";
    EXPECT_TRUE (editor->dialogs.isEmpty());
}

TEST_F (LayerRequests, AFailedLoadSaysSoAndAnOverlappingDropReplacesTheFirstSilently)
{
    install (1);
    const auto before = names();
    const auto broken = folder / "broken.wav";
    // The name passes for audio but the content does not decode, so the failure comes from the
    // load itself.
    broken.replaceWithText ("RIFF but not really");
    const auto text = broken.getFullPathName() + "\n" + wav ("fine.wav").getFullPathName();

    editor->textDropped (text, overGlyph (0).x, overGlyph (0).y);
    ASSERT_TRUE (pumpUntil ([&] { return ! editor->dialogs.isEmpty(); }));
    EXPECT_TRUE (editor->dialogs[0].startsWith ("Load failed: ")) << editor->dialogs[0];
    // The good second file is not kept either: one failure leaves both target layers, 0 and 1, as
    // they were.
    EXPECT_EQ (names(), before) << "every layer keeps what it held";

    editor->dialogs.clear();
    {
        // Keeps both drops in flight together; leaving the block releases the worker. The first
        // drop aims at layers 2 and 3, the second at 3 alone, so they overlap on one layer.
        HeldWorker held (processor);
        editor->filesDropped ({ wav ("first.wav", 300.0).getFullPathName(), wav ("second.wav", 310.0).getFullPathName() },
                              overGlyph (2).x, overGlyph (2).y);
        editor->filesDropped ({ wav ("third.wav", 320.0).getFullPathName() }, overGlyph (3).x, overGlyph (3).y);
    }
    ASSERT_TRUE (pumpUntil ([&] { return settled() && processor.materialView (3).material != nullptr; }));
    // Gives a late result or dialog from the first drop time to show up before the checks.
    pump (100);
    EXPECT_EQ (processor.materialView (3).displayName, "third.wav");
    EXPECT_NE (processor.materialView (2).displayName, "first.wav") << "the first load was superseded";
    EXPECT_TRUE (editor->dialogs.isEmpty()) << "a superseded load ends silently";

    editor->filesDropped ({ wav ("nowhere.wav").getFullPathName() }, 2, 2);
    pump (50);
    EXPECT_EQ (processor.materialView (0).displayName, before[0]) << "a drop off every target does nothing";
}

TEST_F (LayerRequests, TheMenuOffersWhatTheLayerAndTheClipboardsAllow)
{
    install (1, playback::solo);
    install (2, playback::silencedBySolo);
    install (3, playback::bypassed);
    // Layer 5 keeps its reference while its file is missing.
    {
        auto state = processor.captureMaterialEditState ({});
        // Layer index 4 gets a source and a name but no material here, which stands for a file
        // that cannot be found.
        state.affected[4] = true;
        state.slots[4].loaded = true;
        state.slots[4].source = std::make_shared<juce::File> (folder / "gone.wav");
        state.slots[4].displayName = "gone.wav";
        state.slots[4].playbackState = state.playbackStates[4] = playback::bypassed;
        processor.restoreMaterialEditState (state, false);
    }

    test::MenuRecorder menus;
    // Bypass, Solo, Copy Material, Paste Material, Copy Layer, Paste Layer, Clear: enabled and ticked.
    struct Case
    {
        const char* what;
        int layer;
        // One character for each menu text in the order above, x for yes: "xxx-x-x" enables
        // everything but the two pastes at positions 3 and 5.
        const char* enabled;
        const char* ticked;
    };
    const Case cases[] = {
        { "empty", 0, "-------", "-------" },     { "soloed", 1, "xxx-x-x", "-x-----" },
        { "silenced", 2, "xxx-x-x", "-------" },  { "bypassed", 3, "xxx-x-x", "x------" },
        { "missing media", 4, "xx----x", "x------" },
    };
    const char* const texts[] = { "Bypass", "Solo", "Copy Material", "Paste Material", "Copy Layer", "Paste Layer", "Clear" };
    auto check = [&] (const Case& c, const juce::String& pasteEnabled)
    {
        editor->showMaterialContextMenu (c.layer, selector());
        ASSERT_EQ (menus.count() > 0, true);
        juce::String enabled, ticked;
        for (const auto* text : texts)
        {
            const auto* item = menus.find (text);
            ASSERT_NE (item, nullptr) << text;
            enabled << (item->enabled ? "x" : "-");
            ticked << (item->ticked ? "x" : "-");
        }
        auto expected = juce::String (c.enabled);
        // Only the paste positions are taken from the argument. With "---x-x-", the missing-media
        // row "xx----x" becomes "xx-x-xx", while its copy entries stay off.
        for (int k : { 3, 5 })
            if (pasteEnabled[k] == 'x')
                expected = expected.substring (0, k) + "x" + expected.substring (k + 1);
        EXPECT_EQ (enabled, expected) << c.what;
        EXPECT_EQ (ticked, juce::String (c.ticked)) << c.what;
    };
    for (const auto& c : cases)
        check (c, "-------");
    int separators = 0;
    for (const auto& item : menus.items())
        separators += item.separator ? 1 : 0;
    EXPECT_EQ (separators, 2);

    editor->showMaterialContextMenu (2, selector());
    // Answers are item numbers counted from 1, so each is one more than the text's position in the
    // list: Copy Material at 2 is answered with 3.
    menus.answer (3); // Copy Material
    editor->showMaterialContextMenu (2, selector());
    menus.answer (5); // Copy Layer
    // The same layers again, now with both clipboards filled: even the empty one offers both
    // pastes.
    for (const auto& c : cases)
        check (c, "---x-x-");
    EXPECT_TRUE (editor->dialogs.isEmpty());

    const auto shown = menus.count();
    editor->showMaterialContextMenu (6, selector());
    EXPECT_EQ (menus.count(), shown) << "no menu for a layer outside 0-5";
}

TEST_F (LayerRequests, ActionsReportTheirFailuresAndKeepTheSelectionInStep)
{
    install (0);
    install (2);
    const auto before = names();

    // Nothing has been copied in this test, so the paste must fail with a dialog and leave the
    // layers' names alone.
    control().workbenchPanel().callbacks().requestLayerAction (3, LayerAction::pasteMaterial);
    EXPECT_EQ (editor->dialogs, juce::StringArray { "Material edit failed: No copied material or invalid layer." });
    EXPECT_EQ (names(), before);

    selector().onLayerSelected (3);
    selector().onLayerSelected (3);
    EXPECT_EQ (announced, std::vector<LayerId> { 3 }) << "selecting it again does nothing";
    EXPECT_EQ (control().workbenchLayer, 3);
    EXPECT_EQ (control().workbenchPanel().boundLayer(), 3);
    EXPECT_EQ (selector().selectedLayer, 3);

    // Layer 3 is selected at this point, so the move to 2 comes from the solo action itself.
    editor->handleLayerActionRequest (2, LayerAction::toggleSolo);
    EXPECT_EQ (processor.materialView (2).playbackState, playback::solo);
    EXPECT_EQ (announced, (std::vector<LayerId> { 3, 2 })) << "the soloed layer becomes the selected one";
    EXPECT_EQ (control().workbenchPanel().boundLayer(), 2);
    EXPECT_EQ (selector().selectedLayer, 2);

    // The workbench's ornament: Shift bypasses, the right button opens the menu.
    test::MenuRecorder menus;
    control().workbenchPanel().ornament.onModifierClick (0, juce::ModifierKeys (juce::ModifierKeys::shiftModifier
                                                                       | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (processor.materialView (0).playbackState, playback::bypassed);
    control().workbenchPanel().ornament.onModifierClick (0, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    // The recorder was in place before the Shift click too, so a count of one also shows that
    // click opened no menu.
    EXPECT_EQ (menus.count(), 1);
    menus.answer (7); // Clear
    EXPECT_EQ (processor.materialView (0).material, nullptr);
    // Still just the dialog from the refused paste: the solo, bypass and clear that followed
    // reported no failure.
    EXPECT_EQ (editor->dialogs.size(), 1);
}
} // namespace
} // namespace zorel
