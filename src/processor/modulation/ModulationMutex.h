#pragma once

#include <pthread.h>

namespace zorel
{
// The lock of the modulation model and of its notification hub. Recursive, so
// the model's operations may call one another; with priority inheritance, so a
// low-priority editor thread holding it cannot stall a host thread restoring state
// behind a thread of middle priority. Meets the standard Lockable requirements.
class ModulationMutex
{
public:
    ModulationMutex();
    ~ModulationMutex();

    ModulationMutex (const ModulationMutex&) = delete;
    ModulationMutex& operator= (const ModulationMutex&) = delete;

    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

private:
    pthread_mutex_t mutex;
};
} // namespace zorel
