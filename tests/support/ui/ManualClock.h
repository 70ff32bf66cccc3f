#pragma once

// Stand-ins for the editor's clock and foreground probe (zorelui::environment)
// while the object lives. Under Xvfb without a window manager the process may
// never count as the foreground application, and timed behaviour should not
// make a test wait.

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
} // namespace zorel::test
