#include "support/ui/DesktopWindow.h"

#include "support/MessageLoop.h"
#include "support/ui/XErrors.h"

namespace zorel::test
{
DesktopWindow::DesktopWindow (juce::Component& content, juce::Point<int> topLeft) : component (content)
{
    tolerateXErrors();
    component.setTopLeftPosition (topLeft);
    component.addToDesktop (0);
    component.setVisible (true);
    // The X server maps the window asynchronously; wait until it shows.
    pumpMessagesUntil ([this] { return component.getPeer() != nullptr && component.isShowing(); });
    pumpMessageLoop (20);
}

DesktopWindow::~DesktopWindow()
{
    if (component.isOnDesktop())
        component.removeFromDesktop();
}

juce::ComponentPeer& DesktopWindow::peer() const
{
    auto* p = component.getPeer();
    jassert (p != nullptr);
    return *p;
}
} // namespace zorel::test
