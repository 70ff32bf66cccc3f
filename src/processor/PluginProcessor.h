#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "domain/ModulationSnapshot.h"
#include "engine/ZorelEngine.h"
#include "processor/EffectsChain.h"
#include "processor/MaterialSlotState.h"
#include "processor/ModulationModel.h"
#include "processor/Nonblocking.h"
#include "processor/OutputLimiter.h"
#include "processor/ParameterPointerCache.h"

namespace zorel
{
class UpdateChecker;

class ZorelAudioProcessor final : public juce::AudioProcessor,
                                  public juce::AudioProcessorValueTreeState::Listener,
                                  private juce::Timer,
                                  private juce::AsyncUpdater
{
public:
    using MaterialSlotState = zorel::MaterialSlotState;
    using PreparedChange = zorel::PreparedChange;

    static constexpr int numSlots = 6;

    ZorelAudioProcessor();
    ~ZorelAudioProcessor() override;

    const juce::String getName() const override { return JucePlugin_Name; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) ZOREL_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    void reset() override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // One program; the VST3 format's validator rejects a program without a name.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return JucePlugin_Name; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Applies a preset or host state synchronously: the preparation runs on the
    // worker while the caller waits, then the result is committed at once.
    bool applyPresetState (const juce::ValueTree& state, const juce::File& sourceFile, juce::String& error, bool unused);

    void recordCurrentPreset (const juce::File& file, const juce::String& cleanFingerprint, const juce::String& name);
    juce::String createPresetFingerprint();
    juce::String getCurrentPresetName() const;

    // A preparation job hands its result over here; nothing is queued once the
    // processor has begun to shut down.
    bool queuePreparedChange (PreparedChange change);

    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    juce::ThreadPool& getWorkerPool() noexcept { return workerPool; }
    const ParameterPointerCache& getParameterPointers() const noexcept { return parameterPointers; }
    bool isEngineBypassed() const noexcept { return engineBypassed; }
    MaterialSlotState getSlot (int index) const;
    bool isShuttingDown() const noexcept { return shuttingDown.load(); }

    // The tail the current settings imply at a tempo, in seconds.
    double configuredTailSeconds (double tempo) const noexcept;

    engine::ZorelEngine& getEngine() noexcept { return engine; }
    ModulationModel& getModulationModel() noexcept { return modulation; }

    // Editor side: on while an editor exists; the audio thread raises the meters only then.
    void setMetersEnabled (bool enabled) noexcept;
    std::array<std::atomic<float>, 6>& getOutputMeters() noexcept { return outputMeters; }

    std::atomic<std::uint64_t> parameterChangeCounter { 0 };

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void cacheParameterPointers();
    void seedEqFrequencyCache();
    void loadStartupPreset();
    void renderSubBlock (EffectsChain::Block& block, int start, int length) noexcept;
    void handleMidiEvent (const juce::MidiMessage& message) noexcept;
    void applyOutputStage (juce::AudioBuffer<float>& buffer, int numSamples, bool metering) noexcept;
    void updateTail (int numSamples, double tempo) noexcept;
    double readHostTempo() noexcept;

    // Parameter-linking state, read by the audio path in place of the raw values.
    std::array<float, 3> eqFrequencyCache { 80.0f, 1000.0f, 8000.0f };
    bool eqSyncInProgress = false;
    int linkedDelayIndex = 3;
    float linkedDelayMs = 500.0f;
    bool linkingSuspended = false;
    bool delaySyncInProgress = false;

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;

    ModulationModel modulation { parameters, &undoManager };

    engine::ZorelEngine engine;
    EffectsChain effects;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoother { 1.0f };
    OutputLimiter outputLimiter;
    bool outputLimiterWasActive = false;
    std::atomic<bool> metersEnabled { false };
    std::array<std::atomic<float>, 6> outputMeters {};
    std::atomic<double> remainingTailSeconds { 0.0 };
    std::atomic<double> lastTempo { 20.0 };
    std::atomic<double> tailSampleRate { 44100.0 };

    ParameterPointerCache parameterPointers;
    bool engineBypassed = false;
    std::shared_ptr<UpdateChecker> updateChecker;

    juce::File currentPresetFile;
    juce::String currentPresetFingerprint, currentPresetName, pendingLoadWarning, pendingRecoveryMessage;

    juce::CriticalSection materialLock;
    std::array<MaterialSlotState, numSlots> slots;
    std::array<std::uint32_t, numSlots> slotRevisions {};
    std::optional<MaterialSlotState> materialClipboard;
    std::array<std::uint64_t, numSlots> slotGenerations {};
    std::array<bool, numSlots> slotEditPending {};
    std::vector<PreparedChange> readyQueue;
    bool pendingUndoClear = false;
    std::atomic<std::uint64_t> materialRevision { 0 };
    std::atomic<bool> shuttingDown { false };

    juce::ThreadPool workerPool { 1, 0, juce::Thread::Priority::low };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorelAudioProcessor)
};
} // namespace zorel
