#include "processor/material/MissingMediaSearch.h"
#include "processor/PluginProcessor.h"
#include "processor/WorkerLink.h"

namespace zorel
{
void ZorelAudioProcessor::searchMissingMediaAsync (const juce::File& folder, std::shared_ptr<MissingMediaSearch> search)
{
    if (search == nullptr)
        return;

    workerPool->addJob ([link = workerLink, folder, search = std::move (search)]
                        {
                            std::function<bool()> shouldStop;
                            if (! link->visit ([&] (ZorelAudioProcessor& processor)
                                               { shouldStop = processor.missingMediaSearchStopCheck(); }))
                                shouldStop = [] { return true; };
                            search->run (folder, shouldStop);
                        });
}

// Built on the worker as the search begins, so that anything the search must
// give way to can be compared with how things stood at that moment.
std::function<bool()> ZorelAudioProcessor::missingMediaSearchStopCheck()
{
    std::array<std::uint64_t, numSlots> generationsAtStart {};
    {
        const juce::ScopedLock lock (materialLock);
        generationsAtStart = slotGenerations;
    }

    // The search holds the only worker thread; a host restore or a load queued
    // behind it must not wait for the walk's time limit, least of all on a slow
    // or hung volume. The running search itself is one of the pool's jobs. A
    // reservation made since the start is work that is about to be queued.
    return [link = workerLink, generationsAtStart]
    {
        bool stop = true;
        link->visit ([&] (ZorelAudioProcessor& processor)
                     {
                         if (processor.shuttingDown.load() || processor.workerPool->getNumJobs() > 1)
                             return;
                         const juce::ScopedLock lock (processor.materialLock);
                         stop = processor.slotGenerations != generationsAtStart;
                     });
        return stop;
    };
}
} // namespace zorel
