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
constexpr juce::int64 total = 4 * fileBytes;

std::unique_ptr<ZorelAudioProcessor> instance()
{
    auto processor = std::make_unique<ZorelAudioProcessor>();
    processor->materialTotalBytes = total;
    return processor;
}

struct Drop
{
    int start;
    std::vector<const char*> files;
    const char* refusal = nullptr; // applied when null
    std::vector<const char*> deletedBefore = {};
};

struct DropSequence
{
    const char* what;
    std::vector<Drop> drops;
};

const juce::String past { " does not fit: the layers together would need more than 2 GB; the current sound is unchanged." };

TEST (MaterialBudget, ADropCountsTheLayersItKeepsAndItsStateRestores)
{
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
        std::map<juce::String, juce::File> files;
        double hz = 220.0;
        for (const auto* name : { "a", "b", "c", "d", "e", "f" })
            files[name] = test::writeSineWav (folder / (juce::String (name) + ".wav"), hz += 55.0, 0.1);

        auto processor = instance();
        int applied = 0;
        for (const auto& drop : sequence.drops)
        {
            for (const auto* name : drop.deletedBefore)
                ASSERT_TRUE (files[name].deleteFile());
            juce::Array<juce::File> dropped;
            for (const auto* name : drop.files)
                dropped.add (files[name]);

            std::vector<std::shared_ptr<PreparedMaterial>> before;
            for (int layer = 0; layer < 6; ++layer)
                before.push_back (processor->captureMaterialSlotState (layer).material);

            test::Outcome outcome;
            processor->loadMaterialFilesAsync (drop.start, dropped, outcome.callback());
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return outcome.calls > 0; }));
            if (drop.refusal == nullptr)
            {
                ASSERT_EQ (outcome.result, PreparationResult::applied) << outcome.message;
                ++applied;
                continue;
            }
            EXPECT_EQ (outcome.result, PreparationResult::failed);
            EXPECT_EQ (outcome.message, drop.refusal + past);
            for (int layer = 0; layer < 6; ++layer)
                EXPECT_EQ (processor->captureMaterialSlotState (layer).material, before[(size_t) layer])
                    << "layer " << layer + 1;
            EXPECT_EQ (processor->getUndoManager().getUndoDescriptions().size(), applied);
        }

        // Whatever the drops left, the instance's own state brings back, while
        // the files it names are unchanged.
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        std::vector<bool> held;
        for (int layer = 0; layer < 6; ++layer)
        {
            const auto slot = processor->captureMaterialSlotState (layer);
            held.push_back (slot.material != nullptr && slot.source->existsAsFile());
        }
        processor.reset();

        auto restored = instance();
        test::CapturingLogger log;
        restored->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_FALSE (log.containsStartingWith ("Host state restore failed")) << log.lines().joinIntoString ("\n");
        for (int layer = 0; layer < 6; ++layer)
            EXPECT_EQ (restored->captureMaterialSlotState (layer).material != nullptr, held[(size_t) layer])
                << "layer " << layer + 1;
    }
}
} // namespace
} // namespace zorel
