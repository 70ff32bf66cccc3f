#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::zorelui
{
// Whether a component shows on the screen, as `Component::isShowing()` answers,
// for callers that ask every display frame. The framework asks the window system
// each time whether the window is minimised, which on X11 is a round trip to the
// server; here that one part is asked again only after `minimisedCheckSeconds` or
// when the window changed, while visibility is read each time. A minimised window
// is noticed that much later. Message thread only.
class ShowingCheck
{
public:
    static constexpr double minimisedCheckSeconds = 0.25;

    bool isShowing (const juce::Component& component, double nowSeconds);

    // How often the window system was asked, for tests.
    int windowSystemQueries() const noexcept { return queries; }

private:
    const juce::ComponentPeer* peerAsked = nullptr;
    double askedAt = 0.0;
    bool minimised = false;
    int queries = 0;
};
} // namespace zorel::zorelui
