/*
 * Drives a set of instances through one timeline, block by block, and gathers the level figures of
 * them all. Each turn of the loop applies the changes that are due, picks a block length, fetches
 * the events, moves the shared play head and then processes every instance. The loop runs on the
 * calling thread, or on a thread of its own paced to real time while the caller pumps messages. In
 * that case the two threads share only atomics until the join.
 */
#include "Renderer.h"

#include "MessagePump.h"
#include "TransportPlayHead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace zorel_render
{
namespace
{
// Processing happens in place, so a buffer must hold the larger of the input and output counts.
// With 4 inputs and 2 outputs it gets 4 channels.
int channelsNeeded (const juce::AudioPluginInstance& instance)
{
    return juce::jmax (1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
}

void prepare (juce::AudioPluginInstance& instance, const RenderSettings& settings, TransportPlayHead& playHead)
{
    instance.setNonRealtime (settings.offline);
    instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(),
                                   settings.sampleRate, settings.maximumBlockSize);
    instance.setPlayHead (&playHead);
    instance.prepareToPlay (settings.sampleRate, settings.maximumBlockSize);
}

// Releases the instances however the render ends, so that no instance is
// destroyed while still pointing at this function's play head.
struct PreparedInstances
{
    const std::vector<juce::AudioPluginInstance*>& instances;

    ~PreparedInstances()
    {
        for (auto* instance : instances)
        {
            instance->releaseResources();
            instance->setPlayHead (nullptr);
        }
    }
};
} // namespace

SignalStats render (const std::vector<juce::AudioPluginInstance*>& instances,
                    const RenderSettings& settings,
                    MidiSchedule& events,
                    WavSink* firstInstanceOutput,
                    std::vector<TimedChange> changes)
{
    // A stable sort keeps changes at the same sample in the order they were added.
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    size_t nextChange = 0;

    TransportPlayHead playHead (settings.sampleRate, settings.bpm);
    BlockSizes blockSizes (settings.maximumBlockSize, settings.varyingBlockSeed);

    std::vector<juce::AudioBuffer<float>> buffers;
    for (auto* instance : instances)
        buffers.emplace_back (channelsNeeded (*instance), settings.maximumBlockSize);

    // Declared after the play head and before the first prepare, so it is destroyed before the
    // play head and also cleans up when preparing throws.
    const PreparedInstances prepared { instances };
    for (auto* instance : instances)
        prepare (*instance, settings, playHead);

    // Rounded, so a product that lands just below a whole sample does not lose one.
    const auto totalSamples = (juce::int64) std::llround (settings.seconds * settings.sampleRate);
    juce::MidiBuffer blockEvents, instanceEvents;
    SignalStats stats;
    // The caller may pass the same schedule to several renders; each starts from its beginning.
    events.rewind();

    std::atomic<juce::int64> rendered { 0 };
    const auto runBlocks = [&]
    {
        auto started = std::chrono::steady_clock::now();
        for (juce::int64 position = 0; position < totalSamples;)
        {
            const auto changing = std::chrono::steady_clock::now();
            // Changes at or before the position are applied now, on whichever thread runs the
            // blocks. One at or past the end of the render is never reached.
            for (; nextChange < changes.size() && changes[nextChange].sample <= position; ++nextChange)
                changes[nextChange].apply();
            // A change that waits pauses the playback clock: afterwards the audio
            // plays on in real time rather than racing to catch up.
            started += std::chrono::steady_clock::now() - changing;

            auto numSamples = (int) juce::jmin ((juce::int64) blockSizes.next(), totalSamples - position);
            // The loop above left only changes later than the position, so the block keeps at
            // least one sample. With 512 samples at position 1024 and a change at 1300, the block
            // shrinks to 276 and the change is made before the next one.
            if (nextChange < changes.size())
                numSamples = (int) juce::jmin ((juce::int64) numSamples, changes[nextChange].sample - position);
            events.fillBlock (position, numSamples, blockEvents);
            playHead.setSamplePosition (position);

            for (size_t i = 0; i < instances.size(); ++i)
            {
                auto& instance = *instances[i];
                // A view of the preallocated channels cut to this block's length; no samples are
                // copied.
                juce::AudioBuffer<float> block (buffers[i].getArrayOfWritePointers(), buffers[i].getNumChannels(), numSamples);
                block.clear();
                instanceEvents = blockEvents; // the plug-in may replace the events with its own output

                instance.processBlock (block, instanceEvents);

                // Only the channels the plug-in writes count; extra ones exist for its inputs.
                juce::AudioBuffer<float> output (block.getArrayOfWritePointers(), instance.getTotalNumOutputChannels(), numSamples);
                stats.add (output, numSamples);

                if (i == 0 && firstInstanceOutput != nullptr)
                    firstInstanceOutput->write (output, numSamples);
            }

            position += numSamples;
            rendered.store (position);
            // The deadline is counted from the start, not from the previous block, so oversleeping
            // does not add up. At 48000 Hz, position 24000 is due 0.5 s after the start.
            if (settings.realTimeWithMessageLoop)
                std::this_thread::sleep_until (started + std::chrono::duration<double> ((double) position / settings.sampleRate));
        }
    };

    if (! settings.realTimeWithMessageLoop)
    {
        runBlocks();
        return stats;
    }

    std::atomic<bool> finished { false };
    std::thread audio ([&]
    {
        runBlocks();
        finished.store (true);
    });
    while (! finished.load())
    {
        pumpMessagesFor (10);
        if (settings.whilePlaying)
            settings.whilePlaying ((double) rendered.load() / settings.sampleRate);
    }
    // After the join the audio thread no longer touches the stats, so they can be returned.
    audio.join();
    return stats;
}
} // namespace zorel_render
