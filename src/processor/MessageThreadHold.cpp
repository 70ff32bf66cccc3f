/*
 * Takes the framework's message lock from another thread, with a short-lived helper thread
 * bounding the wait. Where no lock is needed or gained, the member stays null and the caller
 * carries on without it.
 */
#include "processor/MessageThreadHold.h"

namespace zorel
{
namespace
{
// Asks the waiting lock to give up once the wait limit has passed.
class WaitLimit final : public juce::Thread
{
public:
    explicit WaitLimit (int limitMs) : juce::Thread ("Zorel message lock wait"), limit (limitMs) {}

    void run() override
    {
        if (! finished.wait (limit))
            signalThreadShouldExit();
    }

    juce::WaitableEvent finished;

private:
    int limit;
};
} // namespace

void MessageThreadHold::acquire()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (lock != nullptr || messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
        return;

    WaitLimit limit (waitLimitMs);
    // Without the helper nothing would end the wait, so no lock is tried.
    if (! limit.startThread())
        return;
    auto attempt = std::make_unique<juce::MessageManagerLock> (&limit);
    // Signalled first, because the join below has no time limit.
    limit.finished.signal();
    limit.stopThread (-1);
    if (attempt->lockWasGained())
        lock = std::move (attempt);
}
} // namespace zorel
