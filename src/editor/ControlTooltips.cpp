/*
 * Rules out the states in which no tip may show, then climbs from the component under the pointer
 * to the first ancestor with a tip.
 */
#include "editor/ControlTooltips.h"

#include "ui/UiEnvironment.h"

namespace zorel
{
ControlTooltips::~ControlTooltips()
{
    setLookAndFeel (nullptr);
}

juce::String ControlTooltips::getTipFor (juce::Component& component)
{
    if (! tooltipsActive || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return {};
    // The modal component itself, its children and components it lets events through to keep their
    // tips.
    if (auto* modal = juce::Component::getCurrentlyModalComponent();
        modal != nullptr && modal != &component && ! modal->isParentOf (&component)
        && ! modal->canModalEventBeSentToComponent (&component))
        return {};
    if (! zorelui::environment::isForegroundProcess())
        return {};

    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
            if (auto tip = client->getTooltip(); tip.isNotEmpty())
                return tip;
        // Checked after the tip, so a button or slider that has one has already returned it.
        if (dynamic_cast<juce::Button*> (c) != nullptr || dynamic_cast<juce::Slider*> (c) != nullptr)
            return {};
    }
    return {};
}
} // namespace zorel
