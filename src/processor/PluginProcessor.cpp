/*
 * Builds and tears down the plugin instance and runs its periodic housekeeping. Construction wires
 * up the parameters, pointer cache, listeners and undo history, records the default sound as the
 * current preset, then tries a factory preset over it. From then on a timer keeps linked
 * parameters in line and frees retired materials. Destruction stops the timer and the worker's
 * access to the processor before the state they use goes away.
 */
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "editor/UpdateChecker.h"
#include "params/ParameterCatalog.h"
#include "processor/DebugLog.h"
#include "processor/EditorArtLifetime.h"
#include "processor/presets/PresetFile.h"
#include "processor/presets/PresetManager.h"
#include "processor/presets/ZorelSettings.h"
#include "processor/StalledWorkers.h"
#include "processor/WorkerLink.h"

namespace zorel
{
namespace
{
bool shouldCheckForUpdates()
{
    return ZorelSettings::load (ZorelSettings::settingsFile()).checkForUpdatesOnStartup;
}

constexpr int undoUnitLimit = 134217728;
constexpr int linkingTimerMs = 500;
} // namespace

ZorelAudioProcessor::ZorelAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "PARAMETERS", params::createParameterLayoutFromCatalog()),
      workerLink (std::make_shared<WorkerLink> (*this))
{
    stalledworkers::freeFinished();
    DebugLog::attach();
    updateChecker = UpdateChecker::shared (shouldCheckForUpdates);
    editorArt = EditorArtLifetime::hold();
    cacheParameterPointers();
    seedEqFrequencyCache();

    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameters.addParameterListener (ranged->getParameterID(), this);

    // The limit is 128 * 1024 * 1024 undo units; the 1 keeps at least one transaction even when it
    // alone exceeds that.
    undoManager.setMaxNumberOfStoredUnits (undoUnitLimit, 1);
    undoManager.setModulationModel (&modulation);
    startTimer (linkingTimerMs);
    // Read once per instance; only the exact text 1 turns the bypass on, so an unset variable or
    // the word true leaves it off.
    engineBypassed = juce::SystemStats::getEnvironmentVariable ("ZOREL_BYPASS_ENGINE", "0") == "1";
    juce::Logger::writeToLog ("Processor constructed");

    for (auto& slot : materialSlots)
        slot.displayName = "Drop sample";

    // Recorded before the factory preset is tried, so that without a factory file the default
    // sound is still on record, with an empty file and name.
    recordCurrentPreset ({}, createPresetFingerprint(), {});
    loadStartupPreset();
    messageThreadHold.release();
}

ZorelAudioProcessor::~ZorelAudioProcessor()
{
    messageThreadHold.acquire();
    stopTimer();
    shuttingDown.exchange (true);
    // Jobs stop at their next check once shutting down; one that does not
    // within the limit is held up outside, and must not hold up the host.
    const bool workerEnded = workerPool->removeAllJobs (true, shutdownWaitLimitMs);
    // Cut after the wait, so jobs that end in time keep their link, while an overdue one can no
    // longer reach the processor.
    workerLink->cut();
    // Destroying the pool as a member would wait for the stuck job again, so ownership moves out
    // and workerPool is left null.
    if (! workerEnded)
        stalledworkers::retire (std::move (workerPool));
    cancelPendingUpdate();
    // The history is emptied while the parameters and modulation still exist; members are
    // destroyed only after this body.
    undoManager.clearUndoHistory();
    undoManager.setModulationModel (nullptr);

    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameters.removeParameterListener (ranged->getParameterID(), this);

    juce::Logger::writeToLog ("Processor destroyed");
    DebugLog::detach();
}

void ZorelAudioProcessor::cacheParameterPointers()
{
    parameterPointers.resolve (parameters);
}

void ZorelAudioProcessor::loadStartupPreset()
{
    const auto file = PresetManager::firstFactoryPresetFile();
    if (file == juce::File() || ! file.existsAsFile())
        return;

    juce::String error;
    const auto tree = readPresetFile (file, error);
    // An invalid tree skips the apply, so error still holds the reader's message for the log.
    const bool loaded = tree.isValid() && applyPresetState (tree, file, error, false);

    juce::Logger::writeToLog (loaded ? "Loaded startup preset: " + file.getFileName()
                                     : "Could not load startup preset: " + error);
}

bool ZorelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // An empty output list counts as disabled and fails the stereo test, as mono does; inputs and
    // further outputs are not examined.
    const auto mainOutput = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                          : layouts.getMainOutputChannelSet();
    return mainOutput == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* ZorelAudioProcessor::createEditor()
{
    return new ZorelAudioProcessorEditor (*this);
}

void ZorelAudioProcessor::timerCallback()
{
    // Refreshed before the linking calls, which change parameters only on the message thread.
    messageThreadId.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    synchroniseLinkedDelayTimes();
    synchroniseEqFrequencies();
    cleanupRetiredMaterials();
}
} // namespace zorel

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE calls this to make an instance and takes ownership of it.
    return new zorel::ZorelAudioProcessor();
}
