/*
 * Turns the live sound into a canonical preset state tree and a text fingerprint of it, and keeps
 * the record of which preset the sound belongs to. createPresetState gathers parameters, material
 * slots and modulation, brings them inside the validator's limits and passes the result through
 * canonicalPresetState. The fingerprint is the text of that tree, so comparing it with the one
 * kept by recordCurrentPreset tells whether the sound has changed. Capture and preset record share
 * materialLock; modulation.mutex is taken inside it.
 */
#include "processor/presets/PresetCapture.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "params/ParameterIds.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetState.h"

namespace zorel
{
namespace
{
// Keeps a finite position in the half-open range [0, 1): 1.0 and anything above become the largest
// double below 1, negatives become 0. Callers filter out NaN and infinities first.
double writablePosition (double position)
{
    return juce::jlimit (0.0, std::nextafter (1.0, 0.0), position);
}

// Clamping works by comparisons, which a NaN slips through, so a value that is not finite is
// swapped for the fallback before it is clamped.
float finiteOr (float value, float fallback)
{
    return std::isfinite (value) ? value : fallback;
}

// A live parameter that holds no number (a host may hand one over) is stored at
// its default, so the rest of the sound can still be saved.
void replaceNonFiniteValues (juce::ValueTree& root, const juce::Array<juce::AudioProcessorParameter*>& all)
{
    // The default is held as a 0 to 1 value, so it is converted to the real range that the tree
    // stores. Parameters that are not ranged, or have no child with their id, are passed over.
    for (auto* p : all)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (auto child = root.getChildWithProperty ("id", ranged->getParameterID()); child.isValid())
                if (! std::isfinite (static_cast<double> (child.getProperty ("value"))))
                    child.setProperty ("value", static_cast<double> (ranged->convertFrom0to1 (ranged->getDefaultValue())),
                                       nullptr);
}

// Band i takes ordered[i]; a band without a node is skipped, not created.
void writeEqBands (juce::ValueTree& root, const std::array<float, 3>& ordered)
{
    for (int i = 0; i < 3; ++i)
        if (auto child = root.getChildWithProperty ("id", params::fxEqFrequency (i)); child.isValid())
            child.setProperty ("value", static_cast<double> (ordered[(size_t) i]), nullptr);
}

// Changes only a node that is already there, so an id missing from the snapshot is not added.
void writeValue (juce::ValueTree& root, const juce::String& id, double value)
{
    if (auto child = root.getChildWithProperty ("id", id); child.isValid())
        child.setProperty ("value", value, nullptr);
}

// The loop variable is a handle on the shared node, so removing from it changes the tree itself. A
// material without markers gives an invalid child, and removing that does nothing.
void removeMarkers (juce::ValueTree& root)
{
    for (auto material : root.getChildWithName ("materials"))
        material.removeChild (material.getChildWithName ("markers"), nullptr);
}
} // namespace

// The order is filter and clamp, sort, remove duplicates, cut. Clamping can make two positions
// equal, so duplicates go after it, and the cut comes last so that duplicates do not use up the
// limit. For example 1.5, 0.25, NaN and 0.25 become 0.25 and the largest double below 1.
domain::MaterialMarkerState writableMarkers (const domain::MaterialMarkerState& live)
{
    domain::MaterialMarkerState state;
    // A threshold that is not finite becomes 1 and such a length becomes 25; finite ones are
    // clamped, so a length of 2000 becomes 1000.
    state.threshold = juce::jlimit (0.0f, 1.0f, finiteOr (live.threshold, 1.0f));
    state.minimumLengthMs = juce::jlimit (25.0f, 1000.0f, finiteOr (live.minimumLengthMs, 25.0f));
    state.enabled = live.enabled;
    state.fragmentLocked = live.fragmentLocked;

    for (const auto& marker : live.markers)
        if (std::isfinite (marker.position))
            state.markers.push_back ({ writablePosition (marker.position), marker.automatic });
    // The sort is stable because unique keeps the first of equal neighbours: of two markers at one
    // position, the earlier in the live list survives with its automatic flag.
    std::stable_sort (state.markers.begin(), state.markers.end(),
                      [] (const auto& a, const auto& b) { return a.position < b.position; });
    state.markers.erase (std::unique (state.markers.begin(), state.markers.end(),
                                      [] (const auto& a, const auto& b) { return a.position == b.position; }),
                         state.markers.end());

    for (const auto position : live.suppressed)
        if (std::isfinite (position))
            state.suppressed.push_back (writablePosition (position));
    std::sort (state.suppressed.begin(), state.suppressed.end());
    state.suppressed.erase (std::unique (state.suppressed.begin(), state.suppressed.end()), state.suppressed.end());

    constexpr auto limit = (size_t) domain::MaterialMarkerState::maxMarkers;
    // The list is sorted by now, so the cut drops the highest positions.
    if (state.markers.size() > limit)
        state.markers.resize (limit);
    if (state.suppressed.size() > limit)
        state.suppressed.resize (limit);
    return state;
}

// A slot with decoded media has its reference worked out afresh from the source file, and a path
// is written only when no library key was found. A slot without media passes on its stored key and
// path, so a missing sample is still named after saving.
juce::ValueTree capturedMaterialEntry (int index, const MaterialSlotState& slot)
{
    const bool has = slot.material != nullptr;
    const auto source = slot.source != nullptr ? *slot.source : juce::File();
    const auto key = has ? ContentLibrary::keyForFile (source) : slot.libraryKey;
    const auto path = has ? (key.isEmpty() ? source.getFullPathName() : juce::String()) : slot.path;

    juce::ValueTree entry ("material");
    // A slot marked as loaded stays so even when its media is absent, which makes a later load
    // look for the file again.
    entry.setProperty ("index", index, nullptr)
        .setProperty ("path", path, nullptr)
        .setProperty ("displayName", slot.displayName, nullptr)
        .setProperty ("libraryKey", key, nullptr)
        .setProperty ("loaded", has || slot.loaded, nullptr)
        .setProperty ("playbackState", slot.playbackState, nullptr);
    if (! isDefaultMarkerState (slot.markers))
        entry.appendChild (writeMarkers (writableMarkers (slot.markers)), nullptr);
    return entry;
}

// The order of steps matters: unusable numbers are replaced in the snapshot first, the ordered EQ
// and linked delay values then overwrite it, materials and modulation are appended, and the whole
// is validated last.
juce::ValueTree ZorelAudioProcessor::createPresetState()
{
    const juce::ScopedLock lock (materialLock);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Undo upkeep and the flush are left to the message thread. copyState is called for its
        // side effect of writing waiting parameter values into the tree; the copy it returns is
        // not needed.
        maintainUndoHistory();
        parameters.copyState();
    }

    auto tree = parameterSnapshot (parameters, getParameters());
    replaceNonFiniteValues (tree, getParameters());
    writeEqBands (tree, orderedEqFrequencies());
    // Linked, both sides play the linking record; a partner side not yet written
    // back would otherwise be saved stale.
    if (ParameterPointerCache::read (parameterPointers.delayLink, 0.0f) > 0.5f)
    {
        const auto index = (double) linkedDelayIndex.load (std::memory_order_relaxed);
        const auto ms = (double) linkedDelayMs.load (std::memory_order_relaxed);
        for (const char* id : { "fx_delay_time_left", "fx_delay_time_right" })
            writeValue (tree, id, index);
        // A time that is not finite is left out, so the tree keeps the value it has from the
        // snapshot.
        if (std::isfinite (ms))
            for (const char* id : { "fx_delay_time_left_ms", "fx_delay_time_right_ms" })
                writeValue (tree, id, ms);
    }
    tree.setProperty ("version", presetStateVersion, nullptr);

    juce::ValueTree materials ("materials");
    for (int index = 0; index < numSlots; ++index)
        materials.appendChild (capturedMaterialEntry (index, materialSlots[(size_t) index]), nullptr);
    tree.appendChild (materials, nullptr);

    juce::ValueTree document;
    {
        // Taken while materialLock is held, and released before the validation below.
        const std::scoped_lock modulationLock (modulation.mutex);
        document = ModulationModel::canonicalState (modulation.getState());
    }
    tree.appendChild (document, nullptr);

    // The host and the editor must always get a state to save: should the live
    // sound still hold something the validator refuses, the part it names is
    // given up and the loss is logged.
    juce::String error;
    auto canonical = canonicalPresetState (tree, error);
    // At most two removals follow the first check, one for each part that can be given up, and the
    // tree is validated again after each.
    for (int attempt = 0; ! canonical.isValid() && attempt < 2; ++attempt)
    {
        // The validator's sentence decides which part goes, so this text has to match its wording
        // exactly. Any other error is put down to the modulation.
        if (error == "Invalid material markers.")
        {
            juce::Logger::writeToLog ("Preset state capture left out the markers: " + error);
            removeMarkers (tree);
        }
        else
        {
            juce::Logger::writeToLog ("Preset state capture left out the modulation: " + error);
            tree.removeChild (tree.getChildWithName ("modulation"), nullptr);
        }
        canonical = canonicalPresetState (tree, error);
    }
    return canonical;
}

juce::String ZorelAudioProcessor::createPresetFingerprint()
{
    // createPresetState takes the same lock again, which works because a juce::CriticalSection may
    // be re-entered by its own thread.
    const juce::ScopedLock lock (materialLock);
    return presetStateText (createPresetState());
}

// The stored tree is made canonical first, so that it compares with a live capture in the same
// form. The reason for a refusal is dropped here.
juce::String ZorelAudioProcessor::createPresetFingerprint (const juce::ValueTree& stored) const
{
    juce::String error;
    return presetStateText (canonicalPresetState (stored, error));
}

// A given name wins, then the file name without its extension, then initPresetName when there is
// no file. "Pad.zrpreset" with an empty name is recorded as "Pad".
void ZorelAudioProcessor::recordCurrentPreset (const juce::File& file, const juce::String& fingerprint,
                                               const juce::String& name)
{
    const juce::ScopedLock lock (materialLock);
    currentPresetFile = file;
    cleanFingerprint = fingerprint;
    if (name.isNotEmpty())
        currentPresetName = name;
    else
        currentPresetName = file != juce::File() ? file.getFileNameWithoutExtension() : initPresetName;
    // Raised on each call, even when the same preset is recorded again.
    parameterChangeCounter.fetch_add (1);
}

// All three values are copied under one lock, so they belong to the same recording.
ZorelAudioProcessor::CurrentPreset ZorelAudioProcessor::getCurrentPreset() const
{
    const juce::ScopedLock lock (materialLock);
    return { currentPresetFile, cleanFingerprint, currentPresetName };
}

// Compares content rather than counting edits, so a sound brought back to its recorded state no
// longer counts as modified. Each call captures and validates a whole state.
bool ZorelAudioProcessor::isCurrentPresetModified()
{
    const auto clean = getCurrentPreset().cleanFingerprint;
    return createPresetFingerprint() != clean;
}

juce::String ZorelAudioProcessor::getCurrentPresetName() const
{
    return getCurrentPreset().name;
}
} // namespace zorel
