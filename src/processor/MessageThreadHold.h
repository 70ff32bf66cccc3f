#pragma once

#include <memory>

#include <juce_events/juce_events.h>

namespace zorel
{
// Holds the framework's message thread still while the processor is built or torn
// down on another thread. A host may create and destroy instances on a thread of
// its own while the plug-in's message thread runs on: the parameter tree's timer
// would otherwise flush a tree still being built, and a timer callback could run
// into members being destroyed. On the message thread, or where there is none,
// it does nothing. The wait is bounded: a message thread that stays busy longer is
// left running, as it always was.
class MessageThreadHold
{
public:
    static constexpr int defaultWaitLimitMs = 5000;

    // Built holding it, for the members built after this one.
    explicit MessageThreadHold (int waitLimitMilliseconds = defaultWaitLimitMs)
        : waitLimitMs (waitLimitMilliseconds)
    {
        acquire();
    }
    ~MessageThreadHold() { release(); }

    void acquire();
    void release() noexcept { lock.reset(); }
    bool isHeld() const noexcept { return lock != nullptr; }

private:
    int waitLimitMs;
    std::unique_ptr<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
} // namespace zorel
