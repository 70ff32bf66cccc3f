#include "ToolRunner.h"

#include <gtest/gtest.h>

using namespace zorel_render_test;

// Creating, processing and destroying instances repeatedly and side by side is
// where shared statics, timers and message-thread hand-overs go wrong.
TEST (HostLifetime, InstancesAndCyclesReleaseCleanly)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* lastLogLine; // nullptr: nothing rendered, nothing to see
    };

    const Case table[] = {
        { { "--cycles", "10" }, nullptr },
        { { "--instances", "2" }, nullptr },
        { { "--instances", "2", "--seconds", "0.2", "--note", "60:100:0:0.1" }, "on 2 instances" },
        { { "--cycles", "4", "--instances", "3", "--seconds", "0.1", "--varying-blocks", "11", "--note", "48:80:0.02:0.05" },
          "cycle 4/4" },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runTool (c.arguments);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        EXPECT_FALSE (run.reportedProblems()) << run.err;
        if (c.lastLogLine != nullptr)
        {
            EXPECT_TRUE (run.err.contains (c.lastLogLine)) << run.err;
        }
    }
}
