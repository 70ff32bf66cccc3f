#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace zorel_render
{
// Exit codes are part of the command-line contract; scripts and tests rely on them.
enum ExitCode : int
{
    exitOk = 0,
    exitUsage = 1,
    exitFailure = 2,
    exitNonFinite = 3
};

// Anything that stops the run with a message for the user rather than a crash.
class ToolError : public std::runtime_error
{
public:
    explicit ToolError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};

inline void logLine (const juce::String& text)
{
    std::fprintf (stderr, "zorel-render: %s\n", text.toRawUTF8());
    std::fflush (stderr);
}
} // namespace zorel_render
