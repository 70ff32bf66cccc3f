#include "processor/StalledWorkers.h"

#include <mutex>
#include <vector>

namespace zorel::stalledworkers
{
namespace
{
struct Kept
{
    std::mutex mutex;
    std::vector<std::unique_ptr<juce::ThreadPool>> pools;

    // A pool still held up when the module goes is left to the process: freeing
    // it would wait on the read that never returns, and with it the host.
    ~Kept()
    {
        freeFinishedLocked();
        for (auto& pool : pools)
            juce::ignoreUnused (pool.release());
    }

    int freeFinishedLocked()
    {
        // An idle pool's threads only wait for work; freeing it ends them at once.
        std::vector<std::unique_ptr<juce::ThreadPool>> finished;
        for (auto it = pools.begin(); it != pools.end();)
        {
            if ((*it)->getNumJobs() == 0)
            {
                finished.push_back (std::move (*it));
                it = pools.erase (it);
            }
            else
            {
                ++it;
            }
        }
        return (int) pools.size();
    }
};

Kept& kept()
{
    static Kept instance;
    return instance;
}
} // namespace

void retire (std::unique_ptr<juce::ThreadPool> pool)
{
    auto& k = kept();
    const std::lock_guard lock (k.mutex);
    k.pools.push_back (std::move (pool));
    k.freeFinishedLocked();
}

int freeFinished()
{
    auto& k = kept();
    const std::lock_guard lock (k.mutex);
    return k.freeFinishedLocked();
}
} // namespace zorel::stalledworkers
