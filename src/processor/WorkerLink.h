#pragma once

#include <mutex>

namespace zorel
{
class ZorelAudioProcessor;

// How the worker's jobs reach the processor. A job may outlive the processor,
// held up in a read from a volume that stopped answering, so it keeps this
// link rather than the processor and reaches the processor only through a
// visit: a short piece of work that reads no outside file. Once the processor
// has cut the link no visit runs, and the cut waits for the one under way.
class WorkerLink
{
public:
    explicit WorkerLink (ZorelAudioProcessor& owner) : processor (&owner) {}

    // Runs visit with the processor, and false without running it once the
    // link is cut. Visits may nest.
    template <typename Visit>
    bool visit (Visit&& visit)
    {
        const std::lock_guard lock (mutex);
        if (processor == nullptr)
            return false;
        visit (*processor);
        return true;
    }

    // The processor's destructor: from here on no visit reaches it.
    void cut()
    {
        const std::lock_guard lock (mutex);
        processor = nullptr;
    }

private:
    std::recursive_mutex mutex;
    ZorelAudioProcessor* processor;
};
} // namespace zorel
