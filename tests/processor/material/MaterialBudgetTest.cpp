/*
 * Checks the limit on the memory that the six layers' decoded audio may take together. Each
 * processor gets a total small enough for four sample files, and drops or relocations are then
 * sent to it until one goes past. A refused request must name the layer that did not fit and leave
 * the materials as they were. What the accepted loads left is afterwards saved and restored into a
 * new processor under the same total.
 */
#include <map>

#include <gtest/gtest.h>

#include "processor/material/MaterialSlotFixtures.h"
#include "processor/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/TestSupport.h"

namespace zorel
{
namespace
{
// Every sample file of these tests holds 4,800 frames; decoded to stereo float
// that is 38,400 bytes. The total of the instances here takes four of them.
constexpr juce::int64 fileBytes = 4800 * 2 * sizeof (float);
// 4 * 38,400 = 153,600 bytes, so a fifth distinct file is the first that does not fit.
constexpr juce::int64 total = 4 * fileBytes;

// The total is lowered before the processor is handed out, so it already applies to the first load
// or restore.
std::unique_ptr<ZorelAudioProcessor> instance()
{
    auto processor = std::make_unique<ZorelAudioProcessor>();
    processor->materialTotalBytes = total;
    return processor;
}

struct Drop
{
    // Counts from 0, whereas the refusal counts from 1: a first file that does not fit at start 4
    // is refused as "Layer 5".
    int start;
    std::vector<const char*> files;
    const char* refusal = nullptr; // the layer the refusal names; applied when null
    std::vector<const char*> deletedBefore = {};
};

struct DropSequence
{
    const char* what;
    std::vector<Drop> drops;
};

// The sentence names the total a host's instance has.
const juce::String past { " does not fit: the layers together would need more than 2 GB; the current sound is unchanged." };

// The frequency is raised before each write, giving a = 275 Hz, b = 330 Hz and so on up to f = 550
// Hz. The files have the same length but different content.
std::map<juce::String, juce::File> writeSamples (const test::TempFolder& folder)
{
    std::map<juce::String, juce::File> files;
    double hz = 220.0;
    for (const auto* name : { "a", "b", "c", "d", "e", "f" })
        files[name] = test::writeSineWav (folder / (juce::String (name) + ".wav"), hz += 55.0, 0.1);
    return files;
}

juce::Array<juce::File> named (std::map<juce::String, juce::File>& files, const std::vector<const char*>& names)
{
    juce::Array<juce::File> chosen;
    // Looks up by name alone, so a file deleted earlier still yields its path. A name not in the
    // map would add an empty entry.
    for (const auto* name : names)
        chosen.add (files[name]);
    return chosen;
}

std::vector<std::shared_ptr<PreparedMaterial>> materialsOf (ZorelAudioProcessor& processor)
{
    // Holds references, so comparing two such lists compares identity: a layer reloaded with equal
    // audio would count as changed.
    std::vector<std::shared_ptr<PreparedMaterial>> materials;
    for (int layer = 0; layer < 6; ++layer)
        materials.push_back (processor.captureMaterialSlotState (layer).material);
    return materials;
}

// Whatever the loads left, the instance's own state brings back into a new
// one, while the files it names are unchanged.
void expectTheStateRestores (std::unique_ptr<ZorelAudioProcessor> processor)
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    std::vector<bool> held;
    for (int layer = 0; layer < 6; ++layer)
    {
        const auto slot = processor->captureMaterialSlotState (layer);
        // A layer whose file was deleted still holds its audio here but cannot come back from the
        // state, so it is expected to be empty after the restore.
        held.push_back (slot.material != nullptr && slot.source->existsAsFile());
    }
    // The old processor is gone before the new one starts, so the restored layers cannot lean on
    // it.
    processor.reset();

    auto restored = instance();
    test::CapturingLogger log;
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (log.containsStartingWith ("Host state restore failed")) << log.lines().joinIntoString ("\n");
    for (int layer = 0; layer < 6; ++layer)
        EXPECT_EQ (restored->captureMaterialSlotState (layer).material != nullptr, held[(size_t) layer])
            << "layer " << layer + 1;
}

TEST (MaterialBudget, ADropCountsTheLayersItKeepsAndItsStateRestores)
{
    // In the second row layers 5 and 6 hold a and b, and 3 and 4 hold c and d, so e is the fifth
    // file and is refused at layer 1. In the fifth row e and f replace a and b, leaving four
    // files, and a then counts anew as the fifth. In the last row a, b, c and d fill the total, so
    // e fails at layer 6.
    const DropSequence sequences[] = {
        { "a third drop of two past the total",
          { { 0, { "a", "b" } }, { 2, { "c", "d" } }, { 4, { "e", "f" }, "Layer 5" } } },
        { "the kept layers count before the dropped ones that come first",
          { { 4, { "a", "b" } }, { 2, { "c", "d" } }, { 0, { "e", "f" }, "Layer 1" } } },
        { "a file a kept layer holds counts once",
          { { 0, { "a", "b" } }, { 2, { "c", "d" } }, { 4, { "a", "b" } } } },
        { "a kept file that is gone still holds its audio",
          { { 0, { "a", "b", "c", "d" } }, { 4, { "e" }, "Layer 5", { "a" } } } },
        { "a replaced layer no longer counts",
          { { 0, { "a", "b", "c", "d" } }, { 0, { "e", "f" } }, { 4, { "a" }, "Layer 5" } } },
        { "within one drop past the total", { { 1, { "a" } }, { 2, { "b", "c", "d", "e" }, "Layer 6" } } },
    };

    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE (sequence.what);
        test::TempFolder folder;
        auto files = writeSamples (folder);
        auto processor = instance();
        // Counts the accepted drops. Each adds one undo step and a refused drop adds none, so this
        // is the number of steps expected after a refusal.
        int applied = 0;
        for (const auto& drop : sequence.drops)
        {
            for (const auto* name : drop.deletedBefore)
                ASSERT_TRUE (files[name].deleteFile());
            const auto before = materialsOf (*processor);
            test::Outcome outcome;
            processor->loadMaterialFilesAsync (drop.start, named (files, drop.files), outcome.callback());
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return outcome.calls > 0; }));
            if (drop.refusal == nullptr)
            {
                ASSERT_EQ (outcome.result, PreparationResult::applied) << outcome.message;
                ++applied;
                continue;
            }
            EXPECT_EQ (outcome.result, PreparationResult::failed);
            EXPECT_EQ (outcome.message, drop.refusal + past);
            // A drop is taken or refused as a whole: in the last sequence b, c and d would have
            // fitted, but they are not placed either.
            EXPECT_EQ (materialsOf (*processor), before);
            EXPECT_EQ (processor->getUndoManager().getUndoDescriptions().size(), applied);
        }

        expectTheStateRestores (std::move (processor));
    }
}

TEST (MaterialBudget, DropsInQuickSuccessionShareTheTotal)
{
    // Each drop is reserved before the one before it is committed, so each
    // counts the layers it keeps as still empty.
    test::TempFolder folder;
    auto files = writeSamples (folder);
    auto processor = instance();
    test::Outcome outcomes[3];
    processor->loadMaterialFilesAsync (0, named (files, { "a", "b" }), outcomes[0].callback());
    processor->loadMaterialFilesAsync (2, named (files, { "c", "d" }), outcomes[1].callback());
    processor->loadMaterialFilesAsync (4, named (files, { "e", "f" }), outcomes[2].callback());
    // Waits for the third report alone, and the checks below then expect the first two to have
    // come in as well.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return outcomes[2].calls > 0; }));

    EXPECT_EQ (outcomes[0].result, PreparationResult::applied);
    EXPECT_EQ (outcomes[1].result, PreparationResult::applied);
    EXPECT_EQ (outcomes[2].result, PreparationResult::failed);
    // Counted against empty layers, e and f would fit. The refusal shows that the four files
    // committed in the meantime are counted too.
    EXPECT_EQ (outcomes[2].message, "Layer 5" + past);
    const auto held = materialsOf (*processor);
    for (int layer = 0; layer < 6; ++layer)
        EXPECT_EQ (held[(size_t) layer] != nullptr, layer < 4) << "layer " << layer + 1;
    expectTheStateRestores (std::move (processor));
}

TEST (MaterialBudget, FilesFoundForMissingMediaCountTogetherWithTheLayersKept)
{
    test::TempFolder folder;
    auto files = writeSamples (folder);
    auto processor = instance();
    const auto load = [&] (int start, const std::vector<const char*>& names)
    {
        test::Outcome outcome;
        processor->loadMaterialFilesAsync (start, named (files, names), outcome.callback());
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return outcome.calls > 0; }));
        EXPECT_EQ (outcome.result, PreparationResult::applied) << outcome.message;
    };

    // Layers 5 and 6 keep the references to files that went missing, and so
    // hold nothing.
    load (4, { "e", "f" });
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Deleted after the state was saved, so restoring that state into the same processor finds the
    // references but not the files.
    ASSERT_TRUE (files["e"].deleteFile() && files["f"].deleteFile());
    processor->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (processor->materialView (4).unavailable && processor->materialView (5).unavailable);
    // Takes three of the four places and leaves room for one more file.
    load (0, { "a", "b", "c" });

    // Either found file fits alone; the two together do not.
    const auto before = materialsOf (*processor);
    test::Outcome outcome;
    const auto g = test::writeSineWav (folder / "g.wav", 990.0, 0.1);
    // With a, b and c kept, d for layer index 4 is the fourth file and fits, and g for index 5 is
    // the fifth. The refusal therefore names layer 6, and d is not installed either.
    processor->relocateMissingMaterialsAsync ({ { 4, files["d"] }, { 5, g } }, false, outcome.callback());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return outcome.calls > 0; }));
    EXPECT_EQ (outcome.result, PreparationResult::failed);
    EXPECT_EQ (outcome.message, "Layer 6" + past);
    EXPECT_EQ (materialsOf (*processor), before);
}
} // namespace
} // namespace zorel
