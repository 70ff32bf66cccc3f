// The preset selector's commands in a real editor over the real processor:
// menu, load, step, save, Save As, import and init, with preset files and WAVs
// in the sandboxed library and the file dialogs answered by the test.

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/material/MaterialSlotFixtures.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetState.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"
#include "support/ui/ScriptedFileDialogs.h"
#include "ui/ZorelModalDialog.h"

namespace zorel
{
namespace
{
// Lets a path be written as root() / "Old/Lost.zrpreset". The right side may hold several levels,
// and an absolute path there replaces the folder altogether.
juce::File operator/ (const juce::File& folder, const juce::String& relative)
{
    return folder.getChildFile (relative);
}

// Keeps failure reports as "title: message" lines instead of showing them, so a test can compare
// whole sentences. The question before overwriting is not replaced and opens as a real dialog,
// which dialog() finds.
class RecordingEditor : public ZorelAudioProcessorEditor
{
public:
    using ZorelAudioProcessorEditor::ZorelAudioProcessorEditor;

    void showFailureDialog (const juce::String& title, const juce::String& message) override
    {
        dialogs.add (title + ": " + message);
    }
    // Left empty, so this dialog neither covers the editor nor adds a line to the recorded ones.
    void showMissingMediaDialog() override {}

    juce::StringArray dialogs;
};

class PresetFlows : public test::GuiTest
{
protected:
    // Closes the editor while the processor, the menus and the file dialogs it works with still
    // exist. The members' order keeps to the same rule, with the editor declared last.
    ~PresetFlows() override { editor.reset(); }

    juce::File root() const { return ContentLibrary::defaultRoot(); }

    juce::RangedAudioParameter& gain() { return *processor.getParameterTree().getParameter ("output_gain"); }

    // The value in the parameter's own units, whereas gain().getValue() is normalised to the range
    // 0 to 1.
    float density() { return processor.getParameterTree().getRawParameterValue ("zoruvezi_density")->load(); }

    // A preset of the current sound with the density at a value of its own.
    juce::File writePreset (const juce::File& file, double densityValue, const juce::String& kind = presetKind)
    {
        // The preset's inner name comes from the file name. The density is then changed in the
        // tree and not in the processor, so writing a preset leaves the current sound alone.
        auto tree = presetFileTree (processor.createPresetState(), file.getFileNameWithoutExtension());
        tree.getChildWithProperty ("id", "zoruvezi_density").setProperty ("value", densityValue, nullptr);
        // The default puts in the ordinary kind; another value gives a well-formed file that
        // loading and importing must refuse.
        tree.setProperty ("kind", kind, nullptr);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writePresetFile (tree, file));
        return file;
    }
    // Takes a path below the library's root, such as "Pads/Warm.zrpreset"; missing folders are
    // made.
    juce::File writePreset (const juce::String& relative, double densityValue)
    {
        return writePreset (root().getChildFile (relative), densityValue);
    }

    // The new editor is built before the assignment drops an old one, so a test that wants to
    // close and reopen must reset the pointer first.
    void makeEditor() { editor = std::make_unique<RecordingEditor> (processor); }
    SetupPanel& setup() { return editor->getPerformancePanel()->setupPanel; }
    LibraryItemSelector& selector() { return setup().presetSelector; }
    // Null when no overlay is up, and also when the overlay is of another type.
    const ZorelModalDialog* dialog()
    {
        return dynamic_cast<const ZorelModalDialog*> (ZorelFullWidthOverlay::currentFor (*editor));
    }
    // Buttons count from 1, in the order they are shown. A dialog must be open, so callers check
    // dialog() first.
    void answer (int button) { const_cast<ZorelModalDialog*> (dialog())->finish (button); }

    juce::File currentFile() { return processor.getCurrentPreset().file; }
    // Loading finishes later on the message loop, so this waits for the file to be recorded and
    // for the first layer to have nothing pending. Tests that load samples into other layers wait
    // for those themselves.
    bool becomesCurrent (const juce::File& file)
    {
        return pumpUntil ([&] { return currentFile() == file && ! processor.materialView (0).pending; });
    }
    // Stepping from the given preset: which file becomes current (none: the empty file).
    juce::File stepFrom (const juce::File& current, int delta)
    {
        // Recording the present fingerprint makes the given file the current, unmodified preset
        // without loading it. The tick then lets the editor take note before the step is asked
        // for.
        processor.recordCurrentPreset (current, processor.createPresetFingerprint(), {});
        editor->tickPresetDirtyState();
        selector().onStep (delta);
        // Gives a load time to begin. Without it the wait below could end at once, because nothing
        // would be pending yet.
        pump (30);
        pumpUntil ([&] { return ! processor.materialView (0).pending; });
        const auto now = currentFile();
        return now == current ? juce::File() : now;
    }

    // True when none of the six layers, numbered 0 to 5, has a load under way.
    bool settled()
    {
        for (int i = 0; i < 6; ++i)
            if (processor.materialView (i).pending)
                return false;
        return true;
    }

    juce::File wav (const juce::String& name, double hz = 440.0)
    {
        // The samples folder is apart from the library's own materials folder, so saving a preset
        // has to copy the file into the library.
        auto file = sandbox / "samples" / name;
        file.getParentDirectory().createDirectory();
        return test::writeSineWav (file, hz, 0.2);
    }

    void loadInto (int layer, const juce::File& file)
    {
        editor->loadFilesStartingAtMaterial ({ file }, layer);
        // Nothing may be pending before the load has started, so a material is asked for as well.
        // That marks the end of the load just for a layer that was empty before.
        ASSERT_TRUE (pumpUntil ([&] { return settled() && processor.materialView (layer).material != nullptr; }));
    }

    // The error text is dropped; a file that cannot be read shows up as failed checks on the tree.
    static juce::ValueTree readBack (const juce::File& file)
    {
        juce::String error;
        return readPresetFile (file, error);
    }

    // The two recorders are declared before the processor and the editor, so they are in place
    // before an editor opens and remain until it has gone.
    test::ScriptedFileDialogs choosers;
    test::MenuRecorder menus;
    ZorelAudioProcessor processor;
    std::unique_ptr<RecordingEditor> editor;
};

TEST_F (PresetFlows, TheMenuListsTheCommandsAndTheLibraryAndPicksLoad)
{
    makeEditor();
    selector().onMenuRequest();
    ASSERT_EQ (menus.count(), 1);
    juce::StringArray texts;
    for (const auto& item : menus.items())
        texts.add (item.separator ? "-" : item.text);
    // The last separator has nothing after it because presets of the library would follow there.
    EXPECT_EQ (texts, (juce::StringArray { "Save...", "Import...", "-", "INIT MATERIAL STUDY", "-" }))
        << "an empty library";

    // Written while the editor is already open, so the new name can appear just if asking for the
    // menu scans the library again. The item's id is then taken from that second menu.
    const auto pad = writePreset ("Pads/Warm.zrpreset", 0.3);
    selector().onMenuRequest();
    ASSERT_NE (menus.find ("Warm"), nullptr) << "the menu refreshes the library";
    menus.answer (menus.find ("Warm")->id);
    ASSERT_TRUE (becomesCurrent (pad));
    EXPECT_EQ (selector().itemText(), "Warm");
    EXPECT_FALSE (selector().isDirty());
    EXPECT_NEAR (density(), 0.3f, 1.0e-4f);
}

TEST_F (PresetFlows, SteppingFollowsTheListAsLastRefreshed)
{
    makeEditor();
    editor->stepPreset (1);
    pump (50);
    EXPECT_EQ (currentFile(), juce::File()) << "an empty library steps nowhere";

    const auto a = writePreset ("A.zrpreset", 0.1), b = writePreset ("B.zrpreset", 0.2),
               c = writePreset ("C.zrpreset", 0.4);
    // Stepping does not look at the disk, so the files just written count after the editor has
    // been opened again and has listed them.
    editor.reset();
    makeEditor();
    ASSERT_EQ (editor->getPresetLibrary().items.size(), 3u);

    struct Case
    {
        const char* what;
        juce::File from;
        int delta;
        juce::File expected;
    };
    // The same path as A with the case of the file name changed. It must be taken for A, so a step
    // to the right gives B; a path unknown to the list would be treated differently.
    const juce::File upper (a.getFullPathName().replace ("A.zrpreset", "a.ZRPRESET"));
    // The list wraps at both ends and passes over the init preset: right of C comes A. From init,
    // which is outside the list, a step enters at the end it comes from.
    const Case cases[] = {
        { "init, right: the first", {}, 1, a },
        { "init, left: the last", {}, -1, c },
        { "the last, right: the first", c, 1, a },
        { "the first, left: the last", a, -1, c },
        { "the middle, right", b, 1, c },
        { "a path that differs only in case counts as the item", upper, 1, b },
    };
    for (const auto& step : cases)
        EXPECT_EQ (stepFrom (step.from, step.delta), step.expected) << step.what;

    // B is still in the list but no longer on disk. The step from A lands on it and stops there:
    // it does not go on to C, and no failure is reported.
    b.deleteFile();
    EXPECT_EQ (stepFrom (a, 1), juce::File()) << "an item whose file vanished: nothing";
    EXPECT_TRUE (editor->dialogs.isEmpty());
}

TEST_F (PresetFlows, RefusedFilesReportWithTheirSentenceAndChangeNothing)
{
    makeEditor();
    const auto lower = root() / "lower.zrpreset";
    writePreset (lower, 0.6);
    // The file remains well-formed XML, but its root element has the wrong name. That gets a
    // sentence of its own, unlike a wrong kind or a missing file.
    lower.replaceWithText (lower.loadFileAsString().replace ("<PARAMETERS", "<parameters").replace ("</PARAMETERS>", "</parameters>"));
    // Differs from the accepted kind just in its capitals, so the comparison has to respect case.
    const auto kind = writePreset (root() / "kind.zrpreset", 0.6, "Zorel-Preset");
    const auto gone = root() / "gone.zrpreset";

    const juce::String expected[] = { "Load failed: Preset state is invalid.", "Load failed: Preset file is invalid.",
                                      "Load failed: Preset file is invalid." };
    const juce::File files[] = { lower, kind, gone };
    for (int i = 0; i < 3; ++i)
    {
        editor->loadPresetFile (files[i]);
        // Waits for each report before the next load, because a newer load would silence the one
        // before it.
        ASSERT_TRUE (pumpUntil ([&] { return editor->dialogs.size() == i + 1; })) << i;
        EXPECT_EQ (editor->dialogs[i], expected[i]);
    }
    EXPECT_EQ (currentFile(), juce::File());
    EXPECT_NEAR (gain().getValue(), gain().getDefaultValue(), 1.0e-6f);
}

TEST_F (PresetFlows, OfTwoLoadsInARowOnlyTheSecondApplies)
{
    makeEditor();
    const auto first = writePreset ("First.zrpreset", 0.1), second = writePreset ("Second.zrpreset", 0.2);
    const auto broken = root() / "Broken.zrpreset";
    broken.replaceWithText ("not a preset");

    // The three loads are asked for without letting the message loop run in between. The broken
    // file comes first because it would report a failure if its result were still heard.
    editor->loadPresetFile (broken);
    editor->loadPresetFile (first);
    editor->loadPresetFile (second);
    ASSERT_TRUE (becomesCurrent (second));
    // Leaves time for a late result of the earlier loads to arrive and do harm before the checks.
    pump (100);
    EXPECT_EQ (currentFile(), second);
    EXPECT_TRUE (editor->dialogs.isEmpty()) << "a superseded load shows nothing";
}

TEST_F (PresetFlows, TheModifiedMarkFollowsEditsAndUndoBringsTheNameBack)
{
    makeEditor();
    const auto pad = writePreset ("Pad.zrpreset", 0.2);
    editor->loadPresetFile (pad);
    ASSERT_TRUE (becomesCurrent (pad));
    EXPECT_EQ (selector().itemText(), "Pad");
    EXPECT_FALSE (selector().isDirty());

    gain().setValueNotifyingHost (0.9f);
    EXPECT_TRUE (pumpUntil ([&] { return selector().isDirty(); })) << "at a later tick";

    auto& history = processor.getUndoManager();
    // Brings the gain edit from the parameter into the tree, and so into the undo history, before
    // the undoing starts.
    processor.getParameterTree().copyState();
    // The edit and the load may be separate steps, so this undoes until the preset is no longer
    // current, without relying on their number. An empty history ends the loop as well.
    while (history.canUndo() && currentFile() == pad)
        history.undo();
    EXPECT_TRUE (pumpUntil ([&] { return selector().itemText() == "INIT MATERIAL STUDY"; }));
}

TEST_F (PresetFlows, SavingWritesTheSoundAndMakesItTheCleanCurrentPreset)
{
    makeEditor();
    gain().setValueNotifyingHost (0.3f);
    const auto sample = wav ("shared.wav");
    // The same file goes into two layers, so the save can show that it makes one shared copy.
    loadInto (0, sample);
    loadInto (3, sample);

    // The name is given without an extension, and the writer has to add it.
    editor->savePresetToFile (root() / "Mine");
    const auto written = root() / "Mine.zrpreset";
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_TRUE (editor->dialogs.isEmpty()) << editor->dialogs.joinIntoString ("; ");
    EXPECT_EQ (selector().itemText(), "Mine");
    EXPECT_FALSE (selector().isDirty());

    // One library copy for the two layers, named by both entries.
    const auto entries = readBack (written).getChildWithName ("materials");
    // Entries are found by their layer index and not by position, since empty layers need not have
    // one.
    const auto first = entries.getChildWithProperty ("index", 0), fourth = entries.getChildWithProperty ("index", 3);
    EXPECT_TRUE (first.getProperty ("libraryKey").toString().startsWith ("materials/"));
    EXPECT_EQ (first.getProperty ("libraryKey"), fourth.getProperty ("libraryKey"));
    EXPECT_EQ ((root() / "materials").getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (processor.getMaterialLibraryFile (3), processor.getMaterialLibraryFile (0));
    EXPECT_EQ (editor->getMaterialLibrary().items.size(), 1u) << "the material library was refreshed";

    // The fingerprint that counts as clean must equal one taken now. If copying the samples into
    // the library changed it after it was recorded, the preset would show as modified right after
    // saving.
    const auto saved = processor.getCurrentPreset().cleanFingerprint;
    EXPECT_EQ (processor.createPresetFingerprint(), saved);

    // Both the gain and the fourth layer are changed, so the reload has something to restore. The
    // emptied layer also makes the wait below a true sign that the load has finished.
    gain().setValueNotifyingHost (0.6f);
    editor->handleLayerActionRequest (3, LayerAction::clearMaterial);
    editor->loadPresetFile (written);
    ASSERT_TRUE (pumpUntil ([&] { return settled() && processor.materialView (3).material != nullptr; }));
    // Lets later ticks run, so that a mark set wrongly after the load would show up.
    pump (150);
    EXPECT_EQ (processor.createPresetFingerprint(), saved);
    EXPECT_EQ (processor.getCurrentPreset().cleanFingerprint, saved);
    EXPECT_FALSE (selector().isDirty());
    EXPECT_NEAR (gain().getValue(), 0.3f, 1.0e-4f);
}

TEST_F (PresetFlows, AMissingSampleIsListedAndTheFileStillWritten)
{
    makeEditor();
    const auto sample = wav ("gone.wav");
    loadInto (1, sample);
    // The layer already has its material in memory, but the save can no longer copy the file.
    // Layer index 1 is reported as "Material 2", so the message counts from one.
    sample.deleteFile();

    editor->savePresetToFile (root() / "Holes.zrpreset");
    EXPECT_TRUE ((root() / "Holes.zrpreset").existsAsFile());
    ASSERT_EQ (editor->dialogs.size(), 1);
    EXPECT_EQ (editor->dialogs[0], "Preset saved with missing media: Preset saved with unavailable media. References "
                                   "and layer settings were preserved:\nMaterial 2: "
                                       + sample.getFullPathName());
}

TEST_F (PresetFlows, TargetsTheWriterRefuses)
{
    makeEditor();
    root().createDirectory();
    (root() / "taken").replaceWithText ("a file where a folder would go");
    // The init name is protected without regard to case or to the extension typed. The factory
    // folder is refused as a place, and the last case fails because a plain file stands where its
    // folder would have to be made.
    const struct
    {
        juce::String chosen, expected;
    } cases[] = {
        { "INIT MATERIAL STUDY.foo", "Save failed: The init preset is built in and cannot be overwritten." },
        { "init material study.ZRPRESET", "Save failed: The init preset is built in and cannot be overwritten." },
        { "Factory/Mine.zrpreset", "Save failed: Factory content is read-only. Save into a user bank." },
        { "taken/Mine.zrpreset", "Save failed: Could not create preset folder." },
    };
    for (const auto& c : cases)
    {
        // Cleared so that each case is compared with its own message alone.
        editor->dialogs.clear();
        editor->savePresetToFile (root().getChildFile (c.chosen));
        EXPECT_EQ (editor->dialogs, juce::StringArray (c.expected)) << c.chosen;
    }
    EXPECT_FALSE ((root() / "Factory/Mine.zrpreset").exists());
    EXPECT_EQ (currentFile(), juce::File());
}

TEST_F (PresetFlows, SaveStartsWhereTheCurrentPresetSays)
{
    makeEditor();
    editor->openPresetSaveChooser();
    ASSERT_EQ (choosers.requests().size(), 1u);
    EXPECT_EQ (choosers.lastRequest().title, "Save Zorel preset");
    EXPECT_EQ (choosers.lastRequest().initialFile, root() / "new_preset.zrpreset") << "the init preset";
    EXPECT_EQ (choosers.lastRequest().patterns, "*.zrpreset");
    EXPECT_TRUE (choosers.lastRequest().isSave());
    EXPECT_TRUE ((choosers.lastRequest().flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0);

    // The helper writes the file directly, so the rule against saving into the factory folder does
    // not stop it. The suggested target keeps the name and drops both folders, Factory and Bells.
    const auto factory = writePreset ("Factory/Bells/Glass.zrpreset", 0.2);
    processor.recordCurrentPreset (factory, processor.createPresetFingerprint(), {});
    editor->tickPresetDirtyState();
    editor->openPresetSaveChooser();
    EXPECT_EQ (choosers.lastRequest().initialFile, root() / "Glass.zrpreset") << "never the factory file";

    // This file was never written, just recorded as current. With nothing on disk to overwrite
    // there is no question, and the file dialog opens at the old place.
    const auto deleted = root() / "Old/Lost.zrpreset";
    processor.recordCurrentPreset (deleted, processor.createPresetFingerprint(), {});
    editor->tickPresetDirtyState();
    editor->openPresetSaveChooser();
    EXPECT_EQ (choosers.lastRequest().initialFile, deleted);
    EXPECT_TRUE (deleted.getParentDirectory().isDirectory()) << "its folder is made again";

    // An existing user preset: the question, then Overwrite, Save As or Cancel.
    const auto mine = writePreset ("Mine.zrpreset", 0.2);
    processor.recordCurrentPreset (mine, processor.createPresetFingerprint(), {});
    editor->tickPresetDirtyState();
    gain().setValueNotifyingHost (0.7f);
    // The answers run Cancel, Save As, Overwrite, so the one that changes the file comes last and
    // the others meet the same unsaved edit.
    for (const int button : { 3, 2, 1 })
    {
        // Cancel and Overwrite must open no file dialog, so the number of requests is compared
        // with the count taken here.
        const auto requests = choosers.requests().size();
        selector().onSaveClicked();
        ASSERT_NE (dialog(), nullptr);
        EXPECT_EQ (dialog()->dialogTitle(), "Save Preset");
        EXPECT_EQ (dialog()->messageText(), "Overwrite \"Mine\"?");
        ASSERT_EQ (dialog()->getButtons().size(), 3u);
        EXPECT_EQ (dialog()->getButtons()[1]->getButtonText(), "Save As");
        answer (button);
        ASSERT_TRUE (pumpUntil ([&] { return dialog() == nullptr; })) << button;
        if (button == 2)
            EXPECT_EQ (choosers.lastRequest().initialFile, mine);
        else
            EXPECT_EQ (choosers.requests().size(), requests);
    }
    // The file holds the value in the parameter's own units, so the normalised 0.7 is converted
    // before the comparison.
    EXPECT_NEAR (readBack (mine).getChildWithProperty ("id", "output_gain").getProperty ("value"),
                 gain().convertFrom0to1 (0.7f), 1.0e-3);
}

TEST_F (PresetFlows, SaveAsAsksBeforeTheCorrectedNameReplacesAFile)
{
    makeEditor();
    const auto pad = writePreset ("Pad.zrpreset", 0.2);
    const auto bytes = pad.loadFileAsString();
    gain().setValueNotifyingHost (0.8f);

    // Both names become Pad.zrpreset. The file dialog can warn just about the name as typed, and
    // no such file exists, so the editor has to ask again once the name is corrected.
    for (const auto* typed : { "Pad", "Pad.txt" })
    {
        choosers.choose (root() / typed);
        editor->openPresetSaveAsChooser (root() / "new_preset.zrpreset");
        ASSERT_TRUE (pumpUntil ([&] { return dialog() != nullptr; })) << typed;
        EXPECT_EQ (dialog()->dialogTitle(), "Save Preset");
        EXPECT_EQ (dialog()->messageText(), "Overwrite \"Pad\"?");
        // This question has Cancel as button 2, unlike the one with three buttons, where 2 is Save
        // As.
        answer (2);
        ASSERT_TRUE (pumpUntil ([&] { return dialog() == nullptr; })) << typed;
        EXPECT_EQ (pad.loadFileAsString(), bytes) << "Cancel leaves the file as it was";
        EXPECT_EQ (currentFile(), juce::File());
    }

    choosers.choose (root() / "Pad");
    editor->openPresetSaveAsChooser (root() / "new_preset.zrpreset");
    ASSERT_TRUE (pumpUntil ([&] { return dialog() != nullptr; }));
    answer (1);
    // The preset was written with another gain, so a change in its text shows that the save has
    // happened.
    ASSERT_TRUE (pumpUntil ([&] { return pad.loadFileAsString() != bytes; }));
    EXPECT_EQ (currentFile(), pad);

    choosers.choose (root() / "Fresh");
    editor->openPresetSaveAsChooser (root() / "new_preset.zrpreset");
    ASSERT_TRUE (pumpUntil ([&] { return currentFile() == root() / "Fresh.zrpreset"; })) << "nothing to ask about";
    // A cancelled dialog must leave the preset saved just before as the current one and raise no
    // question.
    choosers.cancel();
    editor->openPresetSaveAsChooser (root() / "new_preset.zrpreset");
    pump (50);
    EXPECT_EQ (currentFile(), root() / "Fresh.zrpreset");
    EXPECT_EQ (dialog(), nullptr);
}

TEST_F (PresetFlows, ImportCopiesUnderAUniqueNameAndLoads)
{
    makeEditor();
    writePreset ("Pad.zrpreset", 0.1);
    const auto outside = writePreset (sandbox / "elsewhere" / "Pad.zrpreset", 0.5);

    choosers.choose (outside);
    editor->importPreset();
    EXPECT_EQ (choosers.lastRequest().title, "Import Preset");
    EXPECT_EQ (choosers.lastRequest().patterns, "*.zrpreset");
    const auto copy = root() / "Pad(2).zrpreset";
    ASSERT_TRUE (becomesCurrent (copy));
    // The name inside the file has to follow the new file name, or the library would hold two
    // presets called Pad.
    EXPECT_EQ (readBack (copy).getProperty ("name").toString(), "Pad(2)");
    EXPECT_EQ (selector().itemText(), "Pad(2)");
    EXPECT_NEAR (density(), 0.5f, 1.0e-4f);

    // A file of schema 16 is written as today's schema.
    const auto old = sandbox / "Glass.zrpreset";
    old.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PARAMETERS version="16" kind="zorel-preset" name="Glass">
  <PARAM id="zoruvezi_density" value="0.75"/>
  <PARAM id="fx_limiter_limit" value="1.0"/>
  <PARAM id="fx_limiter_enabled" value="1.0"/>
  <PARAM id="fx_limiter_threshold" value="-6.0"/>
</PARAMETERS>)");
    choosers.choose (old);
    editor->importPreset();
    ASSERT_TRUE (becomesCurrent (root() / "Glass.zrpreset"));
    const auto migrated = readBack (root() / "Glass.zrpreset");
    EXPECT_EQ (static_cast<int> (migrated.getProperty ("version")), 19);
    EXPECT_TRUE (migrated.getChildWithProperty ("id", "output_limiter_ceiling").isValid());
    // In this file the ceiling ends up with the old threshold of -6.0, and not with the 1.0 of
    // fx_limiter_limit.
    EXPECT_EQ (static_cast<double> (migrated.getChildWithProperty ("id", "output_limiter_ceiling").getProperty ("value")),
               -6.0);
    EXPECT_EQ (migrated.getProperty ("name").toString(), "Glass");

    // One file is a readable preset tree of the wrong kind, the other is no preset at all. Both
    // give the same sentence, and neither may leave a copy in the library.
    const auto wrong = writePreset (sandbox / "Wrong.zrpreset", 0.1, "zorel-shape");
    const auto text = sandbox / "Text.zrpreset";
    text.replaceWithText ("plain words");
    for (const auto& bad : { wrong, text })
    {
        editor->dialogs.clear();
        choosers.choose (bad);
        editor->importPreset();
        ASSERT_TRUE (pumpUntil ([&] { return ! editor->dialogs.isEmpty(); }));
        EXPECT_EQ (editor->dialogs, juce::StringArray ("Import failed: Invalid or unsupported preset file."));
        EXPECT_FALSE ((root() / bad.getFileName()).exists());
    }
}

TEST_F (PresetFlows, InitIsOneStepThatUndoRestores)
{
    makeEditor();
    const auto pad = writePreset ("Pad.zrpreset", 0.4);
    editor->loadPresetFile (pad);
    ASSERT_TRUE (becomesCurrent (pad));
    loadInto (2, wav ("tone.wav"));
    // Covers the loaded preset together with the sample added afterwards, so the undo has to bring
    // back this edited state and not just the preset's file.
    const auto fingerprint = processor.createPresetFingerprint();

    selector().onMenuRequest();
    menus.answer (menus.find ("INIT MATERIAL STUDY")->id);
    EXPECT_EQ (currentFile(), juce::File());
    EXPECT_EQ (selector().itemText(), "INIT MATERIAL STUDY");
    EXPECT_EQ (processor.materialView (2).material, nullptr);
    EXPECT_NEAR (gain().getValue(), gain().getDefaultValue(), 1.0e-6f);
    const auto steps = processor.getUndoManager().getUndoDescriptions();
    EXPECT_EQ (steps[0], "Load Preset INIT MATERIAL STUDY") << "the newest step";

    // A single undo must restore the preset's name, its parameters and the sample. These are
    // checked without waiting, while the selector's text catches up at a later tick.
    ASSERT_TRUE (processor.getUndoManager().undo());
    EXPECT_EQ (currentFile(), pad);
    EXPECT_NE (processor.materialView (2).material, nullptr);
    EXPECT_EQ (processor.createPresetFingerprint(), fingerprint);
    EXPECT_TRUE (pumpUntil ([&] { return selector().itemText() == "Pad"; }));
}
} // namespace
} // namespace zorel
