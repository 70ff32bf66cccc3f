/*
 * Checks PresetManager::savePreset by its return value and message, by the file it leaves on disk
 * and by the processor's record of the current preset. A SaveFixture gives each test a new
 * processor on its own library folder, and install puts a source file into a slot without decoding
 * audio. A refused save must leave both target and record alone, while a source that has vanished
 * gives a warning and the save still succeeds. Stored sources are shared between slots, which then
 * refer to the library copy.
 */
#include <gtest/gtest.h>

#include "processor/material/MaterialSlotFixtures.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetManager.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
// An instance whose library is a folder of its own.
struct SaveFixture
{
    // The order of these members matters: the folder exists before the variable names it, and the
    // variable is set before the processor and its manager are built. They are torn down in
    // reverse.
    test::TempFolder folder;
    test::ScopedEnv root { "ZOREL_LIBRARY_ROOT", folder.folder.getFullPathName().toRawUTF8() };
    ZorelAudioProcessor processor;
    PresetManager manager { processor };

    void install (int slot, const juce::File& file)
    {
        // The prepared material is empty, since these tests look at the file reference and not at
        // sound.
        test::installMaterial (processor, slot, std::make_shared<PreparedMaterial>(), file);
    }

    juce::ValueTree entry (const juce::File& preset, int slot)
    {
        // Finds the entry by position, which works because the materials are written in slot
        // order. The error text is dropped; a failed read shows up as an entry without properties.
        juce::String error;
        return readPresetFile (preset, error).getChildWithName ("materials").getChild (slot);
    }
};

TEST (PresetSave, WritesThePresetFileAndMakesItCurrent)
{
    SaveFixture f;
    // Starts non-empty to show that a clean save clears the caller's message.
    juce::String message = "left over";
    // Neither the Banks folder nor the right extension is there yet: the save creates the one and
    // replaces the other, so Warm Pad.xml becomes Warm Pad.zrpreset.
    const auto chosen = f.folder / "Banks/Warm Pad.xml";
    ASSERT_TRUE (f.manager.savePreset (chosen, message)) << message;
    EXPECT_EQ (message, "");

    const auto written = f.folder / "Banks/Warm Pad.zrpreset";
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (chosen.exists());
    EXPECT_TRUE (written.loadFileAsString().contains ("<PARAMETERS version=\"19\" kind=\"zorel-preset\" name=\"Warm Pad\">\r\n"));

    const auto preset = f.processor.getCurrentPreset();
    EXPECT_EQ (preset.file, written);
    EXPECT_EQ (preset.name, "Warm Pad");
    EXPECT_FALSE (f.processor.isCurrentPresetModified());
}

TEST (PresetSave, RefusesWhatItMustNotWrite)
{
    SaveFixture f;
    (f.folder / "taken").replaceWithText ("a file where a folder would go");
    // The first target differs from the built-in name INIT MATERIAL STUDY in case, so the
    // comparison must ignore it. The second lies in the Factory folder under the library root. The
    // third needs a folder where a plain file already stands.
    const struct
    {
        juce::File target;
        juce::String message;
    } cases[] = {
        { f.folder / "init material study.zrpreset", "The init preset is built in and cannot be overwritten." },
        { f.folder / "Factory/Mine.zrpreset", "Factory content is read-only. Save into a user bank." },
        { f.folder / "taken/Mine.zrpreset", "Could not create preset folder." },
    };
    // A known record, so that a refused save that touched it would show.
    f.processor.recordCurrentPreset ({}, "before", "Before");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        juce::String message;
        EXPECT_FALSE (f.manager.savePreset (c.target, message));
        EXPECT_EQ (message, c.message);
        EXPECT_FALSE (c.target.exists());
        EXPECT_EQ (f.processor.getCurrentPreset().name, "Before");
    }

    // A target that cannot be replaced leaves it and the record as they were.
    const auto blocked = f.folder / "Blocked.zrpreset";
    // Makes the target a folder with a file in it, which a file cannot replace.
    blocked.getChildFile ("inside").create();
    juce::String message;
    EXPECT_FALSE (f.manager.savePreset (blocked, message));
    EXPECT_EQ (message, "Could not write preset file.");
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (f.processor.getCurrentPreset().name, "Before");
}

TEST (PresetSave, StoresEachSourceInTheLibraryOnce)
{
    SaveFixture f;
    test::TempFolder outside;
    const auto tone = test::writeSineWav (outside / "Tone.wav", 440.0);
    // The same file goes into slots 0 and 3, so the save meets one source twice.
    f.install (0, tone);
    f.install (3, tone);

    juce::String message;
    const auto preset = f.folder / "Two.zrpreset";
    ASSERT_TRUE (f.manager.savePreset (preset, message)) << message;
    EXPECT_EQ (message, "");

    const auto first = f.entry (preset, 0), fourth = f.entry (preset, 3);
    const auto key = first.getProperty ("libraryKey").toString();
    EXPECT_TRUE (key.startsWith ("materials/")) << key;
    EXPECT_EQ (fourth.getProperty ("libraryKey").toString(), key);
    EXPECT_EQ (first.getProperty ("path").toString(), "");
    const auto stored = ContentLibrary::resolveKey (key);
    EXPECT_TRUE (stored.existsAsFile());
    // The name shown follows the stored copy, so it stays right even if the library names the file
    // differently from its source.
    EXPECT_EQ (first.getProperty ("displayName").toString(), stored.getFileName());
    // Equal keys alone would not rule out a stray second copy, so the files are counted too.
    EXPECT_EQ (f.folder.folder.getChildFile ("materials").getNumberOfChildFiles (juce::File::findFiles), 1);

    // The slots now play the library copy, so the sound is the saved preset.
    EXPECT_EQ (f.processor.getMaterialLibraryFile (0), stored);
    EXPECT_EQ (f.processor.getMaterialLibraryFile (3), stored);
    // Holds only if the recorded fingerprint already contains the library references; one taken
    // before the slots were switched would read as modified at once.
    EXPECT_FALSE (f.processor.isCurrentPresetModified());
}

TEST (PresetSave, ReportsMediaItCannotStore)
{
    SaveFixture f;
    test::TempFolder outside;
    const auto gone = outside / "Gone.wav";
    // The slot is filled while the file exists and the file is deleted afterwards, which leaves a
    // reference to nothing.
    f.install (1, test::writeSineWav (gone, 220.0));
    gone.deleteFile();

    juce::String message;
    const auto preset = f.folder / "Missing.zrpreset";
    // Returns true although the message is not empty: here the text is a warning, so callers must
    // judge success by the result.
    ASSERT_TRUE (f.manager.savePreset (preset, message));
    EXPECT_EQ (message, "Preset saved with unavailable media. References and layer settings were preserved:\nMaterial 2: "
                            + gone.getFullPathName());
    const auto entry = f.entry (preset, 1);
    // With no copy to refer to, the entry keeps the full path and has no key, so the source can
    // still be found if it comes back.
    EXPECT_EQ (entry.getProperty ("path").toString(), gone.getFullPathName());
    EXPECT_EQ (entry.getProperty ("libraryKey").toString(), "");
    EXPECT_EQ (f.processor.getCurrentPreset().file, preset);
}
} // namespace
} // namespace zorel
