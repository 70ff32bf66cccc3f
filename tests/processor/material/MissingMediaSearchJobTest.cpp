/*
 * Tests the missing-media search as a ZorelAudioProcessor runs it: queued on the worker pool, and
 * stopped when other work is reserved or queued behind it. The test and the job share one search
 * record through a shared_ptr. The record is read after an acquire load has seen an atomic flag
 * set by the worker. The last test asks the stop check directly and queues no search.
 */
#include <gtest/gtest.h>

#include <memory>

#include "processor/material/MissingMediaSearch.h"
#include "processor/PluginProcessor.h"
#include "support/TestSupport.h"

namespace
{
using zorel::MissingMediaSearch;
using zorel::ZorelAudioProcessor;
using namespace zorel::test;

// Sleeps 1 ms between at most 30000 polls, so a job that never ends fails the test after thirty
// seconds or so rather than hanging it.
bool waitFor (const std::atomic<bool>& flag)
{
    for (int i = 0; i < 30000 && ! flag.load (std::memory_order_acquire); ++i)
        juce::Thread::sleep (1);
    return flag.load (std::memory_order_acquire);
}

std::shared_ptr<MissingMediaSearch> searchFor (const char* name)
{
    auto search = std::make_shared<MissingMediaSearch>();
    search->wantedNames[1] = name;
    return search;
}

juce::File touch (const TempFolder& root, const juce::String& relative)
{
    const auto file = root / relative;
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
    return file;
}

TEST (MissingMediaSearchJob, RunsOnTheWorkerAndPublishesItsResult)
{
    TempFolder root;
    // The capital K differs from the wanted kick.wav, so this match also depends on case being
    // ignored.
    const auto kick = touch (root, "drums/Kick.wav");
    touch (root, "drums/snare.wav");

    ZorelAudioProcessor processor;
    auto search = searchFor ("kick.wav");
    processor.searchMissingMediaAsync (root.folder, search);

    ASSERT_TRUE (waitFor (search->finished));
    EXPECT_TRUE (search->completed);
    EXPECT_EQ (search->status, juce::String ("Search finished. Unmatched or ambiguous files can be relocated individually."));
    EXPECT_EQ (search->candidates[1], juce::Array<juce::File> { kick });
}

TEST (MissingMediaSearchJob, GivesWayToWorkQueuedBehindIt)
{
    TempFolder root;
    touch (root, "drums/kick.wav");

    juce::WaitableEvent releaseBlocker;
    std::atomic<bool> laterJobRan { false }, searchEndedFirst { false };
    auto search = searchFor ("kick.wav");
    {
        ZorelAudioProcessor processor;
        // Declared after the processor and so destroyed before it: if an assertion leaves the
        // block early, the held worker is let go before the processor is torn down.
        struct Release
        {
            juce::WaitableEvent& event;
            ~Release() { event.signal(); }
        } release { releaseBlocker };

        // The worker is held so that, when the search gets it, a load is already
        // waiting behind the search.
        auto& pool = processor.getWorkerPool();
        pool.addJob ([&] { releaseBlocker.wait (-1); });
        processor.searchMissingMediaAsync (root.folder, search);
        pool.addJob ([&]
                     {
                         searchEndedFirst = search->finished.load (std::memory_order_acquire);
                         laterJobRan = true;
                     });
        releaseBlocker.signal();

        ASSERT_TRUE (waitFor (laterJobRan));
    }

    EXPECT_TRUE (searchEndedFirst.load());
    // The processor is gone by now; the shared pointer keeps the record readable.
    EXPECT_EQ (search->status, juce::String ("Search stopped to let a load or restore go first; no matches were applied."));
    EXPECT_FALSE (search->completed);
    EXPECT_TRUE (search->candidates[1].isEmpty());
}

// A reservation made after the search began is a load or restore about to be
// queued behind it; a search begun after it has nothing to give way to.
TEST (MissingMediaSearchJob, GivesWayToAnySlotReservedAfterItBegan)
{
    ZorelAudioProcessor processor;
    const auto earlier = processor.missingMediaSearchStopCheck();
    EXPECT_FALSE (earlier());

    ZorelAudioProcessor::SlotFlags flags {};
    flags[4] = true;
    processor.reserveMaterialRequest (flags);
    EXPECT_TRUE (earlier());
    EXPECT_FALSE (processor.missingMediaSearchStopCheck()());

    // A fresh check is needed here, because the earlier one already answers true and could not
    // show what cancelling does.
    const auto beforeCancel = processor.missingMediaSearchStopCheck();
    processor.cancelPendingMaterialEdits();
    EXPECT_TRUE (beforeCancel());
}
} // namespace
