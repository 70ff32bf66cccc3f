/*
 * Two entry points reserve a request for all slots and pass a job to the worker:
 * loadPresetFileAsync reads a file there and reports through a completion, while applyPresetState
 * hands over a tree and returns the outcome. Both jobs end in preparePreset, which fills a
 * PreparedChange for the later commit. An error there refuses the whole sound, while warnings name
 * single materials that could not be decoded. The job reaches the processor through visits of its
 * WorkerLink and asks between steps whether the request is still current.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <vector>

#include "processor/presets/ContentLibrary.h"
#include "processor/presets/HostState.h"
#include "processor/presets/OutsideXml.h"
#include "processor/material/PreparedMaterial.h"
#include "processor/material/PreparedMaterialFileTypes.h"
#include "processor/material/SharedMaterialDecoder.h"
#include "processor/presets/PresetState.h"
#include "processor/WorkerLink.h"

// A whole sound becomes a prepared change: validated, its materials found and
// decoded on the worker, then committed in one go like every slot edit.
namespace zorel
{
namespace
{
// The library file when it is an audio file there, else the stored absolute path,
// existing or not; a relative path names nothing.
juce::File materialSource (const juce::ValueTree& entry)
{
    const auto fromKey = ContentLibrary::resolveKey (entry.getProperty ("libraryKey").toString());
    if (fromKey.existsAsFile() && hasMaterialFileExtension (fromKey))
        return fromKey;
    const auto path = entry.getProperty ("path").toString();
    return isStoredAbsolutePath (path) ? juce::File (path) : juce::File();
}

// Slots count from 0 but are shown from 1, so slot 0 reads "Material 1". The reference follows on
// a line of its own, by library key if there is one, else by path, and a line break separates one
// warning from the next.
void appendWarning (juce::String& warnings, int index, const MaterialSlotState& slot, const juce::String& reason)
{
    if (warnings.isNotEmpty())
        warnings << "\n";
    warnings << "Material " << juce::String (index + 1) << " (" << slot.displayName << "): " << reason << "\n"
             << (slot.libraryKey.isNotEmpty() ? slot.libraryKey : slot.path);
}
} // namespace

// Forwards with this processor's own link. The jobs below call the other overload with a link they
// hold themselves, and so capture no pointer to the processor.
ZorelAudioProcessor::PreparedChange ZorelAudioProcessor::preparePreset (MaterialRequest request,
                                                                       const juce::ValueTree& state,
                                                                       const juce::File& presetFile)
{
    return preparePreset (*workerLink, std::move (request), state, presetFile);
}

ZorelAudioProcessor::PreparedChange ZorelAudioProcessor::preparePreset (WorkerLink& link, MaterialRequest request,
                                                                       const juce::ValueTree& state,
                                                                       const juce::File& presetFile)
{
    PreparedChange change;
    // The request goes in first, so every early return below hands it back along with the change.
    change.request = std::move (request);
    auto& prepared = change.request;

    link.visit ([&] (ZorelAudioProcessor& processor)
                { prepared.presetTree = processor.canonicalPresetState (state, change.error); });
    if (! prepared.presetTree.isValid())
        return change;
    prepared.presetFile = presetFile;

    // Reads the preset files the state names, so outside a visit.
    const auto restore = readHostStateRestore (state, presetFile,
                                               [&link] (const juce::ValueTree& stored)
                                               {
                                                   juce::String fingerprint;
                                                   link.visit ([&] (ZorelAudioProcessor& processor)
                                                               { fingerprint = processor.createPresetFingerprint (stored); });
                                                   return fingerprint;
                                               });
    prepared.instanceColourId = restore.instanceColourId;
    prepared.presentation = restore.presentation;

    // All slots are emptied first, so one the preset does not load ends up empty instead of
    // keeping what the request was reserved with.
    for (auto& slot : prepared.edit.slots)
    {
        slot = {};
        slot.displayName = emptySlotName;
    }

    const auto stale = [&link, &prepared]
    {
        // Starts as false, so if the visit does not run its callback the request counts as stale.
        bool isCurrent = false;
        link.visit ([&] (ZorelAudioProcessor& processor) { isCurrent = processor.isMaterialRequestCurrent (prepared); });
        return ! isCurrent;
    };
    // The slots first, so the files of all layers are known before any is decoded.
    std::vector<int> loadedSlots;
    std::vector<juce::File> layerFiles ((size_t) numSlots);
    for (const auto& entry : prepared.presetTree.getChildWithName ("materials"))
    {
        const int index = entry.getProperty ("index", -1);
        // A missing index reads as -1 and is skipped like any other outside the slots. A slot not
        // marked as loaded stays empty.
        if (index < 0 || index >= numSlots || ! static_cast<bool> (entry.getProperty ("loaded", false)))
            continue;

        // Key and path are kept as stored even when the source cannot be found, so a later capture
        // can write the same reference again.
        auto& slot = prepared.edit.slots[(size_t) index];
        const auto source = materialSource (entry);
        slot.loaded = true;
        slot.libraryKey = entry.getProperty ("libraryKey").toString();
        slot.path = entry.getProperty ("path").toString();
        slot.source = std::make_shared<juce::File> (source);
        slot.displayName = entry.hasProperty ("displayName") ? entry.getProperty ("displayName").toString()
                                                              : source.getFileName();
        const int playbackState = entry.getProperty ("playbackState", 0);
        // A state outside 0 to 3 falls back to 0, so a stored 5 becomes 0.
        slot.playbackState = playbackState >= 0 && playbackState <= 3 ? playbackState : 0;
        readMarkers (entry.getChildWithName ("markers"), slot.markers);
        // If two entries share an index, the later one overwrites the slot, but the index is
        // listed once and its file is decoded once.
        if (std::find (loadedSlots.begin(), loadedSlots.end(), index) == loadedSlots.end())
            loadedSlots.push_back (index);
        layerFiles[(size_t) index] = source;
    }

    // A superseded request stops before any file is decoded.
    if (stale())
        return change;
    // A whole sound keeps no layer: its files are all it holds.
    MaterialBudget budget;
    link.visit ([&] (ZorelAudioProcessor& processor) { budget.totalBytes = processor.materialTotalBytes; });
    // The total is judged for all files together, and a refusal fails the whole load before
    // decoding. A single file that cannot be decoded costs only a warning.
    if (const auto refusal = SharedMaterialDecoder::refusalOfTotal (layerFiles, budget); refusal.isNotEmpty())
    {
        change.error = refusal;
        return change;
    }

    SharedMaterialDecoder decoder;
    for (const int index : loadedSlots)
    {
        if (stale())
            break;

        auto& slot = prepared.edit.slots[(size_t) index];
        juce::String reason;
        // The check goes to the decoder too, so it can ask during a decode whether the result is
        // still wanted.
        slot.material = decoder.decode (*slot.source, reason, stale);

        if (slot.material == nullptr)
        {
            // A decode may also come back empty because the request was superseded meanwhile; that
            // says nothing about the file, so no warning is added.
            if (stale())
                break;
            appendWarning (change.warnings, index, slot, reason.isNotEmpty() ? reason : juce::String ("Invalid sample data."));
        }
    }
    return change;
}

// The file is read inside the job, so the caller does not wait for the disk.
void ZorelAudioProcessor::loadPresetFileAsync (const juce::File& file,
                                               std::function<void (PreparationResult, const juce::String&)> completion)
{
    SlotFlags all {};
    all.fill (true);
    auto request = reserveMaterialRequest (all);
    // Marks the load for the undo history, while applyPresetState marks its own as not recorded.
    request.recordInHistory = true;

    // The request itself is moved into the queue and the job needs one as well, so it is copied
    // before the move.
    auto copy = request;
    enqueuePreparation (std::move (request),
                        [link = workerLink, copy = std::move (copy), file]
                        {
                            // The loader's own check; the validator does the rest.
                            juce::String refusal;
                            const auto xml = OutsideXml::readFile (file, OutsideXmlKind::preset, refusal);
                            if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PARAMETERS")
                                || xml->getStringAttribute ("kind") != presetKind)
                            {
                                PreparedChange refused;
                                // The refused change still carries its request, which tells the
                                // receiver which load it answers.
                                refused.request = copy;
                                refused.error = "Preset file is invalid.";
                                return refused;
                            }
                            return preparePreset (*link, copy, juce::ValueTree::fromXml (*xml), file);
                        },
                        std::move (completion));
}

// Reports the outcome by its return value and the error argument, without a completion.
bool ZorelAudioProcessor::applyPresetState (const juce::ValueTree& state, const juce::File& sourceFile,
                                            juce::String& error, bool)
{
    SlotFlags all {};
    all.fill (true);
    auto request = reserveMaterialRequest (all);
    request.recordInHistory = false;

    // The worker gets a tree of its own; value trees are not shared across threads.
    auto copy = request;
    // The tree is copied while the job is being built, on the calling thread, so the worker never
    // reads the caller's own tree.
    return runPreparation (std::move (request),
                           [link = workerLink, copy = std::move (copy), tree = state.createCopy(), sourceFile]
                           { return preparePreset (*link, copy, tree, sourceFile); },
                           error);
}
} // namespace zorel
