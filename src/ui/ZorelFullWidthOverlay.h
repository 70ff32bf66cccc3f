#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
class ZorelOverlayHost;

// A component that covers the whole window: laid out in the design frame,
// scaled to the covered component, shown over it while its other children are
// disabled, and deleted on the message loop's next turn after it is dismissed.
// Overlays stack: one shown from inside an overlay covers that overlay.
class ZorelFullWidthOverlay : public juce::Component
{
public:
    ZorelFullWidthOverlay() = default;
    ~ZorelFullWidthOverlay() override;

    // Shows the overlay over the nearest overlay or editor holding target, whose
    // host takes ownership; the overlay must have been created with new.
    void showOver (juce::Component& target);

    // Hides the overlay now; on the next turn of the message loop it is deleted,
    // what it covered is restored and then completion runs. A second dismissal
    // of the same overlay is ignored; an overlay never shown only posts completion.
    void dismissOverlay (std::function<void()> completion);

    // The top overlay shown over component (looking only at its direct
    // children for a host), or null.
    static ZorelFullWidthOverlay* currentFor (const juce::Component& component);

    bool isShownOverlay() const noexcept { return shown; }

private:
    friend class ZorelOverlayHost;

    juce::WeakReference<ZorelOverlayHost> host;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorelFullWidthOverlay)
};
} // namespace zorel
