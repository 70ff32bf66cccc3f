#include "support/ui/DesktopWindow.h"

#include "support/MessageLoop.h"
#include "support/ui/XErrors.h"

#include <X11/Xlib.h>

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

bool DesktopWindow::takeFocus()
{
    // A connection of the test's own, as a window manager would set the focus:
    // the focus-in then reaches the framework's connection as fresh data, which
    // its event loop reads. Events that a request of its own read on the way
    // wait in its queue until more data comes, so the window is sent a message
    // it ignores now and then until the focus-in has been handled.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    const auto window = (::Window) peer().getNativeHandle();
    if (component.hasKeyboardFocus (true))
        juce::Component::unfocusAllComponents();
    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XSync (display, False);

    XEvent nudge {};
    nudge.xclient.type = ClientMessage;
    nudge.xclient.window = window;
    nudge.xclient.message_type = XInternAtom (display, "ZOREL_TEST_NUDGE", False);
    nudge.xclient.format = 32;
    auto nextNudge = juce::Time::getMillisecondCounterHiRes();
    const bool taken = pumpMessagesUntil ([&]
    {
        if (component.hasKeyboardFocus (true))
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= nextNudge)
        {
            XSendEvent (display, window, False, NoEventMask, &nudge);
            XFlush (display);
            nextNudge += 20;
        }
        return false;
    });
    XCloseDisplay (display);
    return taken;
}

juce::ComponentPeer& DesktopWindow::peer() const
{
    auto* p = component.getPeer();
    jassert (p != nullptr);
    return *p;
}
} // namespace zorel::test
