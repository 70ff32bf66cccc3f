#pragma once

#include <juce_core/juce_core.h>

#include <pthread.h>

namespace zorel_render
{
// Processor time spent between two moments by the message thread, the whole
// process, the thread that takes the sample (the audio thread) and optionally
// another process (the X server), as shares of one core.
class CpuMeter
{
public:
    // Built on the message thread, whose clock it keeps; otherPid 0 reads no other process.
    explicit CpuMeter (int otherPid);

    struct Sample
    {
        double wallSeconds = 0.0, messageThread = 0.0, process = 0.0, callingThread = 0.0, other = 0.0;
    };

    // Callable from any thread; `callingThread` is that thread's own time.
    Sample sample() const;

    // "message thread 3.1 %, X server 1.2 %, ..." over the time from `from` to `to`.
    juce::String describe (const Sample& from, const Sample& to) const;

private:
    pthread_t messageThread;
    int otherPid;
};
} // namespace zorel_render
