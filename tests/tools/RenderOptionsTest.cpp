/*
 * Feeds argument lists to parseOptions and checks what comes back: options to read when the error
 * string is empty, or an error whose text gives the reason. Most lists pass through withPlugin
 * first, so that the complaint about a missing plugin can't hide the result under test. The tests
 * share no state, since each parses its own lists. A last, separate test pins the numbers that
 * vst3ParameterIdFor makes from string ids.
 */
#include "Options.h"
#include "ParameterIds.h"

#include <gtest/gtest.h>

using zorel_render::parseOptions;

namespace
{
// Puts the required plugin pair in front of the arguments under test: { "--seconds", "1" } becomes
// { "--plugin", "/tmp/Some.vst3", "--seconds", "1" }. The list is taken by value, so the caller's
// own list stays as it was.
juce::StringArray withPlugin (juce::StringArray arguments)
{
    arguments.insert (0, "--plugin");
    // Index 1 puts the path straight after its flag; a second insert at 0 would put the value
    // before the flag.
    arguments.insert (1, "/tmp/Some.vst3");
    return arguments;
}
} // namespace

TEST (RenderOptions, DefaultsAreThoseTheHelpPromises)
{
    // The empty braces make an empty list, so the plugin pair is all that gets parsed and every
    // other field keeps its default.
    const auto parsed = parseOptions (withPlugin ({}));
    // An ASSERT ends the test here, because the fields below tell nothing about defaults once
    // parsing has failed.
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;

    const auto& o = parsed.options;
    EXPECT_EQ (o.plugin.getFullPathName(), "/tmp/Some.vst3");
    EXPECT_EQ (o.sampleRate, 48000.0);
    EXPECT_EQ (o.blockSize, 512);
    // The seed is optional rather than 0 by default, so an absent flag can be told from a seed of
    // 0.
    EXPECT_FALSE (o.varyingBlockSeed.has_value());
    EXPECT_EQ (o.bpm, 120.0);
    EXPECT_EQ (o.bitsPerSample, 24);
    EXPECT_EQ (o.instances, 1);
    EXPECT_EQ (o.cycles, 1);
    EXPECT_EQ (o.seconds, 0.0);
    // Track 0 can't serve as the "none chosen" value: the rejection table passes --midi-track 0
    // and expects a complaint about the absent --midi, not about the number.
    EXPECT_EQ (o.midiTrack, -1);
    EXPECT_FALSE (o.listParameters || o.offline || o.showHelp);
}

TEST (RenderOptions, ReadsEveryValueFlag)
{
    // The flags can share one line only because their dependencies are met: --out and
    // --play-with-editor have --seconds, the screenshot and editor flags have --screenshot,
    // --midi-track has --midi and --measure-pid has --measure-cpu-from. Both times, 1.25 and 0.5,
    // fall before the end at 2.5 seconds. Removing one flag here can therefore make another one
    // fail.
    const auto parsed = parseOptions (withPlugin ({ "--seconds", "2.5", "--rate", "96000", "--block", "64",
                                                    "--varying-blocks", "42", "--bpm", "93.5", "--bits", "32",
                                                    "--instances", "3", "--cycles", "7", "--out", "/tmp/o.wav",
                                                    "--save-state", "/tmp/s", "--load-state", "/tmp/l",
                                                    "--screenshot", "/tmp/e.png", "--screenshot-wait", "20",
                                                    "--editor-scale", "150", "--midi", "/tmp/m.mid", "--midi-track", "1",
                                                    "--list-params", "--offline", "--play-with-editor",
                                                    "--screenshot-at", "1.25", "--measure-cpu-from", "0.5",
                                                    "--measure-pid", "77", "--editor-builds", "3" }));
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;

    const auto& o = parsed.options;
    // The fractions used here (2.5, 93.5, 1.25, 0.5) are exact in binary, so they can be compared
    // without a tolerance.
    EXPECT_EQ (o.seconds, 2.5);
    EXPECT_EQ (o.sampleRate, 96000.0);
    EXPECT_EQ (o.blockSize, 64);
    // An empty optional never equals a plain number, so this also proves that the seed was set.
    EXPECT_EQ (o.varyingBlockSeed, 42);
    EXPECT_EQ (o.bpm, 93.5);
    EXPECT_EQ (o.bitsPerSample, 32);
    EXPECT_EQ (o.instances, 3);
    EXPECT_EQ (o.cycles, 7);
    EXPECT_EQ (o.output.getFullPathName(), "/tmp/o.wav");
    EXPECT_EQ (o.saveState.getFullPathName(), "/tmp/s");
    EXPECT_EQ (o.loadState.getFullPathName(), "/tmp/l");
    EXPECT_EQ (o.screenshot.getFullPathName(), "/tmp/e.png");
    EXPECT_EQ (o.screenshotWaitMs, 20);
    EXPECT_EQ (o.editorScalePercent, 150);
    EXPECT_EQ (o.midiFile.getFullPathName(), "/tmp/m.mid");
    EXPECT_EQ (o.midiTrack, 1);
    EXPECT_TRUE (o.listParameters);
    EXPECT_TRUE (o.offline);
    EXPECT_TRUE (o.playWithEditor);
    EXPECT_EQ (o.screenshotAtSeconds, 1.25);
    EXPECT_EQ (o.measureCpuFromSeconds, 0.5);
    EXPECT_EQ (o.measurePid, 77);
    EXPECT_EQ (o.editorBuilds, 3);
}

TEST (RenderOptions, KeepsRepeatedAssignmentsAndNotesInOrder)
{
    // The two untimed flags are interleaved to show that they share one list in command line
    // order; the timed pair goes to a list of its own. --seconds is present because timed
    // assignments are refused without it.
    const auto parsed = parseOptions (withPlugin ({ "--set", "fx_delay_mix=25%", "--set-normalised", "output_gain=0.5",
                                                    "--set", "name=a=b", "--set", "empty=",
                                                    "--note", "60:100:0:1", "--note", "61:1:0.5:0.25:16",
                                                    "--set-at", "0.25:fx_delay_enabled=On", "--set-normalised-at", "0:output_gain=1",
                                                    "--seconds", "1" }));
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;

    const auto& sets = parsed.options.assignments;
    // The size must be asserted before the indexing below, which would otherwise read past the end
    // of a shorter list.
    ASSERT_EQ (sets.size(), 4u);
    EXPECT_EQ (sets[0].id, "fx_delay_mix");
    // The value stays as typed, unit included; parsing doesn't turn 25% into a number.
    EXPECT_EQ (sets[0].value, "25%");
    EXPECT_FALSE (sets[0].normalised);
    EXPECT_EQ (sets[1].id, "output_gain");
    EXPECT_TRUE (sets[1].normalised);
    EXPECT_EQ (sets[2].value, "a=b") << "only the first '=' separates id and value";
    // An empty value is accepted, while an empty id ("=3") or an absent '=' ("novalue") is an
    // error in the table further down.
    EXPECT_EQ (sets[3].value, "");

    const auto& timed = parsed.options.timedAssignments;
    ASSERT_EQ (timed.size(), 2u);
    // The text before the first colon is the time and the rest is read like a --set argument:
    // "0.25:fx_delay_enabled=On" gives 0.25, the id and "On".
    EXPECT_EQ (timed[0].seconds, 0.25);
    EXPECT_EQ (timed[0].assignment.id, "fx_delay_enabled");
    EXPECT_EQ (timed[0].assignment.value, "On");
    EXPECT_FALSE (timed[0].assignment.normalised);
    // Time 0 is allowed, so the lower limit is inclusive; -1 is refused below.
    EXPECT_EQ (timed[1].seconds, 0.0);
    EXPECT_EQ (timed[1].assignment.id, "output_gain");
    EXPECT_TRUE (timed[1].assignment.normalised);

    const auto& notes = parsed.options.notes;
    ASSERT_EQ (notes.size(), 2u);
    // The fields are pitch, velocity, start and duration, with the channel as an optional fifth.
    // "60:100:0:1" has four, so its channel falls back to 1, while "61:1:0.5:0.25:16" sets 16.
    // Velocity 1 and channel 16 are the last accepted values: the table below refuses 0 and 17.
    EXPECT_EQ (notes[0].pitch, 60);
    EXPECT_EQ (notes[0].velocity, 100);
    EXPECT_EQ (notes[0].channel, 1);
    EXPECT_EQ (notes[1].pitch, 61);
    EXPECT_EQ (notes[1].velocity, 1);
    EXPECT_EQ (notes[1].startSeconds, 0.5);
    EXPECT_EQ (notes[1].durationSeconds, 0.25);
    EXPECT_EQ (notes[1].channel, 16);
}

TEST (RenderOptions, RejectsBadCommandLinesWithAReason)
{
    // Each row pairs a command line with a fragment of the expected error. A row for a later check
    // must satisfy the earlier ones, or another message would come first: the --screenshot-at 1
    // row also gives --play-with-editor, --screenshot and --seconds 1, leaving the time as the
    // sole mistake. That row also shows that the end is exclusive, as 1 is refused in a render of
    // 1 second.
    const std::pair<juce::StringArray, const char*> table[] = {
        { { "--seconds", "1" }, "--plugin is required" },
        { withPlugin ({ "--what" }), "unknown argument '--what'" },
        { withPlugin ({ "extra" }), "unknown argument 'extra'" },
        { withPlugin ({ "--seconds" }), "--seconds needs a value" },
        { withPlugin ({ "--seconds", "1s" }), "must be a number" },
        { withPlugin ({ "--seconds", "nan" }), "must be a number" },
        { withPlugin ({ "--rate", "100" }), "--rate must be between" },
        { withPlugin ({ "--block", "0" }), "--block must be between" },
        { withPlugin ({ "--block", "1.5" }), "must be a number" },
        { withPlugin ({ "--instances", "0" }), "--instances must be between" },
        { withPlugin ({ "--bits", "8" }), "--bits must be" },
        { withPlugin ({ "--bits", "20" }), "--bits must be 16, 24 or 32" },
        { withPlugin ({ "--screenshot", "/tmp/e.png", "--editor-scale", "50" }), "--editor-scale must be between" },
        { withPlugin ({ "--editor-scale", "100" }), "--editor-scale needs --screenshot" },
        { withPlugin ({ "--play-with-editor", "--seconds", "1" }), "--play-with-editor needs --screenshot and --seconds" },
        { withPlugin ({ "--play-with-editor", "--screenshot", "/tmp/e.png" }), "--play-with-editor needs" },
        { withPlugin ({ "--screenshot", "/tmp/e.png", "--seconds", "1", "--screenshot-at", "0.5" }), "--screenshot-at needs --play-with-editor" },
        { withPlugin ({ "--play-with-editor", "--screenshot", "/tmp/e.png", "--seconds", "1", "--screenshot-at", "1" }), "before the end of the render" },
        { withPlugin ({ "--play-with-editor", "--screenshot", "/tmp/e.png", "--seconds", "1", "--screenshot-at", "-0.1" }), "--screenshot-at must be between" },
        { withPlugin ({ "--screenshot", "/tmp/e.png", "--seconds", "1", "--measure-cpu-from", "0.5" }), "--measure-cpu-from needs --play-with-editor" },
        { withPlugin ({ "--play-with-editor", "--screenshot", "/tmp/e.png", "--seconds", "1", "--measure-cpu-from", "1" }), "before the end of the render" },
        { withPlugin ({ "--measure-pid", "5" }), "--measure-pid needs --measure-cpu-from" },
        { withPlugin ({ "--editor-builds", "2" }), "--editor-builds needs --screenshot" },
        { withPlugin ({ "--screenshot", "/tmp/e.png", "--editor-builds", "0" }), "--editor-builds must be between" },
        { withPlugin ({ "--varying-blocks", "-1" }), "--varying-blocks must be between" },
        { withPlugin ({ "--set", "novalue" }), "--set wants ID=VALUE" },
        { withPlugin ({ "--set", "=3" }), "--set wants ID=VALUE" },
        { withPlugin ({ "--set-normalised", "x=2" }), "between 0 and 1" },
        { withPlugin ({ "--set-normalised", "x=half" }), "must be a number" },
        { withPlugin ({ "--seconds", "1", "--set-at", "fx_delay_enabled=On" }), "--set-at wants SECONDS:ID=VALUE" },
        { withPlugin ({ "--seconds", "1", "--set-at", "-1:fx_delay_enabled=On" }), "--set-at time must be between" },
        { withPlugin ({ "--seconds", "1", "--set-at", "0.5:fx_delay_enabled" }), "--set-at wants ID=VALUE" },
        { withPlugin ({ "--seconds", "1", "--set-normalised-at", "0.5:x=2" }), "between 0 and 1" },
        { withPlugin ({ "--set-at", "0.5:fx_delay_enabled=On" }), "need --seconds" },
        { withPlugin ({ "--note", "60:100:0" }), "PITCH:VELOCITY:START:DURATION" },
        { withPlugin ({ "--note", "128:100:0:1" }), "note pitch" },
        { withPlugin ({ "--note", "60:0:0:1" }), "note velocity" },
        { withPlugin ({ "--note", "60:128:0:1" }), "note velocity" },
        { withPlugin ({ "--note", "60:100:-1:1" }), "note start" },
        { withPlugin ({ "--note", "60:100:0:0" }), "note duration" },
        { withPlugin ({ "--note", "60:100:0:1:17" }), "note channel" },
        { withPlugin ({ "--out", "/tmp/x.wav" }), "--out needs --seconds" },
        { withPlugin ({ "--midi-track", "0" }), "--midi-track needs --midi" },
    };

    for (const auto& [arguments, reason] : table)
    {
        // Rows have no names, so the joined command line identifies the one that failed.
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto parsed = parseOptions (arguments);
        // A line that is wrongly accepted fails here too, since an empty error contains none of
        // the fragments. EXPECT lets the remaining rows run after a failure.
        EXPECT_TRUE (parsed.error.contains (reason)) << "error was: " << parsed.error;
    }
}

TEST (RenderOptions, HelpStopsReadingTheRestOfTheLine)
{
    for (const auto* flag : { "--help", "-h" })
    {
        // Help is seen first, so the unknown flag after it goes unreported and the required
        // --plugin isn't missed.
        const auto helpFirst = parseOptions ({ flag, "--bogus" });
        EXPECT_TRUE (helpFirst.options.showHelp) << flag;
        EXPECT_TRUE (helpFirst.error.isEmpty()) << "no --plugin is needed for " << flag;

        // In the reverse order the unknown argument ends parsing before the help flag is reached,
        // so showHelp stays false.
        const auto bogusFirst = parseOptions ({ "--bogus", flag });
        EXPECT_FALSE (bogusFirst.options.showHelp);
        EXPECT_TRUE (bogusFirst.error.contains ("--bogus"));
    }
}

// The expected ids are literals, so the test doesn't repeat the hash it checks. Clearing bit 31
// keeps an id within the range VST3 leaves to plugins: a hash of 3368655863 loses 2147483648 and
// becomes 1221172215. A changed id would no longer address the same parameter in the plugin.
TEST (RenderParameterIds, MatchTheWrappersHashWithTheTopBitCleared)
{
    // Values as the JUCE VST3 wrapper publishes them; the first and the third
    // have the top bit set before clearing.
    const std::pair<const char*, juce::uint32> table[] = {
        { "material_selector", 1221172215u },
        { "fx_ladder_cutoff", 36643325u },
        { "output_gain", 1322673149u },
        { "fx_space_duck", 40183263u },
        { "", 0u },
    };

    // The empty id is the edge case: with no characters to add up, its hash is 0.
    for (const auto& [id, expected] : table)
        EXPECT_EQ (zorel_render::vst3ParameterIdFor (id), expected) << id;
}
