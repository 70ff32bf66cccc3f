/*
 * Turns the command line into options, runs the sessions inside JUCE's lifetime and returns an
 * exit code. Help and usage errors return before the X error handler or JUCE is set up.
 */
#include "Options.h"
#include "Session.h"
#include "ToolError.h"
#include "X11Support.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char* argv[])
{
    using namespace zorel_render;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseOptions (arguments);

    if (parsed.options.showHelp)
    {
        std::fputs (helpText().toRawUTF8(), stdout);
        return exitOk;
    }

    if (parsed.error.isNotEmpty())
    {
        logLine ("error: " + parsed.error + " (see --help)");
        return exitUsage;
    }

    installTolerantXErrorHandler();

    // Remains the result when a ToolError skips the assignment below.
    int exitCode = exitFailure;
    {
        // Plug-in modules are unloaded when this goes, so their leak checks run
        // before the host's own at static destruction.
        juce::ScopedJuceInitialiser_GUI juce;

        try
        {
            exitCode = runSessions (parsed.options);
        }
        catch (const ToolError& e)
        {
            logLine (juce::String ("error: ") + e.what());
        }
    }

    // Read after the JUCE scope has closed, so X errors handled during its shutdown are counted
    // too.
    if (const auto xErrors = describeIgnoredXErrors(); xErrors.isNotEmpty())
        logLine (xErrors);

    return exitCode;
}
