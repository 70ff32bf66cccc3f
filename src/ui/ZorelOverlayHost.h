#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
class ZorelFullWidthOverlay;

// The invisible child of a covered component (the editor or an overlay) that
// owns the overlays shown over it and remembers which children it disabled.
// It lives as long as the covered component and deletes itself with it.
class ZorelOverlayHost : public juce::Component, private juce::ComponentListener
{
public:
    struct Background
    {
        juce::Component::SafePointer<juce::Component> component;
        bool wasEnabled = true;
    };

    ~ZorelOverlayHost() override;

    // The host of component, created and added to it on first use.
    static ZorelOverlayHost& forComponent (juce::Component& component);
    // The first direct child of component that is a host, or null.
    static ZorelOverlayHost* findIn (const juce::Component& component);

    // Takes ownership of the overlay and shows it on top of the stack.
    void push (ZorelFullWidthOverlay* overlay);
    // The host side of ZorelFullWidthOverlay::dismissOverlay.
    void dismiss (ZorelFullWidthOverlay& overlay, std::function<void()> completion);

    ZorelFullWidthOverlay* topOverlay() const noexcept;
    int stackSize() const noexcept { return static_cast<int> (overlays.size()); }

private:
    explicit ZorelOverlayHost (juce::Component& coveredComponent);

    void componentBeingDeleted (juce::Component& component) override;
    void remove (ZorelFullWidthOverlay* overlay);
    static void focus (ZorelFullWidthOverlay& overlay);

    juce::Component& owner;
    std::vector<Background> backgrounds;
    std::vector<std::unique_ptr<ZorelFullWidthOverlay>> overlays;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZorelOverlayHost)
    JUCE_DECLARE_NON_COPYABLE (ZorelOverlayHost)
};
} // namespace zorel
