#pragma once

#include <functional>

#include <juce_events/juce_events.h>

namespace juce
{
// The Linux message loop's single step, which JUCE keeps out of its headers.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zorel::test
{
// Runs the message loop on the calling (message) thread until done() holds or
// the time is up; timers, asynchronous updates and posted messages are
// delivered as in a host. Returns done()'s last answer.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// Runs the message loop for a while.
inline void pumpMessagesFor (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}
} // namespace zorel::test
