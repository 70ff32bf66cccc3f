#include "MessagePump.h"

#include <poll.h>

#include <vector>

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace zorel_render
{
void pumpMessagesFor (int milliseconds)
{
    auto* messages = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    std::vector<pollfd> watched;
    for (;;)
    {
        const auto left = end - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0)
            return;

        // The plug-in's descriptors are among these: it registers them through the
        // host's run loop.
        watched.clear();
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            watched.push_back ({ fd, POLLIN, 0 });
        const auto timeout = static_cast<int> (left + 0.999);
        if (watched.empty())
        {
            messages->runDispatchLoopUntil (timeout);
            return;
        }
        // A zero-length run dispatches what is ready and sleeps only when nothing was.
        if (poll (watched.data(), static_cast<nfds_t> (watched.size()), timeout) > 0)
            messages->runDispatchLoopUntil (0);
    }
}
} // namespace zorel_render
