// The missing-media dialog end to end: a preset whose samples were deleted is
// loaded by a real editor in a window, the editor's tick opens the dialog, and
// the dialog searches, relocates and repairs through the real processor, with
// its choosers answered by the test.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "panels/workbench/MissingMediaDialog.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetState.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/ScriptedFileDialogs.h"
#include "support/ui/Snapshots.h"

namespace zorel
{
namespace
{
// Allows paths such as sandbox / "gone" / "take2.wav". The right side may itself hold slashes, so
// "gone/take2.wav" steps down two levels in one go.
juce::File operator/ (const juce::File& folder, const juce::String& relative)
{
    return folder.getChildFile (relative);
}

// Each test writes a preset with presetMissing, opens the editor and then calls
// loadAndWaitForTheDialog. From there it works through dialog() and prompt(), which look the
// overlays up afresh on every call. Loading, searching and closing finish on the message loop, so
// results are polled with pumpUntil instead of being read straight after the action.
class MissingMedia : public test::GuiTest
{
protected:
    ~MissingMedia() override
    {
        // The window was built on the editor and the editor on the processor, so they are released
        // in that order while the processor and the choosers still exist.
        window.reset();
        editor.reset();
    }

    juce::File wav (const juce::File& file, double hz = 440.0)
    {
        file.getParentDirectory().createDirectory();
        return test::writeSineWav (file, hz, 0.2);
    }

    // True once none of the six layers has a load pending. A layer whose sample could not be found
    // counts as settled too, so this says nothing about whether material is present.
    bool settled()
    {
        for (int i = 0; i < 6; ++i)
            if (processor.materialView (i).pending)
                return false;
        return true;
    }

    // A preset naming a sample per given layer by its absolute path; the
    // samples are deleted once it is written.
    juce::File presetMissing (const juce::String& name, std::vector<int> layers)
    {
        // A separate processor writes the preset, so the one under test never holds the samples
        // and has to find them through the file.
        ZorelAudioProcessor author;
        juce::Array<juce::File> files;
        for (const int layer : layers)
        {
            // Layers count from 0 and file names from 1: layer 4 becomes take5.wav at 220 + 50 * 4
            // = 420 Hz. The differing pitch gives each layer its own audio.
            const auto file = wav (sandbox / "gone" / ("take" + juce::String (layer + 1) + ".wav"), 220.0 + 50 * layer);
            test::Outcome outcome;
            author.loadMaterialFilesAsync (layer, juce::Array<juce::File> { file }, outcome.callback());
            // The wait keeps outcome alive until its callback has run, and makes sure the layer is
            // loaded before the preset state is taken. EXPECT is used because a fatal gtest
            // assertion cannot stand in a function that returns a value.
            EXPECT_TRUE (pumpUntil ([&] { return outcome.calls > 0; }));
            files.add (file);
        }
        const auto preset = ContentLibrary::defaultRoot().getChildFile (name + ".zrpreset");
        preset.getParentDirectory().createDirectory();
        EXPECT_TRUE (writePresetFile (presetFileTree (author.createPresetState(), name), preset));
        for (const auto& file : files)
            file.deleteFile();
        return preset;
    }

    void openEditor()
    {
        editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
        window = std::make_unique<test::DesktopWindow> (*editor);
        pump (50);
    }

    // Null when the editor shows no overlay or one of another type, which lets tests poll it for
    // both opening and closing.
    MissingMediaDialog* dialog()
    {
        return dynamic_cast<MissingMediaDialog*> (ZorelFullWidthOverlay::currentFor (*editor));
    }
    // The overlay shown over the dialog, such as its "Recover media" prompt.
    ZorelModalDialog* prompt()
    {
        // The prompt is hosted by the dialog, not by the editor, so without a dialog there is
        // nothing to look up.
        auto* d = dialog();
        return d != nullptr ? dynamic_cast<ZorelModalDialog*> (ZorelFullWidthOverlay::currentFor (*d)) : nullptr;
    }

    void loadAndWaitForTheDialog (const juce::File& preset)
    {
        editor->loadPresetFile (preset);
        // The file comparison is needed because settled() alone may already be true before the
        // load has begun, or still be true from an earlier preset.
        ASSERT_TRUE (pumpUntil ([&] { return processor.getCurrentPreset().file == preset && settled(); }));
        ASSERT_TRUE (pumpUntil ([&] { return dialog() != nullptr; })) << "the next tick opens it";
    }

    // Lists the rows whose Relocate button is visible as slot number and label text, so row 1
    // reads "2 " followed by its path. The dialog must be open.
    juce::StringArray shownRows()
    {
        juce::StringArray rows;
        for (int i = 0; i < 6; ++i)
            if (dialog()->row (i).relocateButton.isVisible())
                rows.add (juce::String (i + 1) + " " + dialog()->row (i).slotNameLabel.getText());
        return rows;
    }

    test::ScriptedFileDialogs choosers;
    // The processor is declared before the editor and the window, since both depend on it and
    // members are destroyed in reverse order.
    ZorelAudioProcessor processor;
    std::unique_ptr<ZorelAudioProcessorEditor> editor;
    std::unique_ptr<test::DesktopWindow> window;
};

TEST_F (MissingMedia, ALoadWithDeletedSamplesOpensTheDialogLaidOutForItsRows)
{
    // Layers 1 and 4 are slots 2 and 5; the gap between them shows whether hidden rows take up
    // space.
    const auto preset = presetMissing ("Holes", { 1, 4 });
    openEditor();
    loadAndWaitForTheDialog (preset);

    auto* d = dialog();
    EXPECT_EQ (d->getName(), "Missing files");
    EXPECT_EQ (shownRows(), (juce::StringArray { "2 " + (sandbox / "gone/take2.wav").getFullPathName(),
                                                  "5 " + (sandbox / "gone/take5.wav").getFullPathName() }));
    EXPECT_EQ (d->getWidth(), 914);
    EXPECT_EQ (d->getHeight(), 685);
    // The box is centred in the 914 x 685 dialog: (914 - 790) / 2 = 62 across, and (685 - 298) / 2
    // = 193 down in whole pixels.
    EXPECT_EQ (d->dialogBounds(), juce::Rectangle<int> (62, (685 - 298) / 2, 790, 298));
    const auto box = d->dialogBounds();
    EXPECT_EQ (d->row (1).slotNumberLabel.getBounds(), juce::Rectangle<int> (box.getX() + 32, box.getY() + 103, 65, 36))
        << "hidden rows leave no gap";
    // Slot 5 is the second visible row, so it starts one row height of 36 below the first: 103 +
    // 36 = 139. Its 30 pixel button sits 3 lower, at 142, which centres it in the row.
    EXPECT_EQ (d->row (4).slotNumberLabel.getY(), box.getY() + 139);
    EXPECT_EQ (d->row (4).relocateButton.getBounds(), juce::Rectangle<int> (box.getRight() - 122, box.getY() + 142, 100, 30));
    EXPECT_EQ (d->getNoteLabel().getText(), "Available layers still play. Missing slots keep all their settings.");
    EXPECT_EQ (d->getSearchButton().getRight(), box.getX() + 22 + 746);
    EXPECT_EQ (d->getContinueButton().getBounds(), juce::Rectangle<int> (box.getX() + 22, box.getBottom() - 57, 120, 32));
    // Taking the warnings hands them over, so an empty result means they were already taken when
    // the dialog opened.
    EXPECT_EQ (processor.takePendingLoadWarnings(), "") << "the dialog took the note";

    test::writeSnapshot (test::renderComponent (*editor), "MissingMediaDialogOverEditor");

    // Return closes it like Continue.
    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // Escape with Shift held is reported as not handled. Nothing is pumped between the two key
    // presses, so d is still the dialog fetched at the start.
    EXPECT_FALSE (d->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_TRUE (pumpUntil ([&] { return dialog() == nullptr; }));
}

TEST_F (MissingMedia, OneMissingSlotMakesTheBox262HighAndSix442)
{
    // Each further row adds 36 to the height: one row gives 262, and six give 262 + 5 * 36 = 442.
    for (const auto& [layers, height] : { std::pair { std::vector<int> { 3 }, 262 },
                                          std::pair { std::vector<int> { 0, 1, 2, 3, 4, 5 }, 442 } })
    {
        const auto preset = presetMissing ("Rows" + juce::String ((int) layers.size()), layers);
        // The second round reuses the open editor, so it also covers loading another preset after
        // the dialog was dismissed.
        if (editor == nullptr)
            openEditor();
        loadAndWaitForTheDialog (preset);
        EXPECT_EQ (dialog()->dialogBounds().getHeight(), height);
        EXPECT_EQ (dialog()->dialogBounds().getWidth(), 790);
        dialog()->getContinueButton().onClick();
        // The old dialog must be gone before the next load, or the wait for a dialog would be met
        // by this one and the old height measured.
        ASSERT_TRUE (pumpUntil ([&] { return dialog() == nullptr; }));
    }
}

TEST_F (MissingMedia, AFolderSearchRelocatesWhatItFindsOnceAndMarksWhatItFindsTwice)
{
    // The three missing files cover the three search results: take2.wav is found once, in a nested
    // folder, take4.wav twice and take6.wav not at all.
    const auto preset = presetMissing ("Search", { 1, 3, 5 });
    const auto folder = sandbox / "found";
    const auto take2 = wav (folder / "deep/take2.wav");
    wav (folder / "a/take4.wav");
    wav (folder / "b/take4.wav");
    openEditor();
    loadAndWaitForTheDialog (preset);

    // The answer is set before the click, so it is ready when the button opens its chooser.
    choosers.choose (folder);
    dialog()->getSearchButton().onClick();
    EXPECT_EQ (choosers.lastRequest().title, "Search folder for missing media");
    EXPECT_TRUE (choosers.lastRequest().choosesFolders());
    ASSERT_TRUE (pumpUntil ([&] { return prompt() != nullptr; }));

    EXPECT_EQ (prompt()->dialogTitle(), "Recover media");
    EXPECT_EQ (prompt()->messageText(),
               "Use these replacement files? Folder matches use filenames; verify the paths.\n\nSlot 2: "
                   + take2.getFullPathName()
                   + "\n\nCopy and repair adds files to your media library and updates only the saved references. "
                     "Use files only leaves the preset file unchanged.");
    EXPECT_EQ (dialog()->row (3).slotNameLabel.getText(), "Multiple matches: take4.wav - use Relocate");
    EXPECT_EQ (dialog()->getNoteLabel().getText(),
               "Search finished. Unmatched or ambiguous files can be relocated individually.");
    // The dialog stays busy while the prompt waits for an answer, not just during the search.
    EXPECT_TRUE (dialog()->isBusy());

    // Cancel leaves everything as it was, with the buttons back.
    const auto presetText = preset.loadFileAsString();
    // The prompt's results are 1 for "Copy and repair", 2 for "Use files only" and 3 for Cancel.
    prompt()->finish (3);
    ASSERT_TRUE (pumpUntil ([&] { return prompt() == nullptr && ! dialog()->isBusy(); }));
    EXPECT_TRUE (dialog()->getSearchButton().isEnabled());
    EXPECT_TRUE (processor.materialView (1).unavailable);

    // Relocating one slot by hand with "Use files only": the dialog stays for the others.
    choosers.choose (take2);
    dialog()->row (1).relocateButton.onClick();
    EXPECT_EQ (choosers.lastRequest().title, "Relocate missing media");
    EXPECT_EQ (choosers.lastRequest().initialFile, sandbox / "gone/take2.wav");
    EXPECT_EQ (choosers.lastRequest().patterns, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    ASSERT_TRUE (pumpUntil ([&] { return prompt() != nullptr; }));
    prompt()->finish (2);
    // Looked at right after the answer is taken (until then the prompt itself
    // disables the dialog's buttons) and before the worker's result, which the
    // loop may run in the same batch.
    bool answered = false, continueEnabled = true, escapeTaken = true;
    ASSERT_TRUE (test::runPostedThen ([&]
    {
        answered = prompt() == nullptr;
        continueEnabled = dialog()->getContinueButton().isEnabled();
        escapeTaken = dialog()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }));
    ASSERT_TRUE (answered);
    EXPECT_FALSE (continueEnabled);
    EXPECT_FALSE (escapeTaken) << "kept while relocating";
    ASSERT_TRUE (pumpUntil ([&] { return ! processor.materialView (1).unavailable && ! dialog()->isBusy(); }));
    EXPECT_NE (processor.materialView (1).material, nullptr);
    // Slots 4 and 6 are left; the recovered slot 2 has lost its row.
    EXPECT_EQ (shownRows().size(), 2);
    EXPECT_EQ (dialog()->getNoteLabel().getText(), "Selected files recovered. Relocate or search for the remaining media.");
    EXPECT_EQ (preset.loadFileAsString(), presetText) << "the preset file is left alone";
    // The dialog is closed from the editor's tick, so the loop has to run for a while before its
    // staying open means anything.
    pump (250);
    EXPECT_NE (dialog(), nullptr) << "the recovery did not make the dialog stale";
}

TEST_F (MissingMedia, CopyAndRepairStoresTheFileAndRewritesThePreset)
{
    const auto preset = presetMissing ("Repair", { 0 });
    const auto replacement = wav (sandbox / "found/take1.wav");
    openEditor();
    loadAndWaitForTheDialog (preset);

    choosers.choose (replacement);
    dialog()->row (0).relocateButton.onClick();
    ASSERT_TRUE (pumpUntil ([&] { return prompt() != nullptr; }));
    prompt()->finish (1);
    ASSERT_TRUE (pumpUntil ([&] { return dialog() == nullptr && settled(); })) << "the last slot closes it";

    const auto copy = processor.getMaterialLibraryFile (0);
    EXPECT_TRUE (copy.isAChildOf (ContentLibrary::defaultRoot().getChildFile ("materials"))) << copy.getFullPathName();
    juce::String error;
    // The preset is read back from disk to check the saved reference, not the processor's state.
    // If no entry has index 0, the tree is invalid and its key reads as empty.
    const auto entry = readPresetFile (preset, error).getChildWithName ("materials").getChildWithProperty ("index", 0);
    EXPECT_EQ (entry.getProperty ("libraryKey").toString(), ContentLibrary::keyForFile (copy));
    EXPECT_EQ (ZorelFullWidthOverlay::currentFor (*editor), nullptr) << "no notice when the processor leaves no note";
}

TEST_F (MissingMedia, APresetChangeClosesTheDialogAtTheNextTick)
{
    const auto preset = presetMissing ("Stale", { 2 });
    openEditor();
    loadAndWaitForTheDialog (preset);
    test::writeSnapshot (test::renderComponent (editor->getPerformancePanel()->setupPanel), "PresetSelectorClean");

    // The value is normalised to 0..1 and goes through the host notification. It marks the preset
    // as edited while its name in the selector stays "Stale".
    processor.getParameterTree().getParameter ("zoruvezi_density")->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (pumpUntil ([&] { return editor->getPerformancePanel()->setupPanel.presetSelector.isDirty(); }));
    EXPECT_EQ (editor->getPerformancePanel()->setupPanel.presetSelector.itemText(), "Stale");
    EXPECT_NE (dialog(), nullptr) << "an edit of the sound is no change of preset";
    test::writeSnapshot (test::renderComponent (editor->getPerformancePanel()->setupPanel), "PresetSelectorDirty");

    editor->loadInitPreset();
    // No messages have been pumped since the preset changed, so the dialog is still there; the
    // tick that closes it runs in the wait below.
    EXPECT_NE (dialog(), nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return dialog() == nullptr; }));
}

TEST_F (MissingMedia, ShowWithNothingMissingShowsNothingAndKeepsTheNote)
{
    openEditor();
    // Called directly because nothing is missing in the fresh processor, so no tick would bring
    // the dialog up.
    MissingMediaDialog::show (*editor, processor);
    EXPECT_EQ (ZorelFullWidthOverlay::currentFor (*editor), nullptr);
}
} // namespace
} // namespace zorel
