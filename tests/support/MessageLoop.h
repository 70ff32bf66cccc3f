#pragma once

#include <functional>
#include <memory>

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own single-message dispatch; its timed loop is only compiled
// when modal loops are permitted, which the plug-in does not need.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zorel::test
{
// How long a wait for something the message loop delivers may take before the
// test gives up. Only a failing test waits this long; a sanitizer build on a
// loaded machine can take seconds for one editor tick behind its repaints.
inline constexpr int defaultWaitMs = 30000;

// Runs the message loop on the calling (message) thread for about `ms` milliseconds,
// so timers and asynchronous updates fire as they would in a host.
inline void pumpMessageLoop (int ms)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Runs the message loop until done() holds or the time is up; returns done()'s
// last answer.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = defaultWaitMs)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// Runs the message loop until every message posted before the call has been
// dispatched: the queue is first in, first out, so a marker posted now runs
// after all of them, however slowly the machine gets to it. Messages those
// post in turn, timers and other threads' results are not waited for.
inline bool runPostedMessages (int timeoutMs = defaultWaitMs)
{
    const auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return pumpMessagesUntil ([&reached] { return *reached; }, timeoutMs);
}

// Runs `look` on the message loop right after every message posted before the
// call, ahead of anything those messages post in turn or other threads post
// meanwhile. A wait with pumpMessagesUntil sees the state only once the loop
// has drained its queue, so a state that a quick later message ends (an
// answer taken before the worker's result lands) is seen here or not at all.
// False when the messages did not run in time; `look` is then never run.
inline bool runPostedThen (std::function<void()> look, int timeoutMs = defaultWaitMs)
{
    struct Marker
    {
        bool reached = false, wanted = true;
    };
    const auto marker = std::make_shared<Marker>();
    juce::MessageManager::callAsync ([marker, look = std::move (look)]
    {
        if (marker->wanted)
            look();
        marker->reached = true;
    });
    const bool reached = pumpMessagesUntil ([&marker] { return marker->reached; }, timeoutMs);
    marker->wanted = false;
    return reached;
}
} // namespace zorel::test
