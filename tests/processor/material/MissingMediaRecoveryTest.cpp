/*
 * Checks how missing samples are found again and put back into their slots, and how the preset
 * file that names them is repaired. The fixture saves a preset with two samples, deletes them and
 * loads it again, so the tests start with slots 1 and 3 unavailable. A relocation then decodes the
 * chosen files, optionally copies them into the library, commits the slots as one undo step and,
 * for library copies, rewrites the references in the preset file. Operations finish through
 * callbacks on the message thread, so the tests pump messages until an outcome arrives.
 */
#include <gtest/gtest.h>

#include "processor/material/MaterialSlotFixtures.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/material/LayerEditingController.h"
#include "processor/material/MissingMediaSearch.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetManager.h"
#include "processor/presets/PresetState.h"
#include "support/MessageLoop.h"

namespace
{
using namespace zorel;
using namespace zorel::test;
using juce::MidiMessage;
using Result = PreparationResult;
using Relocations = std::vector<std::pair<int, juce::File>>;

constexpr double rate = 48000.0;
const juce::String changedSentence { "The saved media references changed. Use Save As to keep the recovered version." };
const juce::String unreadableSentence { "The original preset could not be read. Use Save As to keep the recovered version." };


// A second of a sine in a WAV file, its folder made first.
juce::File tone (const juce::File& file, double hz)
{
    file.getParentDirectory().createDirectory();
    return writeSineWav (file, hz);
}

// Finds a slot's entry by its index property, and gives an invalid tree if there is none. A
// ValueTree refers to shared data, so changing the returned entry changes the tree it came from.
juce::ValueTree materialEntry (const juce::ValueTree& tree, int slot)
{
    return tree.getChildWithName ("materials").getChildWithProperty ("index", slot);
}

// A preset "Kit" saved with a sample on layer 2 and one on layer 4, both deleted
// afterwards, and then loaded: the slots keep their references and nothing in
// them plays.
struct MissingMediaRecovery : ::testing::Test
{
    TempFolder folder;
    juce::String libraryPath = (folder / "library").getFullPathName();
    // Members are built in the order declared, so the library root is redirected before the rig
    // creates its processor. Destruction runs the other way: the processor goes before the
    // variable and the folder.
    ScopedEnv library { "ZOREL_LIBRARY_ROOT", libraryPath.toRawUTF8() };
    ProcessorRig rig { rate };
    juce::File presetFile = folder / "presets/Kit.zrpreset";
    juce::File kick = folder / "samples/kick.wav";
    juce::File snare = folder / "samples/snare.wav";
    juce::String loadWarnings;

    // The order matters: the samples must exist while they are loaded and saved, and be gone when
    // the preset is loaded. Slots 1 and 3 are the layers shown to the user as 2 and 4.
    void SetUp() override
    {
        presetFile.getParentDirectory().createDirectory();
        Outcome loaded;
        rig->loadMaterialFilesAsync (1, { tone (kick, 440.0) }, loaded.callback());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return loaded.calls > 0; }));
        // The same outcome is used again, so its call count must reach 2 before the second load is
        // known to be finished.
        rig->loadMaterialFilesAsync (3, { tone (snare, 550.0) }, loaded.callback());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return loaded.calls > 1; }));
        ASSERT_TRUE (writePresetFile (presetFileTree (rig->createPresetState(), "Kit"), presetFile));
        ASSERT_TRUE (kick.deleteFile() && snare.deleteFile());

        const auto outcome = loadPreset();
        ASSERT_EQ (outcome.result, Result::applied);
        loadWarnings = outcome.message;
        // Clears the steps left by setting up, so that steps() lists just what a test does itself.
        rig->clearUndoHistory();
        ASSERT_TRUE (rig->materialView (1).unavailable && rig->materialView (3).unavailable);
    }

    // Waits for the callback before returning, because the callback writes into the local outcome.
    Outcome loadPreset()
    {
        Outcome outcome;
        rig->loadPresetFileAsync (presetFile, outcome.callback());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return outcome.calls > 0; }));
        return outcome;
    }

    Outcome relocate (Relocations relocations, bool copyIntoLibrary)
    {
        Outcome outcome;
        rig->relocateMissingMaterialsAsync (std::move (relocations), copyIntoLibrary, outcome.callback());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return outcome.calls > 0; }));
        return outcome;
    }

    // Renders half a second of middle C, then 0.1 s after an all-sound-off, so that a later call
    // is not coloured by the tail of this one.
    juce::AudioBuffer<float> note()
    {
        auto out = rig.render (24000, { { 0, MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
        rig.render (4800, { { 0, MidiMessage::allSoundOff (1) } });
        return out;
    }

    juce::StringArray steps() { return rig->getUndoManager().getUndoDescriptions(); }

    // Goes through the layer controller, which makes the solo an undo step like one made by the
    // user.
    bool controllerSolo (int layer)
    {
        juce::String message;
        return LayerEditingController (*rig).perform (layer, LayerAction::toggleSolo, message);
    }
};

// A missing sample takes two lines, one with its layer number, name and reason, and one with its
// full path. Layer numbers count from 1, so slot 1 is reported as Material 2.
TEST_F (MissingMediaRecovery, ALoadedPresetWarnsOncePerMissingSample)
{
    juce::StringArray lines;
    lines.addLines (loadWarnings);
    ASSERT_EQ (lines.size(), 4) << loadWarnings;
    EXPECT_TRUE (lines[0].startsWith ("Material 2 (kick.wav): ")) << lines[0];
    EXPECT_EQ (lines[1], kick.getFullPathName());
    EXPECT_TRUE (lines[2].startsWith ("Material 4 (snare.wav): ")) << lines[2];
    EXPECT_EQ (lines[3], snare.getFullPathName());
    // The line must be longer than its prefix, which proves that a reason is given without tying
    // the test to its wording.
    EXPECT_GT (lines[0].length(), juce::String ("Material 2 (kick.wav): ").length()) << "the reason is given";
    EXPECT_EQ (rig->materialView (1).displayName, "kick.wav");
    EXPECT_EQ (peakOf (note(), 0, 24000), 0.0f);
}

TEST_F (MissingMediaRecovery, FilesFoundByTheSearchAreCopiedIntoTheLibraryAndThePresetLoadsWhole)
{
    TempFolder tree;
    tone (tree / "loops/other.wav", 300.0);
    // The found name differs from the wanted kick.wav in letter case and lies two folders deep, so
    // the search must ignore case and descend. The file other.wav is there to be passed over.
    const auto foundKick = tone (tree / "drums/deep/KICK.WAV", 660.0);
    const auto foundSnare = tone (tree / "drums/snare.wav", 880.0);
    // The search object is shared with the worker, which reports its progress and results through
    // it.
    auto search = std::make_shared<MissingMediaSearch>();
    for (const int slot : { 1, 3 })
        search->wantedNames[(size_t) slot] = rig->materialView (slot).displayName;
    rig->searchMissingMediaAsync (tree.folder, search);
    // The acquire load makes the results written before finished was set visible here. The other
    // fields are read after it for that reason.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return search->finished.load (std::memory_order_acquire); }));
    ASSERT_TRUE (search->completed) << search->status;
    ASSERT_EQ (search->candidates[1], juce::Array<juce::File> { foundKick });
    ASSERT_EQ (search->candidates[3], juce::Array<juce::File> { foundSnare });

    const auto outcome = relocate ({ { 1, search->candidates[1][0] }, { 3, search->candidates[3][0] } }, true);
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_EQ (outcome.result, Result::applied);
    EXPECT_EQ (outcome.message, "");
    EXPECT_EQ (steps(), juce::StringArray ("Relocate Missing Media"));

    const auto view = rig->materialView (1);
    EXPECT_FALSE (view.unavailable);
    EXPECT_EQ (view.displayName, "KICK.WAV");
    // The library copy takes the name of the file that was found, not the name the preset had
    // stored.
    EXPECT_EQ (ContentLibrary::keyForFile (rig->getMaterialLibraryFile (1)), "materials/KICK.WAV");
    EXPECT_EQ (ContentLibrary::keyForFile (rig->getMaterialLibraryFile (3)), "materials/snare.wav");
    // Soloing layer 2 keeps the 880 Hz sample on layer 4 out of the measurement.
    ASSERT_TRUE (controllerSolo (1));
    auto out = note();
    EXPECT_GT (peakOf (out, 12000, 12000), 0.01f);
    // The deleted sample was at 440 Hz and the found one is at 660 Hz, so the pitch tells which
    // audio the slot really plays.
    EXPECT_NEAR (dominantFrequency (out, 6000, rate), 660.0, 6.0);
    // Takes back the solo, which would otherwise count as a change to the preset and would stand
    // in front of the relocation in the undo history.
    ASSERT_TRUE (rig->getUndoManager().undo());

    // The preset file now names the library copies.
    juce::String error;
    const auto repaired = readPresetFile (presetFile, error);
    ASSERT_TRUE (repaired.isValid()) << error;
    EXPECT_EQ (repaired["name"].toString(), "Kit");
    const auto entry = materialEntry (repaired, 1);
    EXPECT_EQ (entry["libraryKey"].toString(), "materials/KICK.WAV");
    // The path is emptied once a library key is stored, so the entry does not keep pointing at the
    // deleted file.
    EXPECT_EQ (entry["path"].toString(), "");
    EXPECT_EQ (entry["displayName"].toString(), "KICK.WAV");
    EXPECT_TRUE ((bool) entry["loaded"]);
    EXPECT_EQ (materialEntry (repaired, 3)["libraryKey"].toString(), "materials/snare.wav");

    EXPECT_EQ (rig->getCurrentPreset().file, presetFile);
    EXPECT_EQ (rig->getCurrentPresetName(), "Kit");
    // The clean fingerprint must be that of the repaired file. If it still described the old one,
    // the preset would show as modified right after a successful repair.
    EXPECT_EQ (rig->getCurrentPreset().cleanFingerprint, rig->createPresetFingerprint (repaired));
    EXPECT_FALSE (rig->isCurrentPresetModified()) << "the file and the sound agree";
    EXPECT_EQ (rig->takePendingRecoveryNote(), "");

    // Undo makes the slots unavailable again but does not touch the repaired file, so the reload
    // below shows what the file itself holds.
    ASSERT_TRUE (rig->getUndoManager().undo());
    EXPECT_TRUE (rig->materialView (1).unavailable);

    // Loaded again, the preset finds everything it names.
    const auto reloaded = loadPreset();
    EXPECT_EQ (reloaded.result, Result::applied);
    EXPECT_EQ (reloaded.message, "");
    EXPECT_FALSE (rig->materialView (1).unavailable || rig->materialView (3).unavailable);
    EXPECT_GT (peakOf (note(), 12000, 12000), 0.01f);
}

TEST_F (MissingMediaRecovery, ARelocatedSampleKeepsTheMarkersThresholdAndLockThePresetStored)
{
    // The threshold and lock differ from the defaults, and the user and automatic markers are
    // chosen by hand. A relocation that started a fresh record or rebuilt the markers from the new
    // audio would not reproduce them.
    domain::MaterialMarkerState stored;
    stored.markers = { { 0.25, false }, { 0.5, true } };
    stored.threshold = 0.4f;
    stored.fragmentLocked = true;
    juce::String error;
    auto tree = readPresetFile (presetFile, error);
    ASSERT_TRUE (tree.isValid()) << error;
    auto entry = materialEntry (tree, 1);
    // The old markers child goes first, since appending alone would leave two of them in the
    // entry.
    entry.removeChild (entry.getChildWithName ("markers"), nullptr);
    entry.appendChild (writeMarkers (stored), nullptr);
    ASSERT_TRUE (writePresetFile (tree, presetFile));
    ASSERT_EQ (loadPreset().result, Result::applied);
    ASSERT_EQ (rig->captureMaterialSlotState (1).markers, stored);

    for (const bool copyIntoLibrary : { true, false })
    {
        SCOPED_TRACE (copyIntoLibrary ? "copied into the library" : "left where it was");
        const auto found = tone (folder / (copyIntoLibrary ? "found/kick.wav" : "elsewhere/kick.wav"), 660.0);
        ASSERT_EQ (relocate ({ { 1, found } }, copyIntoLibrary).result, Result::applied);
        EXPECT_EQ (rig->captureMaterialSlotState (1).markers, stored);
        // Without the copy the preset file is not rewritten, so there is no agreement between file
        // and sound to check in that case.
        if (copyIntoLibrary)
        {
            EXPECT_FALSE (rig->isCurrentPresetModified()) << "only the media references were repaired";
        }
        // The slot has to be missing again for the second round, because relocating a slot that is
        // not missing is refused.
        ASSERT_TRUE (rig->getUndoManager().undo());
    }
}

TEST_F (MissingMediaRecovery, WithoutTheLibraryTheSlotsPointAtTheChosenFilesAndThePresetIsLeftAlone)
{
    // The text is kept so the file can be compared in full, which would also show a rewrite with
    // equal meaning.
    const auto text = presetFile.loadFileAsString();
    const auto kickHere = tone (folder / "elsewhere/kick.wav", 660.0);
    const auto snareHere = tone (folder / "elsewhere/snare.wav", 880.0);

    // Slot 3 is listed before slot 1, which shows that a file goes to the slot it is paired with
    // and not by its place in the list.
    const auto outcome = relocate ({ { 3, snareHere }, { 1, kickHere } }, false);
    EXPECT_EQ (outcome.result, Result::applied);
    EXPECT_EQ (outcome.message, "");
    EXPECT_EQ (steps(), juce::StringArray ("Relocate Missing Media"));
    EXPECT_EQ (rig->materialView (1).mediaPath, kickHere.getFullPathName());
    EXPECT_EQ (rig->materialView (3).mediaPath, snareHere.getFullPathName());
    EXPECT_EQ (presetFile.loadFileAsString(), text);
    EXPECT_FALSE ((folder / "library/materials").exists());

    // One undo restores both slots, since the relocation was committed as a single step.
    ASSERT_TRUE (rig->getUndoManager().undo());
    EXPECT_TRUE (rig->materialView (1).unavailable && rig->materialView (3).unavailable);
}

TEST_F (MissingMediaRecovery, AListThatCannotApplyChangesNothing)
{
    // The usable file comes first in the mixed lists, so a relocation that applied entries one by
    // one would be caught having changed slot 1.
    const auto good = tone (folder / "elsewhere/kick.wav", 660.0);
    const auto notAudio = folder / "elsewhere/snare.wav";
    notAudio.replaceWithText ("not audio");

    const struct
    {
        const char* what;
        Relocations relocations;
        Result result;
        // True when the list itself is enough to refuse the request, so the callback runs inside
        // the call. A file that is not audio is found out by decoding, which finishes later.
        bool atOnce;
        bool hasMessage;
    } cases[] = {
        { "an empty list", {}, Result::failed, true, true },
        { "slot 7", { { 1, good }, { 7, good } }, Result::superseded, true, false },
        { "a slot that is not missing", { { 0, good } }, Result::superseded, true, false },
        { "a slot named twice", { { 1, good }, { 1, good } }, Result::superseded, true, false },
        { "a second file that is not audio", { { 1, good }, { 3, notAudio } }, Result::failed, false, true },
    };
    for (const auto& c : cases)
    {
        Outcome outcome;
        rig->relocateMissingMaterialsAsync (c.relocations, true, outcome.callback());
        if (c.atOnce)
        {
            EXPECT_EQ (outcome.calls, 1) << c.what;
            // A refused list must not reserve its slots, since a reservation would outdate another
            // edit already under way.
            EXPECT_FALSE (rig->materialView (1).pending) << c.what << ": nothing was reserved";
        }
        ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.calls > 0; })) << c.what;
        // Pumping a little longer gives a second callback the chance to arrive, which the count
        // below would then show.
        pumpMessageLoop (50);

        EXPECT_EQ (outcome.calls, 1) << c.what;
        EXPECT_EQ (outcome.result, c.result) << c.what;
        // A failure explains itself, while a superseded request stays silent because nothing needs
        // to be told to the user.
        EXPECT_EQ (outcome.message.isNotEmpty(), c.hasMessage) << c.what << ": " << outcome.message;
        EXPECT_TRUE (rig->materialView (1).unavailable && rig->materialView (3).unavailable) << c.what;
        EXPECT_TRUE (steps().isEmpty()) << c.what;
        EXPECT_EQ (rig->takePendingRecoveryNote(), "") << c.what;
    }

    Outcome empty;
    rig->relocateMissingMaterialsAsync ({}, false, empty.callback());
    EXPECT_EQ (empty.message, "No files selected.");
}

TEST_F (MissingMediaRecovery, WhatHappensMeanwhileDecidesTheOutcome)
{
    const auto found = tone (folder / "elsewhere/kick.wav", 660.0);
    const auto text = presetFile.loadFileAsString();

    // A newer edit of the layer wins; the recovery commits nothing.
    {
        Outcome recovery, load;
        rig->relocateMissingMaterialsAsync ({ { 1, found } }, true, recovery.callback());
        // Both requests are made before messages are pumped, so the load reserves the layer after
        // the recovery did and makes it stale.
        rig->loadMaterialFilesAsync (1, { tone (folder / "newer.wav", 880.0) }, load.callback());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return recovery.calls > 0 && load.calls > 0; }));
        EXPECT_EQ (recovery.result, Result::superseded);
        EXPECT_EQ (recovery.message, "");
        EXPECT_EQ (load.result, Result::applied);
        EXPECT_EQ (steps(), juce::StringArray ("Load Material"));
        EXPECT_EQ (rig->materialView (1).displayName, "newer.wav");
        EXPECT_EQ (presetFile.loadFileAsString(), text);
    }

    // Saved under another name meanwhile: the recovered layer stays, the file is
    // not touched, and the note says what to do.
    {
        // Slot 3 is used because the first block left it missing, while slot 1 now holds the newer
        // sample.
        Outcome recovery;
        rig->relocateMissingMaterialsAsync ({ { 3, found } }, true, recovery.callback());
        // Changes the current preset while the recovery is still waiting, so the file to repair is
        // no longer the one the processor has open.
        rig->recordCurrentPreset (folder / "presets/Other.zrpreset", {}, {});
        ASSERT_TRUE (pumpMessagesUntil ([&] { return recovery.calls > 0; }));
        const juce::String sentence { "Preset changed during recovery. Use Save As to keep the recovered files." };
        // The slot was committed, so the result is applied even though the file was not repaired;
        // the message carries that second part.
        EXPECT_EQ (recovery.result, Result::applied);
        EXPECT_EQ (recovery.message, sentence);
        EXPECT_EQ (rig->takePendingRecoveryNote(), sentence);
        // Taking the note also clears it, so the user is told once.
        EXPECT_EQ (rig->takePendingRecoveryNote(), "");
        EXPECT_FALSE (rig->materialView (3).unavailable);
        EXPECT_EQ (presetFile.loadFileAsString(), text);
    }
}

TEST_F (MissingMediaRecovery, APresetFileThatCannotBeRepairedIsLeftAsItWas)
{
    // The repair compares the file's references with this state, which is how it notices a file
    // edited since the recovery began.
    const auto stateAtStart = rig->createPresetState();
    const auto recovered = tone (folder / "library/materials/kick.wav", 660.0);
    const auto factoryPreset = folder / "library/Factory/Kit.zrpreset";
    factoryPreset.getParentDirectory().createDirectory();
    presetFile.copyFileTo (factoryPreset);
    const auto garbage = folder / "presets/Garbage.zrpreset";
    // The element is cut off in the middle, so the text cannot be parsed as XML.
    garbage.replaceWithText ("<PARAMETERS");
    const auto otherKind = folder / "presets/Other.zrpreset";
    // This stays well-formed XML but no longer identifies itself as a preset, which tells parsing
    // and recognising apart.
    otherKind.replaceWithText (presetFile.loadFileAsString().replace ("zorel-preset", "something-else"));
    const auto moved = folder / "presets/Moved.zrpreset";
    // Only the stored path of the kick differs from the state at the start, and that is enough for
    // the repair to leave the file alone.
    moved.replaceWithText (presetFile.loadFileAsString().replace (kick.getFullPathName(), "/elsewhere/kick.wav"));

    const struct
    {
        const char* what;
        juce::File file;
        juce::File recoveredFile;
        juce::String sentence;
    } cases[] = {
        { "factory preset", factoryPreset, recovered, "Factory content is read-only. Save into a user bank." },
        { "not XML", garbage, recovered, unreadableSentence },
        { "not a preset", otherKind, recovered, unreadableSentence },
        { "references edited on disk", moved, recovered, changedSentence },
        { "recovered file gone", presetFile, folder / "library/materials/gone.wav",
          "A recovered file disappeared before repair." },
    };
    const auto presetBefore = rig->getCurrentPreset();
    for (const auto& c : cases)
    {
        const auto text = c.file.loadFileAsString();
        juce::String message;
        // The repair is called directly and not through a relocation, so each refusal can be
        // produced by itself without decoding or committing slots.
        PresetManager (*rig).repairMediaReferences (c.file, stateAtStart, { { 1, c.recoveredFile } }, message);
        EXPECT_EQ (message, c.sentence) << c.what;
        EXPECT_EQ (c.file.loadFileAsString(), text) << c.what;
        // A refused repair must leave the clean fingerprint as it was, or the processor would
        // treat an unrepaired file as matching the sound.
        EXPECT_EQ (rig->getCurrentPreset().cleanFingerprint, presetBefore.cleanFingerprint) << c.what;
    }

    // The text put in beforehand shows that a successful repair empties the message.
    juce::String message = "replaced";
    // The same state and recovered file succeed with the untouched preset, so the refusals above
    // came from what each row changed.
    PresetManager (*rig).repairMediaReferences (presetFile, stateAtStart, { { 1, recovered } }, message);
    EXPECT_EQ (message, "");
    EXPECT_EQ (materialEntry (juce::ValueTree::fromXml (*juce::parseXML (presetFile)), 1)["libraryKey"].toString(),
               "materials/kick.wav");
}
} // namespace
