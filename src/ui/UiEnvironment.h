#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::zorelui::environment
{
// The editor's view of time, of whether the host application is in front and of
// the keys held right now. All default to the framework's answers; tests install
// their own, since a headless display has no window manager to bring a process
// to the front nor a keyboard to hold, and since timed behaviour is tested
// without waiting. Message thread only.

// Seconds on a monotonic clock (the framework's high-resolution counter / 1000).
double nowSeconds();

// Whether this process is the foreground application.
bool isForegroundProcess();

// The modifier keys and mouse buttons held at this moment, asked of the system
// rather than taken from the last event.
juce::ModifierKeys currentModifiers();

// Replace the clock or a probe; an empty function restores the default.
void setClock (std::function<double()> clock);
void setForegroundProbe (std::function<bool()> probe);
void setModifierProbe (std::function<juce::ModifierKeys()> probe);
} // namespace zorel::zorelui::environment
