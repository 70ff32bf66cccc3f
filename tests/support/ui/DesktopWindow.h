#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::test
{
// Puts a component on the desktop as its own top-level window (on the Xvfb
// screen under the "gui" label) for as long as the object lives, so events
// injected through its peer run the framework's hit testing, mouse listeners,
// enter/exit and double-click timing.
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& content, juce::Point<int> topLeft = { 40, 40 });
    ~DesktopWindow();

    juce::ComponentPeer& peer() const;

    // Asks the window system for the keyboard focus of a window that does not
    // have it yet and waits until the framework has handled the focus-in that
    // answers. Left pending, that focus-in would arrive at some later turn of
    // the message loop, in the middle of a test, and move the focus.
    bool takeFocus();
    juce::Component& content() const { return component; }

    DesktopWindow (const DesktopWindow&) = delete;
    DesktopWindow& operator= (const DesktopWindow&) = delete;

private:
    juce::Component& component;
};
} // namespace zorel::test
