/*
 * Walks up the parents for visibility, then asks the top component's window whether it is
 * minimised, reusing a recent answer.
 */
#include "ui/ShowingCheck.h"

namespace zorel::zorelui
{
bool ShowingCheck::isShowing (const juce::Component& component, double nowSeconds)
{
    const juce::Component* top = &component;
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        top = c;
    }
    const auto* peer = top->getPeer();
    if (peer == nullptr)
        return false;

    const auto age = nowSeconds - askedAt;
    // A negative age means the clock went back; without this test the old answer would stay until
    // it caught up.
    if (peer != peerAsked || age >= minimisedCheckSeconds || age < 0.0)
    {
        peerAsked = peer;
        askedAt = nowSeconds;
        minimised = peer->isMinimised();
        ++queries;
    }
    return ! minimised;
}
} // namespace zorel::zorelui
