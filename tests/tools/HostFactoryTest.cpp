#include "ToolRunner.h"
#include "../support/PeakFrequency.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

// A freshly built bundle carries its factory content: its first preset plays at
// once, and a host project restores the sound it saved.
using namespace zorel_render_test;
using zorel::test::centsBetween;
using zorel::test::finePeakFrequency;

namespace
{
const juce::StringArray noteAndLength { "--note", "60:100:0:1", "--seconds", "1", "--rate", "48000" };
// One grain of half a second for the note.
const juce::StringArray oneLongGrain { "--set", "scheduler_single=On", "--set-normalised", "material_1_fragment=0.666667" };
} // namespace

TEST (HostFactory, AFreshBundlePlaysItsStartupPresetForANote)
{
    ScratchFolder scratch;
    auto arguments = noteAndLength;
    arguments.addArray ({ "--out", scratch.path ("note.wav") });
    const auto run = runTool (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_FALSE (run.reportedProblems()) << run.err;
    EXPECT_TRUE (run.err.contains ("non-finite 0")) << run.err;

    const auto audio = readAudio (scratch.file ("note.wav"));
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.05f) << "the factory material sounds";
}

TEST (HostFactory, ARestoredProjectHasTheSavedValuesAndSound)
{
    ScratchFolder scratch;
    const auto state = scratch.path ("project.bin");
    // Seven semitones up on the first layer: a change the restore must carry.
    juce::StringArray change { "--set-normalised", "material_1_tune=" + juce::String ((7.0 + 24.0) / 48.0, 6) };
    change.addArray (oneLongGrain);

    auto first = noteAndLength;
    first.addArray (change);
    first.addArray ({ "--save-state", state, "--out", scratch.path ("saved.wav") });
    const auto saved = runTool (first);
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    EXPECT_FALSE (saved.reportedProblems()) << saved.err;

    auto second = noteAndLength;
    second.addArray ({ "--load-state", state, "--out", scratch.path ("restored.wav") });
    const auto restored = runTool (second);
    ASSERT_EQ (restored.exitCode, 0) << restored.err;
    EXPECT_FALSE (restored.reportedProblems()) << restored.err;

    auto listChanged = change;
    listChanged.add ("--list-params");
    const auto expectedList = parseParameterList (runTool (listChanged));
    const auto restoredList = parseParameterList (runTool ({ "--load-state", state, "--list-params" }));
    ASSERT_EQ (expectedList.size(), restoredList.size());
    for (int i = 0; i < expectedList.size(); ++i)
    {
        SCOPED_TRACE (expectedList[i]["id"].toString().toStdString());
        EXPECT_EQ (restoredList[i]["id"].toString(), expectedList[i]["id"].toString());
        EXPECT_NEAR ((double) restoredList[i]["value"], (double) expectedList[i]["value"], 1.0e-6);
    }

    auto plain = noteAndLength;
    plain.addArray (oneLongGrain);
    plain.addArray ({ "--out", scratch.path ("plain.wav") });
    ASSERT_EQ (runTool (plain).exitCode, 0);

    // One long grain of the bell, whose lowest partial is its strongest and alone
    // between 200 and 450 Hz both at the root and seven semitones up: a steady
    // tone, unlike the cloud of short grains the preset plays.
    const auto pitchOf = [&scratch] (const char* name)
    { return finePeakFrequency (readAudio (scratch.file (name)), 0, 4800, 14400, 48000.0, 200.0, 450.0); };
    const double savedHz = pitchOf ("saved.wav"), restoredHz = pitchOf ("restored.wav"), plainHz = pitchOf ("plain.wav");
    EXPECT_NEAR (centsBetween (restoredHz, savedHz), 0.0, 0.5);
    EXPECT_NEAR (centsBetween (savedHz, plainHz), 700.0, 3.0) << "the saved sound is the tuned one";
}
