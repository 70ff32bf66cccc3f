/*
 * Follows a preset from its XML to the prepared change and on to the applied sound. Some tests
 * stop at preparePreset and inspect the slots, warnings and host data it returns; others apply the
 * tree directly or load a file through the message loop. The fixture gives each test its own
 * temporary library folder and processor, and small helpers write the XML and the audio files. A
 * missing sample only gives a warning, while a tree of the wrong version or a file of the wrong
 * kind is refused.
 */
#include <gtest/gtest.h>

#include "processor/material/MaterialSlotFixtures.h"
#include "processor/modulation/ModulationTestTrees.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetState.h"
#include "support/MessageLoop.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
using test::treeFromXml;
using Result = PreparationResult;

// The density of 0.7 serves as a mark: a test can read the parameter afterwards to see that the
// sound was really applied. The kind can be changed to build a document that a preset file may not
// hold.
std::string preset (const std::string& materials, const std::string& kind = "zorel-preset")
{
    return R"(<PARAMETERS version="19" kind=")" + kind + R"(" name="P"><PARAM id="zoruvezi_density" value="0.7"/><materials>)"
           + materials + "</materials></PARAMETERS>";
}

// The index counts from zero, while the warnings count from one, so entry (3, ...) is reported as
// "Material 4". The extra text goes in as further attributes. Nothing is escaped, so paths and
// keys must be free of quotes, ampersands and angle brackets.
std::string entry (int index, const juce::String& path, const juce::String& key = {}, const char* extra = "")
{
    return "<material index=\"" + std::to_string (index) + "\" loaded=\"1\" path=\"" + path.toStdString()
           + "\" libraryKey=\"" + key.toStdString() + "\" " + extra + "/>";
}

// An instance whose library is a folder of its own.
struct PreparationFixture : ::testing::Test
{
    // The order of these members matters. The folder must exist before the variable names it, and
    // the variable must be set before the processor is built; destruction runs the other way, so
    // the processor goes first.
    test::TempFolder folder;
    test::ScopedEnv root { "ZOREL_LIBRARY_ROOT", folder.folder.getFullPathName().toRawUTF8() };
    std::unique_ptr<ZorelAudioProcessor> processor = std::make_unique<ZorelAudioProcessor>();

    // Reserves every slot, so entries may fill any of them, and returns the change without
    // applying it. Leaving out the file stands for a document that did not come from a preset
    // file.
    PreparedChange prepare (const std::string& xml, const juce::File& file = {})
    {
        ZorelAudioProcessor::SlotFlags all {};
        all.fill (true);
        return processor->preparePreset (processor->reserveMaterialRequest (all), treeFromXml (xml), file);
    }

    juce::File sine (const juce::String& relative, double hz = 440.0)
    {
        const auto file = folder / relative;
        // The parent folder is created first, since relative may name a subfolder that does not
        // exist yet.
        file.getParentDirectory().createDirectory();
        return test::writeSineWav (file, hz, 0.25);
    }
};

TEST_F (PreparationFixture, EmptyEntriesGiveEmptySlots)
{
    // The entry carries a path and a name but is marked as not loaded, and both are dropped: slot
    // 2 ends up just like the slots that have no entry at all.
    const auto change = prepare (preset (R"(<material index="2" loaded="0" path="/x.wav" displayName="X"/>)"));
    EXPECT_EQ (change.error, "");
    EXPECT_EQ (change.warnings, "");
    ASSERT_TRUE (change.request.presetTree.isValid());
    for (const auto& slot : change.request.edit.slots)
    {
        EXPECT_EQ (slot.displayName, "Drop sample");
        EXPECT_FALSE (slot.loaded);
        EXPECT_EQ (slot.material, nullptr);
        EXPECT_EQ (slot.source, nullptr);
    }
}

TEST_F (PreparationFixture, FindsMaterialsByKeyThenByAbsolutePath)
{
    const auto inLibrary = sine ("materials/Bell.WAV");
    const auto outside = sine ("elsewhere/Other.wav", 220.0);
    // Holds the same kind of audio as the others, and only its extension is not that of a sample.
    // It shows that a key pointing to an existing file is still passed over when the file is of
    // the wrong type.
    sine ("materials/Preset.zrpreset");

    // All three entries give the same valid path, so only the key decides. Entry 0 has a usable
    // key, which wins over the path; the key of entry 1 leads to a preset file and that of entry 2
    // to nothing, so both fall back to the path.
    const auto change = prepare (preset (entry (0, outside.getFullPathName(), "materials/Bell.WAV",
                                                R"(displayName="Bell" playbackState="3")")
                                         + entry (1, outside.getFullPathName(), "materials/Preset.zrpreset")
                                         + entry (2, outside.getFullPathName(), "materials/none.wav")));
    // Falling back from the key to the path is not worth a warning as long as a sample is found.
    EXPECT_EQ (change.warnings, "");
    const auto& slots = change.request.edit.slots;
    EXPECT_EQ (*slots[0].source, inLibrary);
    EXPECT_NE (slots[0].material, nullptr);
    EXPECT_EQ (slots[0].displayName, "Bell");
    EXPECT_EQ (slots[0].playbackState, 3);
    EXPECT_EQ (slots[0].libraryKey, "materials/Bell.WAV");
    EXPECT_EQ (*slots[1].source, outside);
    EXPECT_EQ (*slots[2].source, outside);
    EXPECT_EQ (slots[2].displayName, "Drop sample") << "the canonical entry names a loaded slot without a name so";
}

TEST_F (PreparationFixture, MissingMediaKeepTheirReferencesAndAreListed)
{
    // The first entry has an absolute path, so the warning can name the file and show that path.
    // The second has only a relative path, which is not tried as a location, so its warning shows
    // the library key instead.
    const auto change = prepare (preset (entry (1, "/gone/Kick.wav", "", R"(displayName="Kick")")
                                         + entry (4, "relative/Snare.wav", "materials/Snare.wav",
                                                  R"(displayName="Snare" playbackState="1")")));
    EXPECT_EQ (change.error, "");
    EXPECT_EQ (change.warnings, "Material 2 (Kick): Sample file does not exist: Kick.wav\n/gone/Kick.wav\n"
                                "Material 5 (Snare): Sample file could not be found.\nmaterials/Snare.wav");
    const auto& kick = change.request.edit.slots[1];
    // Still counts as loaded although there is no material, so the reference is kept with the slot
    // and can be saved again.
    EXPECT_TRUE (kick.loaded);
    EXPECT_EQ (kick.material, nullptr);
    EXPECT_EQ (kick.path, "/gone/Kick.wav");
    const auto& snare = change.request.edit.slots[4];
    // The pointer is set but holds an empty file, because neither the key nor the relative path
    // led to one.
    EXPECT_EQ (*snare.source, juce::File());
    EXPECT_EQ (snare.libraryKey, "materials/Snare.wav");
    EXPECT_EQ (snare.playbackState, 1);
}

TEST_F (PreparationFixture, RefusedTreesLeaveTheSoundAsItWas)
{
    auto* density = processor->getParameterTree().getParameter ("zoruvezi_density");
    density->setValueNotifyingHost (0.2f);
    const auto before = processor->createPresetFingerprint();

    juce::String message;
    // The version is the only thing wrong with this tree, and it is enough to refuse it before the
    // sound is touched.
    EXPECT_FALSE (processor->applyPresetState (treeFromXml (R"(<PARAMETERS version="15"/>)"), {}, message, false));
    EXPECT_EQ (message, "Unsupported preset version. This beta requires schema 19.");
    EXPECT_EQ (processor->createPresetFingerprint(), before);
}

TEST_F (PreparationFixture, AppliesASoundWithAMissingSampleAndSaysWhich)
{
    const auto tone = sine ("elsewhere/Tone.wav");
    juce::String message;
    const auto file = folder / "Found.zrpreset";
    // Returns true despite the missing sample; the message then carries warnings instead of a
    // reason for refusal.
    ASSERT_TRUE (processor->applyPresetState (treeFromXml (preset (entry (0, tone.getFullPathName())
                                                                   + entry (3, "/gone/Lost.wav"))),
                                              file, message, false));
    EXPECT_EQ (message, "Material 4 (Drop sample): Sample file does not exist: Lost.wav\n/gone/Lost.wav");
    EXPECT_NE (processor->captureMaterialSlotState (0).material, nullptr);
    EXPECT_TRUE (processor->captureMaterialSlotState (3).loaded);
    EXPECT_NEAR (*processor->getParameterTree().getRawParameterValue ("zoruvezi_density"), 0.7f, 1.0e-6f);
    EXPECT_EQ (processor->getCurrentPreset().file, file);
    // Taken from the file name, although the document itself says name="P".
    EXPECT_EQ (processor->getCurrentPreset().name, "Found");
    // The clean fingerprint matches the sound as applied, so a missing sample does not mark the
    // preset as modified.
    EXPECT_FALSE (processor->isCurrentPresetModified());
}

TEST_F (PreparationFixture, LoadsAPresetFileAsOneUndoStep)
{
    const auto tone = sine ("elsewhere/Tone.wav");
    const auto file = folder / "Glass.zrpreset";
    file.replaceWithText (preset (entry (2, tone.getFullPathName())));
    const auto broken = folder / "Broken.zrpreset";
    // Well-formed and of the right version, but of the host-state kind, which is refused when it
    // comes from a preset file.
    broken.replaceWithText (preset ("", "host-state"));

    int calls = 0;
    // Both start with values that neither load should leave behind, so a callback that failed to
    // deliver its result or message would be noticed.
    Result result = Result::superseded;
    juce::String message = "left over";
    const auto callback = [&] (Result r, const juce::String& m)
    {
        ++calls;
        result = r;
        message = m;
    };

    processor->loadPresetFileAsync (broken, callback);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return calls == 1; }));
    EXPECT_EQ (result, Result::failed);
    EXPECT_EQ (message, "Preset file is invalid.");

    processor->loadPresetFileAsync (file, callback);
    // Waits for the second call, so the checks below cannot be satisfied by what the broken file
    // reported.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return calls == 2; }));
    EXPECT_EQ (result, Result::applied);
    EXPECT_EQ (message, "");
    EXPECT_NE (processor->captureMaterialSlotState (2).material, nullptr);
    EXPECT_EQ (processor->getCurrentPreset().file, file);
    // The list holds this single entry, so the failed load before it added no undo step.
    EXPECT_EQ (processor->getUndoManager().getUndoDescriptions(), juce::StringArray ("Load Preset Glass"));
}

TEST_F (PreparationFixture, ANewerLoadSupersedesOneInPreparation)
{
    const auto first = folder / "First.zrpreset";
    first.replaceWithText (preset (entry (0, sine ("a/Long.wav").getFullPathName())));
    const auto second = folder / "Second.zrpreset";
    second.replaceWithText (preset (""));

    std::vector<Result> results;
    const auto record = [&] (Result r, const juce::String&) { results.push_back (r); };
    processor->loadPresetFileAsync (first, record);
    // Requested before the message loop is pumped, so the first load has had no chance to be
    // applied.
    processor->loadPresetFileAsync (second, record);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return results.size() == 2; }));
    // The older request is answered too, and first; a caller can count on one callback for each of
    // the two loads.
    EXPECT_EQ (results, (std::vector<Result> { Result::superseded, Result::applied }));
    EXPECT_EQ (processor->getCurrentPreset().file, second);
    // The first preset would have filled this slot, so an empty one shows that nothing of it
    // reached the sound.
    EXPECT_EQ (processor->captureMaterialSlotState (0).material, nullptr);
}

TEST_F (PreparationFixture, HostChildrenCountOnlyForAHostStateWithoutFile)
{
    // The stored fingerprint is itself XML, so its angle brackets and quotes are escaped to fit
    // inside an attribute.
    const std::string children = R"(<instanceAppearance version="1" colourId="4"/>)"
                                 R"(<presetPresentation version="1" file="" libraryKey="" name="Stored" cleanFingerprint="&lt;PARAMETERS version=&quot;19&quot;/&gt;"/>)";
    const auto withChildren = [&] (const std::string& kind)
    { return R"(<PARAMETERS version="19" kind=")" + kind + R"(">)" + children + "</PARAMETERS>"; };

    // The one case of the three where the children count: the host-state kind and no file. The two
    // below each change one of these conditions and expect both values to be absent.
    const auto host = prepare (withChildren ("host-state"));
    EXPECT_EQ (host.request.instanceColourId, std::optional<int> (4));
    ASSERT_TRUE (host.request.presentation.has_value());
    EXPECT_EQ (host.request.presentation->name, "Stored");

    const auto withFile = prepare (withChildren ("host-state"), folder / "Some.zrpreset");
    EXPECT_FALSE (withFile.request.instanceColourId.has_value());
    EXPECT_FALSE (withFile.request.presentation.has_value());
    // The given file is still recorded, so only the host's children are ignored and not the
    // request as a whole.
    EXPECT_EQ (withFile.request.presetFile, folder / "Some.zrpreset");

    const auto presetKind = prepare (withChildren ("zorel-preset"));
    EXPECT_FALSE (presetKind.request.instanceColourId.has_value());
    EXPECT_FALSE (presetKind.request.presentation.has_value());
}
} // namespace
} // namespace zorel
