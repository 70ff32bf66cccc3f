// The editor's side of the workbench's six callbacks: the material chooser, the
// material library menu, its stepping and store, the adjust step and the marker
// commit, against the real processor with WAV files in the sandboxed library.

#include <gtest/gtest.h>

#include "ui/LibraryItemSelector.h"
#include "editor/PluginEditor.h"
#include "params/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/ScriptedFileDialogs.h"

namespace zorel
{
namespace
{
// Joins with getChildFile, so an absolute path on the right replaces the folder instead of being
// appended to it.
juce::File operator/ (const juce::File& folder, const juce::String& relative)
{
    return folder.getChildFile (relative);
}

// The real editor with its two dialog hooks overridden. Failures and missing-media prompts are
// kept for the tests to read, and no dialog waits for an answer.
class CountingEditor : public ZorelAudioProcessorEditor
{
public:
    using ZorelAudioProcessorEditor::ZorelAudioProcessorEditor;

    void showFailureDialog (const juce::String& title, const juce::String& message) override
    {
        // Title and message become one string, which is why the tests compare against texts such
        // as "Save failed: ...".
        failures.add (title + ": " + message);
    }
    void showMissingMediaDialog() override { ++missingMediaDialogs; }

    juce::StringArray failures;
    int missingMediaDialogs = 0;
};

// The editor is built by makeEditor() and not with the fixture, so a test can first put files in
// the library or restore state into the processor. The listing the editor holds right after
// construction already has the files written before it.
class WorkbenchCallbacks : public test::GuiTest
{
protected:
    juce::File library() const { return ContentLibrary::defaultRoot(); }

    juce::File wav (const juce::File& file, double hz = 440.0)
    {
        file.getParentDirectory().createDirectory();
        return test::writeSineWav (file, hz, 0.2);
    }

    void makeEditor() { editor = std::make_unique<CountingEditor> (processor); }

    // Returns a reference into the live editor's panel, so makeEditor() must have run. Code that
    // needs the callbacks after the editor is gone has to copy them first.
    const MaterialWorkbenchPanel::Callbacks& callbacks()
    {
        return editor->getControlPanel()->workbenchPanel().callbacks();
    }

    // True when none of the six layers has a load pending. It is also true before a load has
    // begun, so the waits below pair it with a check on the layer they expect to change.
    bool settled()
    {
        for (int i = 0; i < 6; ++i)
            if (processor.materialView (i).pending)
                return false;
        return true;
    }

    // Loads through the editor's own entry point and waits for the material to arrive. A failed
    // ASSERT leaves only this helper, and the calling test carries on.
    void loadInto (int layer, const juce::File& file)
    {
        editor->loadFilesStartingAtMaterial ({ file }, layer);
        ASSERT_TRUE (pumpUntil ([&] { return settled() && processor.materialView (layer).material != nullptr; }));
    }

    juce::String sourceOf (int layer) { return processor.getMaterialLibraryFile (layer).getFullPathName(); }

    test::ScriptedFileDialogs dialogs;
    test::MenuRecorder menus;
    ZorelAudioProcessor processor;
    // Declared after the processor, dialogs and menus, so it is destroyed before them. The pointer
    // also lets a test drop the editor while the processor lives on.
    std::unique_ptr<CountingEditor> editor;
};

TEST_F (WorkbenchCallbacks, TheChooserLoadsSeveralFilesIntoTheFollowingLayersAndWraps)
{
    makeEditor();
    const auto folder = sandbox / "outside";
    folder.createDirectory();
    // The answer is scripted before the callback runs, because the chooser is requested within
    // that call.
    dialogs.choose ({ wav (folder / "a.wav"), wav (folder / "b.wav", 330.0), wav (folder / "c.wav", 550.0) });

    callbacks().chooseMaterialFile (4);
    ASSERT_EQ (dialogs.requests().size(), 1u);
    const auto& request = dialogs.lastRequest();
    EXPECT_EQ (request.title, "Load Material");
    EXPECT_EQ (request.patterns, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    EXPECT_EQ (request.initialFile, juce::File());
    EXPECT_TRUE (request.choosesSeveral());
    EXPECT_FALSE (request.isSave());

    // Three files from layer 4 go to 4, 5 and, wrapping at six, 0. Layer 0 takes the last file, so
    // its material together with settled() means that all three loads are done.
    ASSERT_TRUE (pumpUntil ([&] { return settled() && processor.materialView (0).material != nullptr; }));
    EXPECT_EQ (processor.materialView (4).displayName, "a.wav");
    EXPECT_EQ (processor.materialView (5).displayName, "b.wav");
    EXPECT_EQ (processor.materialView (0).displayName, "c.wav");

    dialogs.cancel();
    callbacks().chooseMaterialFile (1);
    pump (50);
    EXPECT_EQ (processor.materialView (1).material, nullptr) << "a cancelled chooser loads nothing";
    // Layers run from 0 to 5, so 6 is the first index out of range. The count stays at two: the
    // first request and the cancelled one.
    callbacks().chooseMaterialFile (6);
    EXPECT_EQ (dialogs.requests().size(), 2u) << "no chooser for a layer that does not exist";
}

TEST_F (WorkbenchCallbacks, ALayerMissingItsMediaOpensTheMissingMediaDialogInstead)
{
    ZorelAudioProcessor::SlotFlags flags {};
    flags[2] = true;
    // Puts a missing file into slot 2 without a load: reserve a request for that slot, edit its
    // state, restore the state, then give the request up.
    auto request = processor.reserveMaterialRequest (flags);
    auto& record = request.edit.slots[2];
    record.loaded = true;
    // This path is never created on disk, which is what makes the restored layer unavailable.
    record.path = (sandbox / "gone.wav").getFullPathName();
    record.displayName = "gone.wav";
    processor.restoreMaterialEditState (request.edit, false);
    processor.abandonMaterialRequest (request);
    ASSERT_TRUE (processor.materialView (2).unavailable);

    makeEditor();
    callbacks().chooseMaterialFile (2);
    EXPECT_EQ (editor->missingMediaDialogs, 1);
    EXPECT_TRUE (dialogs.requests().empty());
}

TEST_F (WorkbenchCallbacks, StepsThroughTheLibraryAsLastRefreshedAndWraps)
{
    const auto materials = library() / "materials";
    // Written before the editor exists, so its first listing holds all three in the order a, b, c.
    const auto a = wav (materials / "a.wav"), b = wav (materials / "b.wav", 330.0), c = wav (materials / "c.wav", 550.0);
    const auto outside = wav (sandbox / "outside.wav", 660.0);
    makeEditor();
    ASSERT_EQ (editor->getMaterialLibrary().items.size(), 3u);

    callbacks().stepLibraryMaterial (0, 1);
    ASSERT_TRUE (pumpUntil ([&] { return settled() && processor.materialView (0).material != nullptr; }));
    EXPECT_EQ (sourceOf (0), a.getFullPathName()) << "an empty layer steps forward to the first";

    loadInto (1, c);
    // c is the last of three, so one step forward wraps to a. The step back from a then wraps to c
    // again.
    callbacks().stepLibraryMaterial (1, 1);
    ASSERT_TRUE (pumpUntil ([&] { return settled() && sourceOf (1) == a.getFullPathName(); }))
        << "from the last to the first";
    callbacks().stepLibraryMaterial (1, -1);
    ASSERT_TRUE (pumpUntil ([&] { return settled() && sourceOf (1) == c.getFullPathName(); }))
        << "from the first to the last";

    loadInto (2, outside);
    // The outside file has no position in the list. A backward step therefore enters at the end,
    // on c, as a forward step from an empty layer entered at the start, on a.
    callbacks().stepLibraryMaterial (2, -1);
    ASSERT_TRUE (pumpUntil ([&] { return settled() && sourceOf (2) == c.getFullPathName(); }))
        << "a material outside the library steps backward to the last";

    // Stepping uses the list as last refreshed: a file gone since then is skipped silently.
    b.deleteFile();
    loadInto (3, a);
    // b is still next after a in the editor's list, so the step picks b and not c. With its file
    // gone nothing loads, and the layer stays on a without a failure message.
    callbacks().stepLibraryMaterial (3, 1);
    // No change is expected, so there is no condition to wait for. The fixed pump gives an
    // unwanted load time to show up.
    pump (100);
    EXPECT_EQ (sourceOf (3), a.getFullPathName());
    EXPECT_TRUE (editor->failures.isEmpty());
}

TEST_F (WorkbenchCallbacks, AnEmptyLibraryStepsNowhere)
{
    makeEditor();
    const auto outside = wav (sandbox / "outside.wav");
    loadInto (0, outside);
    callbacks().stepLibraryMaterial (0, 1);
    callbacks().stepLibraryMaterial (0, -1);
    pump (100);
    EXPECT_EQ (sourceOf (0), outside.getFullPathName());
}

TEST_F (WorkbenchCallbacks, TheLibraryMenuStoresALayerOnlyWhenItHoldsMaterial)
{
    const auto inLibrary = wav (library() / "materials" / "kept.wav");
    const auto outside = wav (sandbox / "elsewhere" / "fresh.wav", 330.0);
    makeEditor();
    LibraryItemSelector selector ("Material selector");

    callbacks().openLibraryMenu (0, selector);
    ASSERT_EQ (menus.count(), 1);
    ASSERT_NE (menus.find ("Save..."), nullptr);
    EXPECT_FALSE (menus.find ("Save...")->enabled) << "nothing to store in an empty layer";
    EXPECT_TRUE (menus.find ("Import...")->enabled);
    EXPECT_EQ (menus.find ("INIT MATERIAL STUDY"), nullptr);
    ASSERT_NE (menus.find ("kept.wav"), nullptr);
    EXPECT_EQ (menus.find ("materials"), nullptr) << "the materials folder level is left out";

    // A file already in the library is reused, not copied again.
    loadInto (1, inLibrary);
    callbacks().openLibraryMenu (1, selector);
    EXPECT_TRUE (menus.find ("kept.wav")->ticked);
    // The store takes effect inside the answer, so the checks follow without pumping. The folder
    // count of one shows that no second copy was written.
    menus.answer (menus.find ("Save...")->id);
    EXPECT_EQ (sourceOf (1), inLibrary.getFullPathName());
    EXPECT_EQ ((library() / "materials").getNumberOfChildFiles (juce::File::findFiles), 1);

    // Two layers on one outside file both follow its library copy.
    loadInto (2, outside);
    loadInto (3, outside);
    callbacks().openLibraryMenu (2, selector);
    menus.answer (menus.find ("Save...")->id);
    // Only layer 2 was stored, yet layer 3 must now name the copy too, because both pointed at the
    // same outside file.
    const auto copy = processor.getMaterialLibraryFile (2);
    EXPECT_TRUE (copy.isAChildOf (library() / "materials")) << copy.getFullPathName();
    EXPECT_TRUE (copy.existsAsFile());
    EXPECT_EQ (sourceOf (3), copy.getFullPathName());
    EXPECT_EQ (processor.materialView (3).displayName, copy.getFileName());
    // kept.wav and the new copy make two.
    EXPECT_EQ (editor->getMaterialLibrary().items.size(), 2u) << "the library was refreshed";
    EXPECT_TRUE (editor->failures.isEmpty());

    // Picking an item loads it; Import opens the chooser for the layer.
    menus.answer (LibraryItemSelector::itemIdBase);
    ASSERT_TRUE (pumpUntil ([&] { return settled() && sourceOf (2) != copy.getFullPathName(); }));
    // Cancelling ends the import without files, while the request is still recorded for the title
    // check.
    dialogs.cancel();
    callbacks().openLibraryMenu (4, selector);
    menus.answer (menus.find ("Import...")->id);
    EXPECT_EQ (dialogs.lastRequest().title, "Load Material");
}

TEST_F (WorkbenchCallbacks, StoringALayerWhoseFileVanishedSaysWhy)
{
    const auto outside = wav (sandbox / "soon gone.wav");
    makeEditor();
    loadInto (0, outside);
    LibraryItemSelector selector ("Material selector");
    callbacks().openLibraryMenu (0, selector);
    // Deleted while the menu is open: Save was enabled when the menu was built, so the missing
    // file can only be noticed when the choice is made.
    outside.deleteFile();
    menus.answer (menus.find ("Save...")->id);
    ASSERT_EQ (editor->failures.size(), 1);
    // Only the start of the message is pinned, as more text follows the colon.
    EXPECT_TRUE (editor->failures[0].startsWith ("Save failed: Material source is missing or unsupported: "))
        << editor->failures[0];
    // A failed store leaves the layer's source path alone.
    EXPECT_EQ (sourceOf (0), outside.getFullPathName());

    // Emptied between the menu and the choice.
    loadInto (1, wav (sandbox / "other.wav"));
    callbacks().openLibraryMenu (1, selector);
    editor->handleLayerActionRequest (1, LayerAction::clearMaterial);
    menus.answer (menus.find ("Save...")->id);
    // The second failure of this test. StringArray returns an empty string for an index out of
    // range, so a missing message fails the comparison and does not crash.
    EXPECT_EQ (editor->failures[1], "Save failed: No loaded material to save.");
}

TEST_F (WorkbenchCallbacks, AdjustAndMarkerCommitsAreStepsAndDieWithTheEditor)
{
    makeEditor();
    loadInto (2, wav (sandbox / "a.wav"));
    auto& history = processor.getUndoManager();
    // Drops whatever loading the material left in the history, so the lists below hold only the
    // steps made here.
    history.clearUndoHistory();

    callbacks().beginMaterialAdjust (2);
    auto* gain = processor.getParameterTree().getParameter (params::materialGain (2));
    gain->setValueNotifyingHost (0.25f);
    // copyState() flushes parameter values into the state tree at once, where the undo manager
    // records them. Otherwise the change would wait for the tree's timer.
    processor.getParameterTree().copyState();
    // Layer index 2 is shown to the user as Material 3.
    EXPECT_EQ (history.getUndoDescriptions(), juce::StringArray ("Adjust Material 3"));

    domain::MaterialMarkerState markers;
    markers.markers.push_back ({ 0.5, false });
    const auto material = processor.materialView (2).material;
    EXPECT_TRUE (callbacks().commitMarkerEdit (2, markers, material, true));
    // Undo descriptions come newest first, so the marker edit is listed ahead of the adjust step.
    EXPECT_EQ (history.getUndoDescriptions(), (juce::StringArray { "Edit Material Markers", "Adjust Material 3" }));

    // Plain auto copies the callbacks out of the panel. A reference would dangle after the reset
    // on the next line.
    const auto kept = callbacks();
    editor.reset();
    markers.markers.push_back ({ 0.75, false });
    // With the editor gone the commit reports false, and the other callbacks do nothing: no
    // chooser opens and the history still holds its two steps.
    EXPECT_FALSE (kept.commitMarkerEdit (2, markers, material, true));
    kept.chooseMaterialFile (2);
    kept.beginMaterialAdjust (2);
    kept.stepLibraryMaterial (2, 1);
    EXPECT_TRUE (dialogs.requests().empty());
    EXPECT_EQ (history.getUndoDescriptions().size(), 2);
}
} // namespace
} // namespace zorel
