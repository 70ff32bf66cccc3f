/*
 * Links an overlay to the host of the component it covers, for showing, dismissing and looking up
 * the top one.
 */
#include "ui/ZorelFullWidthOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/ZorelOverlayHost.h"

namespace zorel
{
namespace
{
juce::Component& coveredComponentFor (juce::Component& target)
{
    // The walk starts at the target itself, so an overlay passed as target is the one covered.
    // With no overlay or editor above, the target is used.
    for (auto* c = &target; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<ZorelFullWidthOverlay*> (c) != nullptr || dynamic_cast<juce::AudioProcessorEditor*> (c) != nullptr)
            return *c;
    return target;
}
} // namespace

ZorelFullWidthOverlay::~ZorelFullWidthOverlay() = default;

void ZorelFullWidthOverlay::showOver (juce::Component& target)
{
    ZorelOverlayHost::forComponent (coveredComponentFor (target)).push (this);
}

void ZorelFullWidthOverlay::dismissOverlay (std::function<void()> completion)
{
    if (auto* holder = host.get())
    {
        // Once no longer shown, a further dismissal drops its completion without running it.
        if (shown)
            holder->dismiss (*this, std::move (completion));
        return;
    }
    // Posted, not called, so it runs after the caller has returned, as with a shown overlay.
    if (completion != nullptr)
        juce::MessageManager::callAsync (std::move (completion));
}

ZorelFullWidthOverlay* ZorelFullWidthOverlay::currentFor (const juce::Component& component)
{
    if (auto* holder = ZorelOverlayHost::findIn (component))
        return holder->topOverlay();
    return nullptr;
}
} // namespace zorel
