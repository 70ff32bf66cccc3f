#include "processor/modulation/ModulationMutex.h"

namespace zorel
{
ModulationMutex::ModulationMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
    // Where the platform lacks the protocol the call fails and the lock stays a plain recursive one.
    pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init (&mutex, &attributes);
    pthread_mutexattr_destroy (&attributes);
}

ModulationMutex::~ModulationMutex() { pthread_mutex_destroy (&mutex); }

void ModulationMutex::lock() noexcept { pthread_mutex_lock (&mutex); }

bool ModulationMutex::try_lock() noexcept { return pthread_mutex_trylock (&mutex) == 0; }

void ModulationMutex::unlock() noexcept { pthread_mutex_unlock (&mutex); }
} // namespace zorel
