#pragma once

#include "MidiSchedule.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace zorel_render
{
struct ParameterAssignment
{
    juce::String id;    // the plug-in's own string parameter id
    juce::String value; // text for the plug-in to parse, or a normalised number
    bool normalised = false;
};

// A parameter change made while the render runs, at the sample nearest `seconds`.
struct TimedAssignment
{
    double seconds = 0.0;
    ParameterAssignment assignment;
};

struct Options
{
    bool showHelp = false;

    juce::File plugin;
    int instances = 1;
    int cycles = 1;

    juce::File loadState, saveState;
    std::vector<ParameterAssignment> assignments;
    std::vector<TimedAssignment> timedAssignments;
    bool listParameters = false;

    std::vector<NoteSpec> notes;
    juce::File midiFile;
    int midiTrack = -1; // -1 merges every track

    double seconds = 0.0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::optional<juce::int64> varyingBlockSeed;
    double bpm = 120.0;
    bool offline = false;
    juce::File output;
    int bitsPerSample = 24;

    juce::File screenshot;
    int screenshotWaitMs = 500;
    // Render in real time on an audio thread while the editor is open, then take the screenshot.
    bool playWithEditor = false;
    // With playWithEditor: take the screenshot when playback reaches this many
    // seconds, while the audio still runs, instead of after the render.
    std::optional<double> screenshotAtSeconds;
    // The editor's own scale setting, in percent; 0 leaves the settings as they are.
    int editorScalePercent = 0;
    // With playWithEditor: measure processor time from this second of playback to its end.
    std::optional<double> measureCpuFromSeconds;
    // With measureCpuFromSeconds: another process measured over the same time (the X server).
    int measurePid = 0;
    // Editors built (and closed again, all but the last) when the screenshot's editor
    // opens, each build timed; empty builds one and times none.
    std::optional<int> editorBuilds;
    // Count the gestures the first instance tells its host about and print them
    // once its editor has closed.
    bool countGestures = false;
};

struct ParseResult
{
    Options options;
    juce::String error; // empty when the command line was usable
};

ParseResult parseOptions (const juce::StringArray& arguments);

juce::String helpText();
} // namespace zorel_render
