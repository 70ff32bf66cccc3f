#include "Session.h"

#include "CpuMeter.h"
#include "EditorSnapshot.h"
#include "GestureCounter.h"
#include "MessagePump.h"
#include "Parameters.h"
#include "PluginLoader.h"
#include "Renderer.h"
#include "StateFiles.h"
#include "ToolError.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

namespace zorel_render
{
namespace
{
MidiSchedule buildSchedule (const Options& o)
{
    MidiSchedule schedule (o.sampleRate);

    for (const auto& note : o.notes)
        schedule.addNote (note);

    if (o.midiFile != juce::File())
    {
        const auto midi = readMidiFile (o.midiFile);

        if (o.midiTrack >= midi.getNumTracks())
            throw ToolError (o.midiFile.getFullPathName() + " has no track " + juce::String (o.midiTrack));

        schedule.addMidiFile (midi, o.midiTrack);
    }

    return schedule;
}

RenderSettings renderSettings (const Options& o)
{
    return { o.sampleRate, o.seconds, o.blockSize, o.varyingBlockSeed, o.bpm, o.offline, o.playWithEditor, {} };
}

juce::String describeRender (const Options& o, size_t numInstances)
{
    const auto blocks = o.varyingBlockSeed.has_value()
                            ? "blocks of 1.." + juce::String (o.blockSize) + " (seed " + juce::String (*o.varyingBlockSeed) + ")"
                            : "blocks of " + juce::String (o.blockSize);

    return "rendered " + juce::String (o.seconds) + " s at " + juce::String (o.sampleRate) + " Hz in " + blocks
         + (numInstances > 1 ? " on " + juce::String ((int) numInstances) + " instances" : juce::String());
}

// The screenshot moment of a render with the editor open. The audio thread waits
// at the moment until the message thread has caught up with it, so a message
// thread that falls behind a loaded machine still pictures that moment; then the
// audio plays on while the editor draws a few display frames of what sounds, and
// the picture follows. Holding the audio until the picture would let what the
// editor animates by its own clock (grain flashes) run out while nothing new
// sounds, which on a loaded machine, where one turn of the loop takes a tenth of
// a second or more, empties the picture. Turns of the loop are no measure of
// what the editor drew: on a loaded machine several pass without a display frame,
// and a picture after them shows only what was drawn before the moment.
class ScreenshotMoment
{
public:
    // Audio thread, at the moment: waits for the message thread (at most ten seconds).
    void holdAudio() { waitFor (released); }
    // Audio thread, before the last sample: a render that ends first waits for
    // the picture, so it still shows the sound (at most ten seconds).
    void holdAudioUntilTaken() { waitFor (taken); }

    // Message thread, after each turn of its loop, with the display frames the
    // window has had so far: true once, when the picture is due.
    bool readyToTake (int displayFrames)
    {
        if (taken.load() || ! reached.load())
            return false;
        if (! released.exchange (true))
        {
            framesAtRelease = displayFrames;
            return false;
        }
        return displayFrames - framesAtRelease >= framesOfPlay;
    }

    void pictureTaken() { taken.store (true); }

private:
    void waitFor (const std::atomic<bool>& flag)
    {
        reached.store (true);
        for (int waited = 0; ! flag.load() && waited < 10000; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // The editor animates on some of these (at its own refresh rate) and the last
    // one's drawing is still on its way to the display until the next one starts.
    static constexpr int framesOfPlay = 6;
    std::atomic<bool> reached { false }, released { false }, taken { false };
    int framesAtRelease = 0;
};

// Message thread, with the editor showing: the pointer that presses a control
// is driven from outside, so the loop keeps running, delivering the press to the
// plug-in's window, until the press has become a gesture.
void awaitGesture (const GestureCounter& gestures)
{
    logLine ("editor showing, awaiting a gesture");
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 30000;
    while (! gestures.anyBegun() && juce::Time::getMillisecondCounter() < giveUpAt)
        pumpMessagesFor (20);
    logLine (gestures.anyBegun() ? "a gesture began; rendering" : "no gesture began within 30 s; rendering");
}

// One lifetime of the instances; returns how many non-finite samples they rendered.
juce::int64 runCycle (const Options& o, PluginLoader& loader, MidiSchedule& schedule, int cycle)
{
    const bool lastCycle = cycle + 1 == o.cycles;
    const auto prefix = o.cycles > 1 ? "cycle " + juce::String (cycle + 1) + "/" + juce::String (o.cycles) + ": "
                                     : juce::String();

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> owned;
    std::vector<juce::AudioPluginInstance*> instances;

    for (int i = 0; i < o.instances; ++i)
        instances.push_back (owned.emplace_back (loader.createInstance (o.sampleRate, o.blockSize)).get());

    auto& first = *instances.front();
    std::optional<GestureCounter> gestures;
    if (o.countGestures && lastCycle)
        gestures.emplace (first);

    if (o.loadState != juce::File())
        for (auto* instance : instances)
            loadState (*instance, o.loadState);

    for (const auto& assignment : o.assignments)
        for (auto* instance : instances)
            if (const auto done = applyAssignment (*instance, assignment); lastCycle && instance == &first)
                logLine (done);

    if (o.listParameters && lastCycle)
    {
        std::fputs (parametersAsJson (first).toRawUTF8(), stdout);
        std::fflush (stdout);
    }

    SignalStats stats;

    const auto renderAll = [&] (const TakeScreenshot& takeScreenshot, const DisplayFrames& displayFrames)
    {
        std::optional<WavSink> sink;

        if (o.output != juce::File())
            sink.emplace (o.output, o.sampleRate, first.getTotalNumOutputChannels(), o.bitsPerSample);

        std::vector<TimedChange> changes;
        for (const auto& timed : o.timedAssignments)
            changes.push_back ({ (juce::int64) std::llround (timed.seconds * o.sampleRate), [&instances, &first, &timed, lastCycle]
                                 {
                                     for (auto* instance : instances)
                                         if (const auto done = applyAssignment (*instance, timed.assignment); lastCycle && instance == &first)
                                             logLine ("at " + juce::String (timed.seconds) + " s: " + done);
                                 } });

        auto settings = renderSettings (o);
        ScreenshotMoment moment;
        if (takeScreenshot && o.screenshotAtSeconds.has_value())
        {
            const auto lastSample = (juce::int64) std::llround (o.seconds * o.sampleRate) - 1;
            changes.push_back ({ std::min ((juce::int64) std::llround (*o.screenshotAtSeconds * o.sampleRate), lastSample),
                                 [&moment] { moment.holdAudio(); } });
            changes.push_back ({ lastSample, [&moment] { moment.holdAudioUntilTaken(); } });
            settings.whilePlaying = [&moment, &takeScreenshot, &displayFrames] (double played)
            {
                if (moment.readyToTake (displayFrames()))
                {
                    takeScreenshot();
                    moment.pictureTaken();
                    logLine ("screenshot taken at " + juce::String (played, 3) + " s of playback");
                }
            };
        }

        // Taken on the audio thread at the two moments, so its own time is one of the figures.
        const CpuMeter meter (o.measurePid);
        CpuMeter::Sample cpuFrom, cpuTo;
        if (o.measureCpuFromSeconds.has_value())
        {
            const auto lastSample = (juce::int64) std::llround (o.seconds * o.sampleRate) - 1;
            changes.push_back ({ (juce::int64) std::llround (*o.measureCpuFromSeconds * o.sampleRate),
                                 [&meter, &cpuFrom] { cpuFrom = meter.sample(); } });
            changes.push_back ({ lastSample, [&meter, &cpuTo] { cpuTo = meter.sample(); } });
        }

        stats = render (instances, settings, schedule, sink.has_value() ? &*sink : nullptr, std::move (changes));

        if (o.measureCpuFromSeconds.has_value())
            logLine (prefix + meter.describe (cpuFrom, cpuTo));

        if (sink.has_value())
            sink->finish();

        logLine (prefix + describeRender (o, instances.size()) + ": " + stats.summary());
    };

    if (o.playWithEditor)
    {
        const auto awaitThenRender = [&] (const TakeScreenshot& takeScreenshot, const DisplayFrames& displayFrames)
        {
            if (o.awaitGesture && gestures.has_value())
                awaitGesture (*gestures);
            renderAll (takeScreenshot, displayFrames);
        };
        saveEditorScreenshot (first, o.screenshot, o.screenshotWaitMs, o.editorScalePercent, awaitThenRender,
                              o.editorBuilds.value_or (0));
    }
    else
    {
        if (o.seconds > 0.0)
            renderAll ({}, {});

        if (o.screenshot != juce::File())
            saveEditorScreenshot (first, o.screenshot, o.screenshotWaitMs, o.editorScalePercent, {},
                                  o.editorBuilds.value_or (0));
    }

    if (o.saveState != juce::File())
        saveState (first, o.saveState);

    if (gestures.has_value())
    {
        for (const auto& line : gestures->report())
            logLine (line);
        gestures.reset();
    }

    while (! owned.empty())
        owned.pop_back();

    return stats.nonFiniteSamples;
}
} // namespace

int runSessions (const Options& options)
{
    PluginLoader loader (options.plugin);
    auto schedule = buildSchedule (options);
    juce::int64 nonFinite = 0;

    for (int cycle = 0; cycle < options.cycles; ++cycle)
        nonFinite += runCycle (options, loader, schedule, cycle);

    if (nonFinite > 0)
    {
        logLine ("error: the plug-in rendered " + juce::String (nonFinite) + " non-finite samples");
        return exitNonFinite;
    }

    return exitOk;
}
} // namespace zorel_render
