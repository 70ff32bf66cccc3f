#pragma once

#include <atomic>
#include <cmath>
#include <thread>

#include "processor/material/PreparedMaterialFixtures.h"
#include "processor/ProcessorRig.h"

namespace zorel::test
{
// What a completion was called with, and how often.
struct Outcome
{
    int calls = 0;
    PreparationResult result = PreparationResult::applied;
    juce::String message;

    std::function<void (PreparationResult, const juce::String&)> callback()
    {
        return [this] (PreparationResult r, const juce::String& m)
        {
            ++calls;
            result = r;
            message = m;
        };
    }
};

// Writes `seconds` of a sine as a 24-bit WAV file.
inline juce::File writeSineWav (const juce::File& file, double hz, double seconds = 1.0, double rate = 48000.0)
{
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (1, length);
    for (int k = 0; k < length; ++k)
        audio.setSample (0, k, 0.5f * (float) std::sin (2.0 * M_PI * hz * k / rate));
    EXPECT_TRUE (writeWav (file, audio, rate));
    return file;
}

// Reserves one slot and installs a record holding the material decoded from
// file, in the given playback state, through the slot records.
inline void installMaterial (ZorelAudioProcessor& processor, int slot, std::shared_ptr<PreparedMaterial> material,
                             const juce::File& file, int playbackState = domain::MaterialPlaybackState::active)
{
    ZorelAudioProcessor::SlotFlags flags {};
    flags[(size_t) slot] = true;
    auto request = processor.reserveMaterialRequest (flags);
    auto& record = request.edit.slots[(size_t) slot];
    record.material = std::move (material);
    record.source = std::make_shared<juce::File> (file);
    record.playbackState = playbackState;
    request.edit.playbackStates = processor.captureMaterialEditState ({}).playbackStates;
    request.edit.playbackStates[(size_t) slot] = playbackState;
    processor.restoreMaterialEditState (request.edit, false);
}

// Changes one slot's playback state and nothing else.
inline void setPlaybackState (ZorelAudioProcessor& processor, int slot, int playbackState)
{
    auto state = processor.captureMaterialEditState ({});
    state.playbackStates[(size_t) slot] = playbackState;
    processor.restoreMaterialEditState (state, false);
}

// An asset that reports when and where it was destroyed.
struct WatchedAsset : domain::MaterialAsset
{
    struct Watch
    {
        std::atomic<bool> destroyed { false };
        std::atomic<bool> duringCleanup { false };
        std::thread::id thread;
    };

    WatchedAsset (const domain::MaterialAsset& original, Watch& w, const std::atomic<bool>& cleaning)
        : watch (w), cleanupRunning (cleaning)
    {
        buffer = original.buffer;
        zeroCrossings = original.zeroCrossings;
        sampleRate = original.sampleRate;
    }

    ~WatchedAsset() override
    {
        watch.thread = std::this_thread::get_id();
        watch.duringCleanup = cleanupRunning.load();
        watch.destroyed = true;
    }

    Watch& watch;
    const std::atomic<bool>& cleanupRunning;
};

// A copy of a decoded material whose asset is watched.
inline std::shared_ptr<PreparedMaterial> watchedCopy (const PreparedMaterial& material, WatchedAsset::Watch& watch,
                                                      const std::atomic<bool>& cleaning)
{
    auto copy = std::make_shared<PreparedMaterial> (material);
    copy->asset = new WatchedAsset (*material.asset, watch, cleaning);
    return copy;
}
} // namespace zorel::test
