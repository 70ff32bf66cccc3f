#include "ui/ZorelOverlayHost.h"

#include <algorithm>

#include "ui/ZorelFullWidthOverlay.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// Every overlay is laid out in the design frame.
constexpr int frameWidth = zorelui::designWidth;
constexpr int frameHeight = zorelui::designHeight;

// When the window regains the focus, the framework hands it to whatever held it
// when the window lost it: the button that opened a menu (the menu took the
// window's focus before its command opened the overlay), a control clicked
// before the musician went to another window, or, in a window that never had
// the focus, the editor. Any of these would take the focus from the overlay
// under the musician's first key. Passing the window's focus through a loss and
// a gain makes it remember what holds it now instead.
void rememberFocusInWindow (juce::Component& taker)
{
    auto* peer = taker.getPeer();
    auto* holder = juce::Component::getCurrentlyFocusedComponent();
    if (peer == nullptr || holder == nullptr || ! taker.hasKeyboardFocus (true)
        || peer->getLastFocusedSubcomponent() == holder)
        return;
    peer->handleFocusLoss();
    peer->handleFocusGain();
}

void takeFocus (juce::Component& target)
{
    target.grabKeyboardFocus();
    rememberFocusInWindow (target);
}
} // namespace

ZorelOverlayHost::ZorelOverlayHost (juce::Component& coveredComponent) : owner (coveredComponent)
{
    owner.addChildComponent (this);
    owner.addComponentListener (this);
}

ZorelOverlayHost::~ZorelOverlayHost()
{
    owner.removeComponentListener (this);
    while (! overlays.empty())
        overlays.pop_back();
}

ZorelOverlayHost* ZorelOverlayHost::findIn (const juce::Component& component)
{
    for (auto* child : component.getChildren())
        if (auto* found = dynamic_cast<ZorelOverlayHost*> (child))
            return found;
    return nullptr;
}

ZorelOverlayHost& ZorelOverlayHost::forComponent (juce::Component& component)
{
    if (auto* existing = findIn (component))
        return *existing;
    // Deletes itself when the component goes (componentBeingDeleted).
    return *new ZorelOverlayHost (component);
}

ZorelFullWidthOverlay* ZorelOverlayHost::topOverlay() const noexcept
{
    return overlays.empty() ? nullptr : overlays.back().get();
}

void ZorelOverlayHost::push (ZorelFullWidthOverlay* overlay)
{
    jassert (overlay != nullptr && overlay->host.get() == nullptr);
    if (overlays.empty())
    {
        for (auto* child : owner.getChildren())
        {
            if (child == this)
                continue;
            backgrounds.push_back ({ child, child->isEnabled() });
            child->setEnabled (false);
        }
    }
    else
    {
        overlays.back()->setVisible (false);
    }

    overlays.emplace_back (overlay);
    overlay->host = this;
    overlay->shown = true;
    owner.addAndMakeVisible (overlay);

    const auto scale = juce::jmin (static_cast<float> (owner.getWidth()) / static_cast<float> (frameWidth),
                                   static_cast<float> (owner.getHeight()) / static_cast<float> (frameHeight));
    overlay->setBounds (0, 0, frameWidth, frameHeight);
    // A covered component without a size yet still gets an invertible transform.
    overlay->setTransform (juce::AffineTransform::scale (scale > 0.0f ? scale : 1.0f));
    overlay->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    overlay->toFront (true);
    focus (*overlay);
}

void ZorelOverlayHost::focus (ZorelFullWidthOverlay& overlay)
{
    juce::Component* target = &overlay;
    if (auto* inner = findIn (overlay); inner != nullptr && inner->topOverlay() != nullptr)
        target = inner->topOverlay();
    // Only a component on the screen can take the focus.
    if (target->isShowing())
        takeFocus (*target);
    // A menu whose command opened the overlay hands the focus back to where it
    // was once the command returns; the overlay takes it again after that.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (target)] {
        if (safe != nullptr && safe->isShowing() && ! safe->hasKeyboardFocus (true))
            takeFocus (*safe);
    });
}

void ZorelOverlayHost::dismiss (ZorelFullWidthOverlay& overlay, std::function<void()> completion)
{
    overlay.shown = false;
    overlay.setVisible (false);
    juce::MessageManager::callAsync (
        [weakHost = juce::WeakReference<ZorelOverlayHost> (this), target = &overlay, done = std::move (completion)]
        {
            // The editor may have closed meanwhile: then the overlay went with it
            // and nobody waits for the completion any more.
            auto* holder = weakHost.get();
            if (holder == nullptr)
                return;
            holder->remove (target);
            if (done != nullptr)
                done();
        });
}

void ZorelOverlayHost::remove (ZorelFullWidthOverlay* overlay)
{
    const auto found = std::find_if (overlays.begin(), overlays.end(), [overlay] (const auto& o) { return o.get() == overlay; });
    if (found != overlays.end())
        overlays.erase (found);

    if (auto* top = topOverlay())
    {
        if (top->shown)
            top->setVisible (true);
        focus (*top);
        return;
    }

    for (auto& background : backgrounds)
        if (auto* component = background.component.getComponent())
            component->setEnabled (background.wasEnabled);
    backgrounds.clear();
}

void ZorelOverlayHost::componentBeingDeleted (juce::Component& component)
{
    if (&component == &owner)
        delete this;
}
} // namespace zorel
