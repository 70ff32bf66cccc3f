#pragma once

// Stand-ins for the editor's clock, foreground probe and held keys
// (zorelui::environment) while the object lives. Under Xvfb without a window
// manager the process may never count as the foreground application, there is
// no keyboard to hold a key on, and timed behaviour should not make a test wait.

#include "ui/UiEnvironment.h"

namespace zorel::test
{
class ManualClock
{
public:
    explicit ManualClock (double startSeconds = 1000.0) : seconds (startSeconds)
    {
        zorelui::environment::setClock ([this] { return seconds; });
    }
    ~ManualClock() { zorelui::environment::setClock ({}); }

    void advance (double bySeconds) { seconds += bySeconds; }
    void set (double toSeconds) { seconds = toSeconds; }
    double now() const { return seconds; }

    ManualClock (const ManualClock&) = delete;
    ManualClock& operator= (const ManualClock&) = delete;

private:
    double seconds;
};

class ForegroundOverride
{
public:
    explicit ForegroundOverride (bool inFront = true) : foreground (inFront)
    {
        zorelui::environment::setForegroundProbe ([this] { return foreground; });
    }
    ~ForegroundOverride() { zorelui::environment::setForegroundProbe ({}); }

    void set (bool inFront) { foreground = inFront; }

    ForegroundOverride (const ForegroundOverride&) = delete;
    ForegroundOverride& operator= (const ForegroundOverride&) = delete;

private:
    bool foreground;
};

class HeldModifiers
{
public:
    explicit HeldModifiers (int flags = 0) : mods (flags)
    {
        zorelui::environment::setModifierProbe ([this] { return juce::ModifierKeys (mods); });
    }
    ~HeldModifiers() { zorelui::environment::setModifierProbe ({}); }

    // The framework's flags (juce::ModifierKeys::ctrlModifier, ...); 0 for none.
    void set (int flags) { mods = flags; }

    HeldModifiers (const HeldModifiers&) = delete;
    HeldModifiers& operator= (const HeldModifiers&) = delete;

private:
    int mods;
};
} // namespace zorel::test
