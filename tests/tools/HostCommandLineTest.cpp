/*
 * Runs the command-line tool as a user would and checks its exit code and the text it prints.
 * Refusals are expected on the error stream, the help on standard output. In these cases code 1
 * means that the arguments themselves are wrong, code 2 that they are well formed but name
 * something the tool cannot find or read.
 */
#include "ToolRunner.h"

#include <gtest/gtest.h>

using namespace zorel_render_test;

TEST (HostCommandLine, RejectsUnusableInputWithItsOwnExitCode)
{
    ScratchFolder scratch;
    // The file has to exist, so that its content is what gets refused and not a missing path.
    scratch.file ("not-midi.mid").replaceWithText ("hello");

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    // Each message is a fragment to be found in the error output, so the wording around it may
    // change.
    const Case table[] = {
        { { "--set", "no_such_parameter=1" }, 2, "no parameter 'no_such_parameter'" },
        { { "--set-normalised", "fx_delay_mix=1.5" }, 1, "between 0 and 1" },
        { { "--set", "fx_delay_mix" }, 1, "ID=VALUE" },
        { { "--note", "60:0:0:1" }, 1, "velocity" },
        { { "--out", scratch.path ("x.wav") }, 1, "--out needs --seconds" },
        { { "--load-state", scratch.path ("missing.bin") }, 2, "cannot read a state" },
        { { "--midi", scratch.path ("not-midi.mid") }, 2, "not a standard MIDI file" },
        { { "--seconds", "0.1", "--bits", "20" }, 1, "--bits" },
        { { "--frobnicate" }, 1, "unknown argument '--frobnicate'" },
    };

    for (const auto& c : table)
    {
        // Names the failing row by its arguments, since all rows share the checks below.
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runTool (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE (run.err.contains (c.message)) << run.err;
        EXPECT_FALSE (run.reportedProblems()) << run.err;
        // Only the --out row names this file: a refused command must not leave output behind.
        EXPECT_FALSE (scratch.file ("x.wav").exists());
    }

    // The first run gives no --plugin at all, the second one a path where nothing exists, hence
    // codes 1 and 2.
    const auto noPlugin = runToolWithoutPlugin ({ "--seconds", "1" });
    EXPECT_EQ (noPlugin.exitCode, 1);
    EXPECT_TRUE (noPlugin.err.contains ("--plugin is required")) << noPlugin.err;

    const auto missingBundle = runToolWithoutPlugin ({ "--plugin", scratch.path ("Nothing.vst3") });
    EXPECT_EQ (missingBundle.exitCode, 2);
    EXPECT_TRUE (missingBundle.err.contains ("no such plug-in bundle")) << missingBundle.err;
}

TEST (HostCommandLine, HelpDocumentsEveryFlag)
{
    const auto help = runToolWithoutPlugin ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    // The list is kept by hand; a new flag is checked only once it is added here.
    for (const auto* flag : { "--plugin", "--list-params", "--set", "--set-normalised", "--note", "--midi", "--seconds",
                              "--rate", "--block", "--varying-blocks", "--bpm", "--out", "--save-state", "--load-state",
                              "--screenshot", "--editor-scale", "--play-with-editor", "--instances", "--cycles",
                              "--measure-cpu-from", "--measure-pid", "--editor-builds" })
        EXPECT_TRUE (help.out.contains (flag)) << "--help does not document " << flag;
}
