#pragma once

#include "BlockSizes.h"
#include "MidiSchedule.h"
#include "SignalStats.h"
#include "WavSink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <vector>

namespace zorel_render
{
struct RenderSettings
{
    double sampleRate = 48000.0;
    double seconds = 1.0;
    int maximumBlockSize = 512;
    std::optional<juce::int64> varyingBlockSeed;
    double bpm = 120.0;
    bool offline = false;
    // Run the blocks on their own thread, paced to the sample rate, while this
    // (the message) thread runs the message loop.
    bool realTimeWithMessageLoop = false;
    // With realTimeWithMessageLoop: called on the message thread between two
    // turns of the message loop with the seconds rendered so far.
    std::function<void (double renderedSeconds)> whilePlaying;
};

// Something to do to the instances between two blocks, before `sample` is rendered.
// With realTimeWithMessageLoop, the time a change takes does not count as playback.
struct TimedChange
{
    juce::int64 sample = 0;
    std::function<void()> apply;
};

// Prepares every instance, runs them block by block side by side with the same
// events, and releases them again. The first instance's output goes to the sink.
// A block that would run past a change ends there; changes are made in time order.
SignalStats render (const std::vector<juce::AudioPluginInstance*>& instances,
                    const RenderSettings& settings,
                    MidiSchedule& events,
                    WavSink* firstInstanceOutput,
                    std::vector<TimedChange> changes = {});
} // namespace zorel_render
