#pragma once

#include <functional>

namespace zorel::zorelui::environment
{
// The editor's view of time and of whether the host application is in front.
// Both default to the framework's answers; tests install their own, since a
// headless display has no window manager to bring a process to the front and
// since timed behaviour is tested without waiting. Message thread only.

// Seconds on a monotonic clock (the framework's high-resolution counter / 1000).
double nowSeconds();

// Whether this process is the foreground application.
bool isForegroundProcess();

// Replace the clock or the foreground probe; an empty function restores the default.
void setClock (std::function<double()> clock);
void setForegroundProbe (std::function<bool()> probe);
} // namespace zorel::zorelui::environment
