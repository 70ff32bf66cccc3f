#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "domain/SchedulerControls.h"

namespace zorel::domain
{
struct Voice;
}

namespace zorel::engine
{
class ZorelEngine;

// Decides when each sounding voice starts its next grain, and keeps the books of
// the 128 grain slots: which are free, which sound, and which voice owns each.
// Audio thread only; fixed arrays, nothing allocates.
class GrainScheduler
{
public:
    static constexpr int numVoices = 32;
    static constexpr int numGrainSlots = 128;
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    enum Mode : int
    {
        clock = 0,
        cloud = 1,
        chain = 2,
        weave = 3
    };

    // One scheduler slot, owned by one voice from beginVoice until it is ended.
    struct Voice
    {
        std::uint64_t handle = 0; // (voice counter << 5) | slot; 0 = never used
        domain::SchedulerControls controls { -1.0f, -1.0f }; // so the first setControls applies
        double phase = 1.0;       // Clock/Cloud, in periods; 1 launches at once
        double period = 1.0;      // samples between launches
        double inversePeriod = 1.0;
        double nextClockLaunch = infinity;
        double grainLength = 0.0; // samples
        double nextLaunch = 0.0;  // Chain/Weave
        double referenceTime = 0.0;
        double lastGrainLength = 1.0;
        double storedRandom = 0.0;
        std::uint64_t lastGrainId = 0;
        std::uint64_t lastLaunchedId = 0;
        int liveGrains = 0;
        int lastGrainIndex = -1;
        bool active = false;
        bool inGap = false;
        bool pendingSingle = false;
    };

    struct LedgerEntry
    {
        std::uint64_t grainId = 0;
        std::uint64_t voiceHandle = 0;
        std::int64_t startSample = 0;
        double expectedLength = 1.0;

        bool operator== (const LedgerEntry&) const = default;
    };

    // The five block settings; a change re-times the running voices.
    struct Settings
    {
        int mode = clock;
        bool sync = false;
        double tempo = 120.0;
        int quantise = 0; // 0 normal, 1 dotted, 2 triplet
        bool single = false;

        bool operator== (const Settings&) const = default;
    };

    GrainScheduler();

    void setSampleRate (double newRate) noexcept { sampleRate = newRate; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Every slot idle, every grain slot free (slot 0 taken next), the settings kept.
    void reset() noexcept;

    // Takes the first idle slot; 0 when all 32 are busy.
    std::uint64_t beginVoice (std::int64_t now) noexcept;

    // Note-off: the slot stops launching; its grains play on.
    void endVoice (std::uint64_t handle) noexcept;

    double period (domain::SchedulerControls controls, double grainLength) const noexcept;

    // Handle 0 sets the default controls.
    void setControls (std::uint64_t handle, domain::SchedulerControls controls) noexcept;

    void applySettings (const Settings& newSettings, double blockStart) noexcept;

    void onGrainEnded (int index, std::uint64_t grainId, std::int64_t now) noexcept;

    // A sounding grain was shortened or restored by the shared fragment length.
    void onGrainLengthChanged (int index, std::uint64_t grainId, double length) noexcept;

    // A Chain or Weave voice had nothing to play.
    void rest (Voice& voice, std::int64_t now) noexcept;

    // The per-sample pass over the engine's voices, launching grains that are due.
    void schedule (ZorelEngine& engine, std::int64_t t);

    // How many passes from sample `t` on, at most `limit`, would launch nothing and
    // only move the Clock and Cloud phases on. Sample `t` must not be a control
    // sample while the scheduler is modulated.
    int quietSamples (const ZorelEngine& engine, std::int64_t t, int limit) const noexcept;

    // Runs `samples` such passes at once.
    void passQuietly (const ZorelEngine& engine, int samples) noexcept;

    void launch (Voice& voice, std::int64_t now, ZorelEngine& engine, domain::Voice& note);

    // Launch bookkeeping for a grain just placed in pool slot `index` (the free top).
    void commitLaunch (Voice& voice, int index, std::uint64_t grainId, std::int64_t now, double length) noexcept;

    // Slot lookup by handle; null unless the slot still carries that handle.
    Voice* findVoice (std::uint64_t handle) noexcept;

    const Settings& getSettings() const noexcept { return settings; }
    domain::SchedulerControls getDefaultControls() const noexcept { return defaultControls; }
    const std::array<Voice, numVoices>& getVoices() const noexcept { return voices; }
    const std::array<LedgerEntry, numGrainSlots>& getLedger() const noexcept { return ledger; }
    const std::array<int, numGrainSlots>& getFreeStack() const noexcept { return freeStack; }
    const std::array<int, numGrainSlots>& getLiveList() const noexcept { return liveList; }
    const std::array<int, numGrainSlots>& getLivePositions() const noexcept { return livePosition; }
    int getFreeCount() const noexcept { return freeCount; }
    int getLiveCount() const noexcept { return liveCount; }
    int getLiveGrain (int i) const noexcept { return liveList[(std::size_t) i]; }
    int getActiveVoiceCount() const noexcept { return activeVoices; }
    std::uint64_t getDisplayVoice() const noexcept { return displayVoice; }
    double getDisplayGrainLength() const noexcept { return displayGrainLength; }

    bool anythingPlayable = false; // set by the engine from the material bank
    bool displayFlag = false;      // copy of the editor-listening bit

    // Launch-time spread (0..1) and the gap between chained grains as a fraction of their length.
    static double jitter (const domain::SchedulerControls& controls) noexcept;
    static double gap (const domain::SchedulerControls& controls) noexcept;

private:
    double draw() noexcept;
    bool gatePasses (float character) noexcept;
    Voice initialVoice() const noexcept;
    void retime (Voice& voice) noexcept;
    void followSoundingGrain (Voice& voice) noexcept;
    void failLaunch (Voice& voice, std::int64_t now) noexcept;
    bool followsGrains() const noexcept { return ! settings.single && (settings.mode == chain || settings.mode == weave); }

    std::array<Voice, numVoices> voices {};
    std::array<LedgerEntry, numGrainSlots> ledger {};
    std::array<int, numGrainSlots> freeStack {};
    std::array<int, numGrainSlots> liveList {};
    std::array<int, numGrainSlots> livePosition {};
    Settings settings;
    domain::SchedulerControls defaultControls;
    std::uint64_t displayVoice = 0;
    double displayGrainLength = 0.0;
    std::uint64_t voiceCounter = 0;
    std::uint64_t randomState = 0x5A4F52454C534348ull; // "ZORELSCH"
    double sampleRate = 44100.0;
    int freeCount = 0; // nothing is free until the first reset
    int liveCount = 0;
    int activeVoices = 0;
    int roundRobinStart = 0;
    bool launched = false;
};
} // namespace zorel::engine
