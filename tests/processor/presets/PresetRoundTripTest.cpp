/*
 * Saves a sound built from generated sine files and restores it, once through PresetManager and
 * loadPresetFileAsync, once through getStateInformation and setStateInformation. File and preset
 * loads finish through a callback, so the message loop is pumped until the Outcome has counted
 * one; the host state restore is checked straight after the call. Folders points
 * ZOREL_LIBRARY_ROOT at a temporary folder and has to be declared before any processor, so that it
 * also outlives them. Sounds are compared by fingerprint, the text form of the preset state.
 */
#include <gtest/gtest.h>

#include "processor/material/MaterialSlotFixtures.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetManager.h"
#include "support/MessageLoop.h"
#include "support/TestSupport.h"

// A sound with real audio files goes out as a preset file or a host project and
// comes back, as a musician meets it.
namespace zorel::test
{
namespace
{
// Fills consecutive slots from the zero-based start, so start 1 with one file replaces layer 2. A
// failing ASSERT leaves this helper, not the test that called it.
void loadFiles (ZorelAudioProcessor& processor, int start, const juce::Array<juce::File>& files)
{
    Outcome outcome;
    processor.loadMaterialFilesAsync (start, files, outcome.callback());
    // Outcome is local, so the function has to stay here until the callback has been counted.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.calls > 0; }));
    ASSERT_EQ (outcome.result, PreparationResult::applied) << outcome.message;
}

// Takes the value in the parameter's own units; the host call expects 0 to 1, hence the
// conversion.
void setPlain (ZorelAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.getParameterTree().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// The library and, apart from it, the folder the user's own samples lie in.
struct Folders
{
    // Declared before root, which reads the library path while it is being initialised.
    // Destruction runs the other way, so the variable is restored before the folders go.
    TempFolder library, elsewhere;
    ScopedEnv root { "ZOREL_LIBRARY_ROOT", library.folder.getFullPathName().toRawUTF8() };
    // Written outside the library, so a preset that refers to a library key must have made its own
    // copy.
    juce::File tone (const char* name, double hz) { return writeSineWav (elsewhere / name, hz, 0.5); }
};
} // namespace

TEST (PresetRoundTrip, ASavedPresetLoadsBackAsOneStepAndUndoReturnsToTheChangedSound)
{
    Folders folders;
    ProcessorRig rig;
    loadFiles (*rig, 0, { folders.tone ("Low.wav", 440.0), folders.tone ("High.wav", 660.0) });
    rig.set ("zoruvezi_density", 0.7f);

    PresetManager manager (*rig);
    juce::String message;
    const auto file = folders.library / "Banks/Two.zrpreset";
    ASSERT_TRUE (manager.savePreset (file, message)) << message;
    EXPECT_EQ (message, "");
    // Taken after the save, because saving turns the slots' outside paths into library keys and
    // the fingerprint includes both.
    const auto savedSound = rig->createPresetFingerprint();

    juce::String error;
    const auto written = readPresetFile (file, error).getChildWithName ("materials");
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto entry = written.getChild (slot);
        EXPECT_EQ (entry["path"].toString(), "") << "slot " << slot << " refers to its library copy";
        const auto copy = ContentLibrary::resolveKey (entry["libraryKey"].toString());
        EXPECT_TRUE (copy.existsAsFile()) << entry["libraryKey"].toString();
        EXPECT_TRUE (copy.isAChildOf (folders.library.folder));
    }

    // The sound changes after the save: another file on layer 2, another density.
    loadFiles (*rig, 1, { folders.tone ("Other.wav", 880.0) });
    rig.set ("zoruvezi_density", 0.2f);
    const auto changedSound = rig->createPresetFingerprint();
    // If the two sounds were equal, the load and undo checks below would prove nothing.
    ASSERT_NE (changedSound, savedSound);
    // One description per undoable transaction, so the size counts steps.
    const int stepsBefore = rig->getUndoManager().getUndoDescriptions().size();

    Outcome outcome;
    rig->loadPresetFileAsync (file, outcome.callback());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.calls > 0; }));
    EXPECT_EQ (outcome.result, PreparationResult::applied);
    EXPECT_EQ (outcome.message, "");
    // The step is named after the file without its extension.
    EXPECT_EQ (rig->getUndoManager().getUndoDescription(), "Load Preset Two");
    EXPECT_EQ (rig->getUndoManager().getUndoDescriptions().size(), stepsBefore + 1) << "one step";
    EXPECT_EQ (rig->createPresetFingerprint(), savedSound);
    EXPECT_FALSE (rig->isCurrentPresetModified());

    // One undo has to bring back parameters and slots together, to the state just before the load
    // and not to the saved one.
    ASSERT_TRUE (rig->getUndoManager().undo());
    EXPECT_EQ (rig->createPresetFingerprint(), changedSound);
    EXPECT_EQ (rig->captureMaterialSlotState (1).displayName, "Other.wav");
}

TEST (PresetRoundTrip, AProjectWhoseSamplesAreMissingWarnsOncePerSampleAndKeepsTheRest)
{
    Folders folders;
    juce::MemoryBlock project;
    {
        // Scoped so that this instance is gone before the files are deleted; the second processor
        // gets its state from the project block.
        ZorelAudioProcessor other;
        loadFiles (other, 0, { folders.tone ("Kick.wav", 110.0), folders.tone ("Pad.wav", 220.0),
                               folders.tone ("Bell.wav", 880.0) });
        setPlain (other, "zoruvezi_density", 0.7f);
        other.getStateInformation (project);
    }
    // On this machine two of the three samples are not there.
    ASSERT_TRUE ((folders.elsewhere / "Kick.wav").deleteFile());
    ASSERT_TRUE ((folders.elsewhere / "Bell.wav").deleteFile());

    // Must be in place before the state is restored, as the warnings are read from the log.
    CapturingLogger log;
    ZorelAudioProcessor processor;
    // No pumping follows, so the restore has to be complete when this call returns.
    processor.setStateInformation (project.getData(), (int) project.getSize());

    EXPECT_NEAR (processor.getParameterTree().getRawParameterValue ("zoruvezi_density")->load(), 0.7f, 1.0e-6f);
    EXPECT_NE (processor.captureMaterialSlotState (1).material, nullptr) << "the sample that is there plays";
    for (const int slot : { 0, 2 })
    {
        const auto state = processor.captureMaterialSlotState (slot);
        EXPECT_EQ (state.material, nullptr);
        // A null material with loaded still set is how a slot says that it has a reference but no
        // audio.
        EXPECT_TRUE (state.loaded) << "slot " << slot << " keeps its reference for a search";
    }

    juce::StringArray warnings;
    for (const auto& line : log.lines())
        if (line.startsWith ("State loaded with unavailable samples:"))
            warnings.addLines (line);
    // One heading plus two lines for each of the two missing samples: 1 + 2 * 2 = 5. A second
    // report of the same load would make it 10. Slots are numbered from 1 in the text, so slot 2
    // appears as Material 3.
    ASSERT_EQ (warnings.size(), 5) << warnings.joinIntoString ("\n");
    EXPECT_TRUE (warnings[1].startsWith ("Material 1 (Kick.wav): ")) << warnings[1];
    EXPECT_EQ (warnings[2], (folders.elsewhere / "Kick.wav").getFullPathName());
    EXPECT_TRUE (warnings[3].startsWith ("Material 3 (Bell.wav): ")) << warnings[3];
    EXPECT_EQ (warnings[4], (folders.elsewhere / "Bell.wav").getFullPathName());
}
} // namespace zorel::test
