#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "domain/ModulationSnapshot.h"
#include "engine/ZorelEngine.h"
#include "processor/EffectsChain.h"
#include "processor/material/MaterialSlotState.h"
#include "processor/MessageThreadHold.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/Nonblocking.h"
#include "processor/OutputLimiter.h"
#include "processor/ParameterPointerCache.h"
#include "processor/ProcessorUndoManager.h"

namespace zorel
{
class UpdateChecker;
class EditorArtLifetime;
class LayerEditingController;
class WorkerLink;
struct MissingMediaSearch;

class ZorelAudioProcessor final : public juce::AudioProcessor,
                                  public juce::AudioProcessorValueTreeState::Listener,
                                  private juce::Timer,
                                  private juce::AsyncUpdater
{
public:
    using MaterialSlotState = zorel::MaterialSlotState;
    using MaterialEditState = zorel::MaterialEditState;
    using MaterialRequest = zorel::MaterialRequest;
    using PreparedChange = zorel::PreparedChange;
    using PreparationResult = zorel::PreparationResult;
    using MaterialViewSnapshot = zorel::MaterialViewSnapshot;
    using LayerClipboardState = zorel::LayerClipboardState;

    static constexpr int numSlots = numMaterialSlots;
    using SlotFlags = std::array<bool, numSlots>;

    class MaterialUndoAction;
    class PresetUndoAction;
    struct PresetHistoryState;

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
    // Validates a preset or host state and decodes its materials into the request's
    // slots; missing media become warnings, never failures. Worker thread (or the
    // message thread for a tree without materials); stops once the request is stale.
    PreparedChange preparePreset (MaterialRequest request, const juce::ValueTree& state, const juce::File& presetFile);
    // The same on the worker, reaching the processor only through the link.
    static PreparedChange preparePreset (WorkerLink& link, MaterialRequest request, const juce::ValueTree& state,
                                         const juce::File& presetFile);
    // Message thread: loads a preset file as one undo step; the completion gets the
    // commit's result and its error or warning text.
    void loadPresetFileAsync (const juce::File& file, std::function<void (PreparationResult, const juce::String&)> completion);
    // Announces that a preset or a restored state is about to replace the
    // instance's state, synchronously on the message thread (a restore on another
    // thread announces it afterwards, through the message loop), so that an
    // editor can end its open drags before they write over the new state.
    juce::ChangeBroadcaster& stateReplacementNotice() noexcept { return stateReplacement; }

    // The current sound as the canonical preset state tree; any thread. Never
    // invalid for the live state.
    juce::ValueTree createPresetState();
    // Validates, migrates and rebuilds a stored tree in canonical form; on the
    // first fault an invalid tree and one sentence in error. Any thread.
    juce::ValueTree canonicalPresetState (const juce::ValueTree& stored, juce::String& error) const;
    // The canonical tree's XML text, of the current sound or of a stored tree; the
    // empty text for a tree the validator refuses.
    juce::String createPresetFingerprint();
    juce::String createPresetFingerprint (const juce::ValueTree& stored) const;

    // The preset the sound came from; the empty file for the built-in init preset.
    struct CurrentPreset
    {
        juce::File file;
        juce::String cleanFingerprint;
        juce::String name;
    };
    void recordCurrentPreset (const juce::File& file, const juce::String& cleanFingerprint, const juce::String& name);
    CurrentPreset getCurrentPreset() const;
    juce::String getCurrentPresetName() const;
    // Whether the current sound differs from the preset as it was loaded or saved.
    bool isCurrentPresetModified();

    // Replaces the block with the host's saved state: the sound, the instance
    // colour and the current preset, read in one moment.
    void writeCurrentHostState (juce::MemoryBlock& destination);
    // 0-7, or -1 for none.
    int getInstanceColourId() const;
    void setInstanceColourId (int colour);
    // Puts in a new instance colour (an index outside 0-7 means none) and returns
    // the one it replaced, in one step under the lock the host's state save takes.
    int exchangeInstanceColourId (int colour);

    //==============================================================================
    // Material slots. Every operation holds materialLock for its whole run.
    MaterialSlotState captureMaterialSlotState (int index) const;
    juce::File getMaterialLibraryFile (int index) const;
    MaterialViewSnapshot materialView (int index) const;
    std::array<MaterialViewSnapshot, numSlots> materialViews() const;
    // Re-points every slot and clipboard holding a material from oldFile at newFile.
    void adoptMaterialSource (const juce::File& oldFile, const juce::File& newFile);
    // The live state of what the shape marks, its parameters and routes only where
    // the shape carries them: the exact inverse partner of the shape.
    MaterialEditState captureMaterialEditState (const MaterialEditState& shape) const;
    LayerMaterialParameters captureMaterialParameters (int layer) const;
    void restoreMaterialEditState (const MaterialEditState& state, bool cancelPendingEdits);
    // Everything a preset load replaces; the caller holds materialLock.
    PresetHistoryState capturePresetHistoryState();
    void restorePresetHistoryState (const PresetHistoryState& state, bool cancelPendingEdits);

    // Hands the six slots to the engine's bank when anything changed; the caller
    // holds materialLock. Never on the audio thread.
    void publishMaterialBank();
    // Message thread: frees the retired materials nothing else holds any more.
    void cleanupRetiredMaterials();

    // Gives each flagged slot a new generation and snapshots it into a request.
    MaterialRequest reserveMaterialRequest (const SlotFlags& slots);
    // No newer reservation or cancellation touched the request's slots, and the
    // processor is not shutting down.
    bool isMaterialRequestCurrent (const MaterialRequest& request) const;
    // Makes every reserved request stale.
    void cancelPendingMaterialEdits();
    // Makes one request stale, so its work stops at its next check, and ends the
    // pending state of the slots no newer request has reserved.
    void abandonMaterialRequest (const MaterialRequest& request);
    // A preparation job hands its result over here; nothing is queued once the
    // processor has begun to shut down.
    bool queuePreparedChange (PreparedChange change);

    // Prepares on the worker; the completion runs on the message thread after the
    // commit, exactly once, unless the processor is destroyed first.
    void enqueuePreparation (MaterialRequest request, std::function<PreparedChange()> prepare,
                             std::function<void (PreparationResult, const juce::String&)> completion);
    // Prepares on the worker while the caller waits, at most the wait limit, then
    // commits on the calling thread; true when applied. A preparation that takes
    // longer is abandoned and the sound stays. Never on the worker itself.
    static constexpr int defaultPreparationWaitLimitMs = 120000;
    int preparationWaitLimitMs = defaultPreparationWaitLimitMs;
    bool runPreparation (MaterialRequest request, std::function<PreparedChange()> prepare, juce::String& message);
    // The decoded audio the six layers may hold together; set before any
    // preparation starts.
    juce::int64 materialTotalBytes = maxMaterialTotalBytes;
    // The budget of a load reserving the flagged slots: every other slot that
    // holds a material is kept.
    MaterialBudget budgetKeeping (const SlotFlags& reserved) const;
    // Worker: decodes up to six files into consecutive slots from start, counted
    // with the layers the request's budget keeps; the static form reaches the
    // processor only through the link.
    PreparedChange prepareFiles (MaterialRequest request, const juce::Array<juce::File>& files, int start);
    static PreparedChange prepareFiles (WorkerLink& link, MaterialRequest request, const juce::Array<juce::File>& files,
                                        int start);
    void loadMaterialFilesAsync (int start, const juce::Array<juce::File>& files,
                                 std::function<void (PreparationResult, const juce::String&)> completion);
    // Installs a prepared change unless it went stale; may write its error.
    PreparationResult commitPreparedChange (PreparedChange& change);
    std::uint64_t getMaterialRevision() const noexcept { return materialRevision.load(); }

    // The history is only ever cleared on the message thread: elsewhere the clear
    // waits as a pending flag, and no material or preset step moves meanwhile.
    void clearUndoHistory();
    void maintainUndoHistory();
    ProcessorUndoManager& getUndoManager();

    // Runs the search on the worker; the caller fills wantedNames first and polls finished.
    void searchMissingMediaAsync (const juce::File& folder, std::shared_ptr<MissingMediaSearch> search);
    // The stop check of a search that begins now: true on shutdown, when other
    // work waits for the worker, or once any slot has been reserved since.
    std::function<bool()> missingMediaSearchStopCheck();
    // Message thread: prepares the chosen files into the slots that miss their
    // media as one undo step; with copyIntoLibrary the files are imported into the
    // library and the current preset file is repaired to name them. onDone runs
    // once, on the message thread.
    void relocateMissingMaterialsAsync (std::vector<std::pair<int, juce::File>> relocations, bool copyIntoLibrary,
                                        std::function<void (PreparationResult, const juce::String&)> onDone);
    // The note a relocation left for the editor, taken and cleared.
    juce::String takePendingRecoveryNote();
    // The missing-media note the last preset or state load left, taken and cleared.
    juce::String takePendingLoadWarnings();
    // Message thread: commits the finished preparations at once when their commit
    // is queued, without waiting for the queued message; false when none was.
    bool commitFinishedPreparationsNow();
    // Runs an edit of the slots, the preset record or the notes while holding the
    // material lock, so the worker and the host's state save see it whole.
    void runUnderMaterialLock (const std::function<void()>& edit);
    // Message thread: makes the marker state the layer's as one undoable step
    // ("Edit Material Markers" when beginTransaction, else joining the step in
    // progress). Refused (false, nothing changed) for a layer outside 0-5, off the
    // message thread, against material the slot no longer holds, while the slot
    // has an edit pending, for a state that does not read back, or when it turns
    // markers on with none inside the layer's trim range. An unchanged state
    // stands (true) without a step.
    bool commitMarkerEdit (int layer, const domain::MaterialMarkerState& state,
                           const std::shared_ptr<const PreparedMaterial>& material, bool beginTransaction);
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    juce::ThreadPool& getWorkerPool() noexcept { return *workerPool; }
    // What the worker's jobs hold instead of the processor.
    const std::shared_ptr<WorkerLink>& getWorkerLink() const noexcept { return workerLink; }
    // How long the destructor waits for a job that does not give way to the
    // shutdown, such as one held up in a read that does not return; past it the
    // job is left to end on its own, cut off from the processor.
    static constexpr int shutdownWaitLimitMs = 2000;
    const ParameterPointerCache& getParameterPointers() const noexcept { return parameterPointers; }
    bool isEngineBypassed() const noexcept { return engineBypassed; }
    bool isShuttingDown() const noexcept { return shuttingDown.load(); }

    // The tail the current settings imply at a tempo, in seconds.
    double configuredTailSeconds (double tempo) const noexcept;

    engine::ZorelEngine& getEngine() noexcept { return engine; }
    const EffectsChain& getEffectsChain() const noexcept { return effects; }
    ModulationModel& getModulationModel() noexcept { return modulation; }

    // Editor side: on while an editor exists; the audio thread raises the meters only then.
    void setMetersEnabled (bool enabled) noexcept;
    bool areMetersEnabled() const noexcept { return metersEnabled.load(); }
    std::array<std::atomic<float>, 6>& getOutputMeters() noexcept { return outputMeters; }

    std::atomic<std::uint64_t> parameterChangeCounter { 0 };

private:
    friend class LayerEditingController;

    void timerCallback() override;
    void restoreLayerModulation (int layer, const juce::ValueTree& stored);
    // Under materialLock: the first layer a load would take past the total as
    // the sound now is, or -1.
    int layerPastTotal (const MaterialRequest& request) const;
    void commitMaterialEdit (PreparedChange& change);
    // Message thread, under materialLock: one named undo step from before to after.
    bool performMaterialUndoStep (const juce::String& name, bool beginNewTransaction, MaterialEditState before,
                                  MaterialEditState after);
    PreparationResult commitUndoablePresetLoad (PreparedChange& change);
    void replaceStateDirectly (PreparedChange& change);
    void handleAsyncUpdate() override;
    void cacheParameterPointers();
    void seedEqFrequencyCache();
    void loadStartupPreset();
    void renderSubBlock (EffectsChain::Block& block, int start, int length) noexcept;
    void handleMidiEvent (const juce::MidiMessage& message) noexcept;
    void applyOutputStage (juce::AudioBuffer<float>& buffer, int numSamples, bool metering) noexcept;
    void updateTail (int numSamples, double tempo) noexcept;
    double readHostTempo() noexcept;

    // Parameter linking: the record below follows every change at once, on any
    // thread, and is what the audio path reads; the parameters themselves are only
    // brought in line on the message thread.
    bool isMessageThread() const noexcept;
    void synchroniseLinkedDelayTimes();
    void synchroniseEqFrequencies();
    void reseedLinkingState();
    std::array<float, 3> orderedEqFrequencies() const noexcept;
    static juce::Thread::ThreadID findMessageThread() noexcept;

    std::array<std::atomic<float>, 3> eqFrequencyCache { 80.0f, 1000.0f, 8000.0f };
    bool eqSyncInProgress = false;
    std::atomic<int> linkedDelayIndex { 3 };
    std::atomic<float> linkedDelayMs { 500.0f };
    std::atomic<bool> linkingSuspended { false };
    bool delaySyncInProgress = false;
    // Learned where the timer runs: some hosts move the framework's message thread
    // after the processor is built.
    std::atomic<juce::Thread::ThreadID> messageThreadId { findMessageThread() };

    // Before everything that a message-thread callback can reach, so that it is
    // taken before they are built and let go only after they are destroyed.
    MessageThreadHold messageThreadHold;
    ProcessorUndoManager undoManager;
    juce::ChangeBroadcaster stateReplacement;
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
    // The editor's decoded images outlive its windows while the instance lives.
    std::shared_ptr<EditorArtLifetime> editorArt;

    juce::File currentPresetFile;
    juce::String cleanFingerprint, currentPresetName, pendingLoadWarnings, pendingRecoveryNote;

    juce::CriticalSection materialLock;
    std::array<MaterialSlotState, numSlots> materialSlots;
    std::array<int, numSlots> slotRevisions {};
    std::optional<MaterialSlotState> materialClipboard;
    std::optional<LayerClipboardState> layerClipboard;
    std::array<std::uint64_t, numSlots> slotGenerations {};
    SlotFlags pendingMaterialEdits {};
    std::vector<PreparedChange> readyChanges;
    bool pendingUndoClear = false;
    int instanceColourId = -1;
    std::atomic<std::uint64_t> materialRevision { 0 };
    std::atomic<bool> shuttingDown { false };

    std::shared_ptr<WorkerLink> workerLink;
    std::unique_ptr<juce::ThreadPool> workerPool = std::make_unique<juce::ThreadPool> (1, 0, juce::Thread::Priority::low);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorelAudioProcessor)
};
} // namespace zorel
