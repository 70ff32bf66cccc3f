#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "processor/PluginProcessor.h"

namespace zorel
{
namespace
{
// A preparation a host waits for gives the thread back when its reading never ends.
TEST (PreparationWait, GivesTheWaitingThreadBackWhenReadingNeverEnds)
{
    ZorelAudioProcessor processor;
    processor.preparationWaitLimitMs = 200;
    const auto before = processor.createPresetFingerprint();

    ZorelAudioProcessor::SlotFlags all {};
    all.fill (true);
    auto request = processor.reserveMaterialRequest (all);
    auto released = std::make_shared<juce::WaitableEvent>();
    std::atomic<bool> sawItselfStale { false };
    juce::String message;
    const bool applied = processor.runPreparation (request,
                                                   [&, released, request]
                                                   {
                                                       released->wait (-1);
                                                       sawItselfStale = ! processor.isMaterialRequestCurrent (request);
                                                       ZorelAudioProcessor::PreparedChange change;
                                                       change.request = request;
                                                       return change;
                                                   },
                                                   message);
    EXPECT_FALSE (applied);
    EXPECT_EQ (message, "Preparing the material took too long; the current sound is unchanged.");
    EXPECT_EQ (processor.createPresetFingerprint(), before);

    released->signal();
    processor.getWorkerPool().removeAllJobs (false, 5000);
    EXPECT_TRUE (sawItselfStale);
}
} // namespace
} // namespace zorel
