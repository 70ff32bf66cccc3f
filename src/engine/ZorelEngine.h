#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "domain/Grain.h"
#include "domain/MaterialBank.h"
#include "domain/ModulationSnapshot.h"
#include "domain/ModulationSourceFrame.h"
#include "domain/ParameterValues.h"
#include "domain/ThreeSlotBuffer.h"
#include "domain/Voice.h"
#include "dsp/OutputStereo.h"
#include "dsp/WindowTables.h"
#include "engine/EngineDisplayRecords.h"
#include "engine/GrainLanes.h"
#include "engine/GrainScheduler.h"
#include "engine/LayerLaunchTelemetry.h"
#include "engine/ModulationRuntime.h"
#include "engine/ModulationValuePublisher.h"
#include "engine/VoiceList.h"
#include "engine/ZorelEngineKeyState.h"

namespace zorel::engine
{
// The audio-thread sound engine: voices, the grain scheduler, a pool of 128
// grains read from the material bank, the global modulation sums and the output
// width and pan. Everything below renderBlock is lock-free and allocation-free
// (the voice list has room for 32 voices from the start); only the material-bank
// members marked "message thread" are touched from elsewhere.
class ZorelEngine
{
public:
    static constexpr int numGrains = GrainScheduler::numGrainSlots;
    static constexpr int numEffectModulationValues = 45;
    static constexpr int numUnifiedFragmentValues = 7;
    using EffectModulationFrame = std::array<float, numEffectModulationValues>;

    // Replaces the whole description of a launched grain (bounds, position, speed,
    // length, fades, window, gain and pan). Only tests set one, before rendering:
    // a plain function and its context, so a launch pays no more than a test of
    // the pointer for it.
    struct TestLaunchHook
    {
        bool (*describe) (void* context, domain::Grain& grain, const domain::Voice& voice, std::int64_t now) = nullptr;
        void* context = nullptr;
    };

    ZorelEngine();
    ~ZorelEngine();

    // Audio thread, or with processing stopped.
    void prepare (double sampleRate);
    void reset();

    // Renders `count` samples of the grain mix into `buffer` from `start`. When
    // given, effectModulation[i] and stereo[i] receive the values of the i-th
    // rendered sample; with stereo given, the width and pan are left to the caller.
    void renderBlock (juce::AudioBuffer<float>& buffer, int start, int count,
                      EffectModulationFrame* effectModulation, dsp::OutputStereo* stereo);

    // The head of every audio block, before anything is rendered or any MIDI is
    // applied: takes the block's parameters, the snapshot slot just taken (copied
    // only when its revision moved, or always while it is 0) and the live macro
    // values, re-times the scheduler when its settings changed, and refreshes the
    // per-voice controls and the global modulation.
    void beginBlock (const domain::ModulationSnapshot& taken, const domain::ParameterValues& values);

    // MIDI events, applied between rendered spans. Channels are 1-16, velocity 0..1.
    // A note-on always updates the held keys and the key and velocity sources; it
    // starts a voice unless drone mode is on or all 32 scheduler slots are busy.
    void noteOn (int channel, int note, float velocity);
    // Releases the first voice of that note and channel; its grains play on.
    void noteOff (int channel, int note);
    // All Notes Off releases every voice of the channel; All Sound Off (soundOff)
    // also silences the channel's grains at once.
    void allNotesOff (int channel, bool soundOff);

    //==============================================================================
    // Material bank, message thread. Staging, publication and retirement happen
    // under the bank lock; the audio thread never takes it.
    juce::CriticalSection& getBankLock() noexcept { return bankLock; }

    // Stages one layer; a replaced asset moves to the retired list first.
    void stageMaterial (int layer, domain::MaterialAsset::Ptr asset, bool playable, const domain::MaterialMarkerMap& markers);
    const domain::MaterialAsset::Ptr& getStagedAsset (int layer) const noexcept { return staging.assets[(size_t) layer]; }
    bool getStagedPlayable (int layer) const noexcept { return staging.playable[(size_t) layer]; }
    const domain::MaterialMarkerMap& getStagedMarkers (int layer) const noexcept { return staging.markers[(size_t) layer]; }

    void publishMaterialBank();

    // The timer's step: republish, then let go of every retired asset that
    // nothing else holds. Returns how many were released.
    int releaseRetiredMaterials();
    const std::vector<domain::MaterialAsset::Ptr>& getRetiredMaterials() const noexcept { return retiredMaterials; }

    // Audio thread: the bank as the current block sees it.
    const domain::MaterialAsset::Ptr& getLiveAsset (int layer) const noexcept { return liveAssets[(size_t) layer]; }
    bool isLivePlayable (int layer) const noexcept { return livePlayable[(size_t) layer]; }
    const domain::MaterialMarkerMap* getLiveMarkers (int layer) const noexcept;

    //==============================================================================
    // Editor side.
    void setEditorListening (bool listening) noexcept
    {
        modulationRuntime.editorListening.store (listening ? 1 : 0, std::memory_order_relaxed);
    }
    bool isEditorListening() const noexcept { return modulationRuntime.editorIsListening(); }

    // Read from any thread.
    const LayerLaunchTelemetry& getLaunchTelemetry() const noexcept { return launchTelemetry; }
    // Message thread, with a layer's asset being replaced.
    void resetLaunchTelemetry (int layer) noexcept { launchTelemetry.resetLayer (layer); }

    // Message thread: the newest held-key record.
    keyStateRecord readKeyState() noexcept;

    // Message thread: grain displays per second of engine time, 30 or 60.
    void setGrainDisplayRate (int perSecond) noexcept
    {
        requestedGrainDisplayRate.store (perSecond, std::memory_order_relaxed);
    }

    // Message thread: each take adopts the newest publication (true when there
    // was one since the last take); the getters show the record taken last.
    bool takeSchedulerDisplay() noexcept { return schedulerDisplayBuffer.take(); }
    const SchedulerDisplayState& getSchedulerDisplay() const noexcept { return schedulerDisplayBuffer.readSlot(); }
    bool takeModulatorClockDisplay() noexcept { return modulatorClockBuffer.take(); }
    const ModulatorClockDisplay& getModulatorClockDisplay() const noexcept { return modulatorClockBuffer.readSlot(); }
    bool takeGrainDisplay() noexcept { return grainDisplayBuffer.take(); }
    const GrainDisplayState& getGrainDisplay() const noexcept { return grainDisplayBuffer.readSlot(); }

    // Message thread: target t's latest modulated state; false when it was being
    // written just then, so the previous copy stands for this refresh.
    bool readModulatedValue (int target, domain::ModulationTargetValue& out) const noexcept
    {
        return valuePublisher.read (target, out);
    }

    // Message thread: the queued modulator history, oldest first, at most 1,024 records.
    template <typename Visit>
    int drainModulatorHistory (Visit&& visit)
    {
        return modulationRuntime.drainHistory (std::forward<Visit> (visit));
    }

    //==============================================================================
    // Audio thread. The audio callback and its block update call these.
    void refreshGlobalModulation();
    void updateSchedulerControls (domain::Voice& voice);
    void updateGrainEvolution (domain::Grain& grain, bool force);
    void publishGrainEvolution (domain::Grain& grain);
    float grainEnvelope (const domain::Grain& grain) const noexcept;

    // Silences one grain at once (All Sound Off); its slot is free again.
    void endGrain (int index);

    // Copies keyState into the buffer the editor reads.
    void publishKeyState() noexcept;

    // The latest block-level frame of each source slot.
    const ModulationRuntime::SlotFrames& getGlobalSourceFrames() const noexcept { return modulationRuntime.lastFrames; }
    ModulationRuntime::SlotFrames& getGlobalSourceFrames() noexcept { return modulationRuntime.lastFrames; }
    const ModulationRuntime& getModulationRuntime() const noexcept { return modulationRuntime; }

    // Audio thread: where the effects chain records and flushes its own targets.
    ModulationValuePublisher& getValuePublisher() noexcept { return valuePublisher; }

    const EffectModulationFrame& getEffectModulationValues() const noexcept { return effectModulationValues; }
    float getWidthTarget() const noexcept { return widthRamp.target; }
    float getPanTarget() const noexcept { return panRamp.target; }

    std::int64_t getSampleClock() const noexcept { return sampleClock; }
    double getClockSeconds() const noexcept { return clockSeconds; }
    // Any thread: the clock at the end of the last rendered block; it never runs backwards.
    double getPublishedClockSeconds() const noexcept { return publishedClock.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate; }
    int getRenderOffset() const noexcept { return renderOffset; }
    // Seconds until the last sounding grain ends; readable from any thread.
    double getTailSeconds() const noexcept { return tailSeconds.load (std::memory_order_relaxed); }

    void setTestLaunchHook (TestLaunchHook hook) noexcept { testLaunchHook = hook; }
    // The vector path the grains run on: the fastest this processor has, unless a
    // test or the benchmark asks for the baseline. Not while rendering.
    void setGrainPath (GrainLanes::Path path) noexcept { grainPath = GrainLanes::isAvailable (path) ? path : GrainLanes::Path::baseline; }
    GrainLanes::Path getGrainPath() const noexcept { return grainPath; }
    // The layer choice and direction drift draw from this generator; seeding it
    // makes renders repeatable.
    void setLayerRandomSeed (juce::int64 seed) noexcept { layerRandom.setSeed (seed); }

    //==============================================================================
    // Records the audio callback and its block update write directly.
    domain::ParameterValues parameters;
    domain::ModulationSnapshot modulationSnapshot;
    bool schedulerModulated = false; // some source can move density or character
    VoiceList<GrainScheduler::numVoices> voices; // in start order
    std::array<std::array<std::uint16_t, 128>, 16> heldNoteCounts {}; // [channel - 1][note]
    keyStateRecord keyState;
    GrainScheduler scheduler;
    std::array<domain::Grain, numGrains> grains {};

private:
    friend class GrainScheduler;

    struct Ramp
    {
        float current = 0.0f;
        float target = 0.0f;
        int stepsLeft = 0;
        float increment = 0.0f;
        int length = 0;

        void snapTo (float value) noexcept;
        void retarget (float value) noexcept;
        float advance() noexcept;
    };

    struct StereoSum
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    struct ProbeContribution
    {
        float layerProbe = 0.0f;
        float zoruveziProbe = 0.0f;
        int generation = 0;
    };

    // Per-grain targets 0-63 and 67 ("material_selector").
    static constexpr int numGrainTargetSums = 68;

    // The modulation one launch evaluated, kept from the description of the grain
    // until the grain is in the pool and its grain-triggered sources may be stored.
    struct LaunchModulation
    {
        ModulationRuntime::SlotFrames frames {};     // the frame each contributing slot gave this grain
        domain::VoiceModulationState grainStates {}; // copies the grain-triggered slots ran on
        std::array<float, numGrainTargetSums> sums {};
        std::uint16_t contributing = 0;
        std::uint16_t produced = 0; // grain-triggered slots that drew or restarted for this grain
        double time = 0.0;
        bool evaluated = false;
    };

    // Bank (ZorelEngineBank.cpp)
    void readMaterialBank() noexcept;
    void silenceLayerGrains (int layer) noexcept;

    // Render (ZorelEngineRender.cpp)
    void updateDroneVoice();
    void writeOutput (juce::AudioBuffer<float>& buffer, int sample, StereoSum sum, dsp::OutputStereo* stereo, int n) noexcept;

    // Launch (ZorelEngineLaunch.cpp)
    bool describeLaunchedGrain (domain::Grain& grain, domain::Voice& voice, std::int64_t now);
    int chooseLaunchLayer();
    void recordLaunchTelemetry (const domain::Grain& grain) noexcept;

    // Per-grain modulation (ZorelEngineLaunchModulation.cpp)
    void evaluateGrainModulation (domain::Voice& voice);
    void storeGrainModulation (const domain::Grain& grain, domain::Voice& voice);
    void setUpGrainEvolution (domain::Grain& grain);
    // A shape slot's position on its curve for the grain, offset and folded as it plays.
    static float evolutionDisplayPhase (const domain::GrainEvolutionSlotState& state, const domain::ModulatorConfig& config) noexcept;

    // MIDI (ZorelEngineMidi.cpp)
    domain::ModulationProcessContext noteContext (int kind, int note, int channel, float velocity) const noexcept;
    void releaseVoice (domain::Voice& voice);
    void refreshHeldKey (int note) noexcept;

    // Grains (ZorelEngineGrains.cpp)
    void createGrain (int index, domain::Grain& grain, GrainScheduler::Voice& slot, domain::Voice& voice, std::int64_t now);
    // The most samples from now on, at most `limit` (>= 1), before which no
    // sounding grain can end.
    int grainHorizon (int limit) const noexcept;
    // Adds every sounding grain into spanLeft/spanRight over `count` samples from
    // block offset `first`, then ends the grains that ended.
    void renderGrains (int first, int count);
    // One sample of one grain, sample by sample; true when the grain ended in it.
    bool stepGrain (int index, StereoSum& sum);

    // Shared fragment length (ZorelEngineFragments.cpp)
    void runUnifiedFragmentPass();

    // Modulation runtime seams (ZorelEngineModulation.cpp)
    std::uint16_t clockWorkMask() const noexcept;
    void runControlPeriod (int n);
    void processDroneNoteOn (domain::Voice& voice);
    void resetModulationRuntime() noexcept;
    std::array<float, numUnifiedFragmentValues> evaluateUnifiedFragmentOffsets() const noexcept;
    void stageSchedulerControlValues (const domain::Voice& voice, std::array<float, 2> sums);
    void clearSchedulerControlValues();

    // Editor publications (ZorelEnginePublishing.cpp)
    void publishSchedulerDisplay();
    void publishModulatorClockDisplay();
    void publishModulatedValues();
    void publishGrainDisplay();
    void resetPublishedDisplays();
    void rebuildLayerProbeDisplays();
    void fillGrainDisplayEntry (const domain::Grain& grain, GrainDisplayEntry& entry) const noexcept;
    void publishGrainEvolutionValues (const domain::Grain& grain);

    // Material bank: staging and retired list belong to the message thread.
    domain::MaterialBankSnapshot staging;
    std::array<domain::MaterialAsset::Ptr, domain::numLayers> liveAssets;
    std::vector<domain::MaterialAsset::Ptr> retiredMaterials;
    std::array<bool, domain::numLayers> livePlayable {};
    const std::array<domain::MaterialMarkerMap, domain::numLayers>* liveMarkerMaps = nullptr;
    juce::CriticalSection bankLock;
    domain::ThreeSlotBuffer<domain::MaterialBankSnapshot> bank;

    Ramp widthRamp { 1.0f, 1.0f, 0, 0.0f, 0 };
    Ramp panRamp;
    EffectModulationFrame effectModulationValues {};
    std::array<float, numUnifiedFragmentValues> unifiedFragmentValues {};
    bool grainEnded = false;
    GrainLanes::Path grainPath = GrainLanes::fastestPath();
    static constexpr int maxSpan = 256;
    std::array<float, maxSpan> spanLeft {};
    std::array<float, maxSpan> spanRight {};
    std::array<int, numGrains> endsAt = [] { std::array<int, numGrains> a {}; a.fill (-1); return a; }();
    bool fragmentUnifiedBefore = false;
    std::array<domain::Grain*, domain::numLayers> displayGrains {};
    domain::ThreeSlotBuffer<keyStateRecord> keyStateBuffer;
    dsp::WindowTables windowTables;
    juce::Random layerRandom { 1 };
    ModulationRuntime modulationRuntime;
    LaunchModulation launchModulation;
    double nextHistoryTime = 0.0;

    // Editor publications.
    ModulationValuePublisher valuePublisher;
    ModulationRuntime::SlotFrames publishedFrames {}; // frames assembled for one value record
    std::array<std::uint64_t, 2> valueTargetsBefore {}; // targets recorded at the previous value publication
    domain::ThreeSlotBuffer<SchedulerDisplayState> schedulerDisplayBuffer;
    domain::ThreeSlotBuffer<ModulatorClockDisplay> modulatorClockBuffer;
    domain::ThreeSlotBuffer<GrainDisplayState> grainDisplayBuffer;
    std::array<LayerProbeDisplay, domain::numLayers> layerProbeDisplays {};
    std::atomic<int> requestedGrainDisplayRate { 60 };
    int grainDisplayRate = 60;
    double nextSchedulerDisplayTime = 0.0;
    double nextValueTime = 0.0;
    double nextGrainDisplayTime = 0.0;
    std::array<std::array<ProbeContribution, domain::kNumModulators>, domain::numLayers> layerProbeContributions {};
    LayerLaunchTelemetry launchTelemetry;

    std::int64_t sampleClock = 0;
    std::uint64_t grainCounter = 0;
    double clockSeconds = 0.0;
    std::atomic<double> publishedClock { 0.0 };
    int renderOffset = 0;
    double lastRenderTime = 0.0;
    std::atomic<double> tailSeconds { 0.0 };
    double tailEnd = 0.0;
    double sampleRate = 44100.0;

    TestLaunchHook testLaunchHook;

    JUCE_DECLARE_NON_COPYABLE (ZorelEngine)
};
} // namespace zorel::engine
