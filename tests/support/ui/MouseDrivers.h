#pragma once

// Two ways to drive a component with the mouse, with the same vocabulary.
// Positions are in the target component's own coordinates; modifiers are the
// framework's (juce::ModifierKeys::leftButtonModifier | ctrlModifier, ...), since
// that is what a platform hands the components. Event times come from the
// driver's own clock, which starts at the current time and moves only by
// `advance` and by the fixed step each event takes, so timing-dependent
// behaviour (double-clicks, long presses) is tested without waiting.

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::test
{
inline constexpr int leftButton = juce::ModifierKeys::leftButtonModifier;
inline constexpr int rightButton = juce::ModifierKeys::rightButtonModifier;
inline constexpr int middleButton = juce::ModifierKeys::middleButtonModifier;

class MouseDriver
{
public:
    virtual ~MouseDriver() = default;

    // Press at `position` with `mods`, which must hold the button(s).
    virtual void press (juce::Point<float> position, int mods = leftButton) = 0;
    // Move with the buttons of the last press held.
    virtual void dragTo (juce::Point<float> position) = 0;
    virtual void release() = 0;
    // Move without buttons.
    virtual void moveTo (juce::Point<float> position) = 0;
    virtual void wheel (juce::Point<float> position, float deltaY, int mods = 0, bool inertial = false) = 0;

    void click (juce::Point<float> position, int mods = leftButton);
    void doubleClick (juce::Point<float> position, int mods = leftButton, int gapMs = 100);
    // Press, drag in `steps` equal moves, release.
    void drag (juce::Point<float> from, juce::Point<float> to, int mods = leftButton, int steps = 8);

    void advance (int milliseconds) { nowMs += milliseconds; }
    juce::int64 now() const { return nowMs; }

    // The time every event takes on the driver's clock.
    static constexpr int eventStepMs = 10;

protected:
    juce::int64 nextEventTime() { return nowMs += eventStepMs; }

private:
    juce::int64 nowMs = juce::Time::currentTimeMillis();
};

// Calls the target's own handlers with events built on the main mouse source:
// no window, no hit testing, no listeners; the click count is the driver's
// (two presses within the double-click time at the same place count 2).
class HeadlessMouse final : public MouseDriver
{
public:
    explicit HeadlessMouse (juce::Component& target) : component (target) {}

    void press (juce::Point<float> position, int mods = leftButton) override;
    void dragTo (juce::Point<float> position) override;
    void release() override;
    void moveTo (juce::Point<float> position) override;
    void wheel (juce::Point<float> position, float deltaY, int mods = 0, bool inertial = false) override;

    // The click count of the last press.
    int clickCount() const { return clicks; }

private:
    juce::MouseEvent makeEvent (juce::Point<float> position, juce::ModifierKeys mods, juce::int64 time,
                                bool dragged) const;

    juce::Component& component;
    juce::Point<float> downPosition, lastPosition;
    juce::int64 downTime = 0, previousDownTime = -1000000;
    juce::ModifierKeys downMods;
    int clicks = 0;
    bool buttonDown = false, dragged = false;
};

// Injects the events through the peer of the window that shows the target
// (see DesktopWindow), so they travel the framework's whole way: hit testing,
// mouse listeners, enter/exit, drag tracking and its own double-click counting.
class PeerMouse final : public MouseDriver
{
public:
    explicit PeerMouse (juce::Component& target) : component (target) {}

    void press (juce::Point<float> position, int mods = leftButton) override;
    void dragTo (juce::Point<float> position) override;
    void release() override;
    void moveTo (juce::Point<float> position) override;
    void wheel (juce::Point<float> position, float deltaY, int mods = 0, bool inertial = false) override;

private:
    void inject (juce::Point<float> position, juce::ModifierKeys mods);
    juce::ComponentPeer& peer() const;

    juce::Component& component;
    juce::Point<float> lastPosition;
    juce::ModifierKeys heldMods;
};

// A peer mouse that also moves the display's pointer, which a button asks during
// a drag whether the pointer is still over it.
class FollowingMouse
{
public:
    explicit FollowingMouse (juce::Component& target) : component (target), mouse (target) {}

    void press (juce::Point<float> p, int mods = leftButton)
    {
        follow (p);
        mouse.press (p, mods);
    }
    void dragTo (juce::Point<float> p)
    {
        follow (p);
        mouse.dragTo (p);
    }
    void release() { mouse.release(); }
    void advance (int ms) { mouse.advance (ms); }
    void drag (juce::Point<float> from, juce::Point<float> to, int steps)
    {
        press (from);
        for (int i = 1; i <= steps; ++i)
            dragTo (from + (to - from) * ((float) i / (float) steps));
        release();
        mouse.advance (1000);
    }

private:
    void follow (juce::Point<float> p) { juce::Desktop::setMousePosition (component.localPointToGlobal (p).roundToInt()); }

    juce::Component& component;
    PeerMouse mouse;
};
} // namespace zorel::test
