/*
 * A relocation reserves its slots under materialLock, then hands enqueuePreparation two lambdas.
 * The first decodes the files one after another into a single accumulated change, reaching the
 * processor only through the worker link, and stops at the first error or once the reservation is
 * stale. The second runs with the result and, if the change was applied and is still current,
 * repairs the preset and leaves any message to be collected later. Both work from copies taken at
 * reservation time, since the processor may have moved on by then.
 */
#include "processor/material/SharedMaterialDecoder.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetManager.h"
#include "processor/WorkerLink.h"

// Files chosen for slots whose media went missing are prepared like a load, as
// one undo step; imported into the library, they are also written back into the
// preset file the sound came from, so that it loads complete next time.
namespace zorel
{
namespace
{
using Relocations = std::vector<std::pair<int, juce::File>>;

// The generations a completion compares with; the slots themselves stay with the change.
MaterialRequest reservationOf (const MaterialRequest& request)
{
    // Copying the whole request would keep the audio of its slots alive for as long as the
    // completion exists.
    MaterialRequest reservation;
    reservation.edit.affected = request.edit.affected;
    reservation.generations = request.generations;
    return reservation;
}

// The slots the list names, when each is in range, named once and missing its media.
std::optional<ZorelAudioProcessor::SlotFlags> missingSlotsOf (const Relocations& relocations,
                                                             const std::array<MaterialSlotState, numMaterialSlots>& slots)
{
    ZorelAudioProcessor::SlotFlags flags {};
    for (const auto& entry : relocations)
    {
        const int slot = entry.first;
        // One bad entry rejects the whole list: with slot 2 named twice, the second entry finds
        // its flag already set and nothing is reserved.
        if (slot < 0 || slot >= numMaterialSlots || flags[(size_t) slot] || ! slots[(size_t) slot].isUnavailable())
            return std::nullopt;
        flags[(size_t) slot] = true;
    }
    return flags;
}
} // namespace

void ZorelAudioProcessor::relocateMissingMaterialsAsync (Relocations relocations, bool copyIntoLibrary,
                                                         std::function<void (PreparationResult, const juce::String&)> onDone)
{
    const auto report = [onDone] (PreparationResult result, const juce::String& message)
    {
        if (onDone)
            onDone (result, message);
    };

    if (relocations.empty())
    {
        report (PreparationResult::failed, "No files selected.");
        return;
    }

    MaterialRequest request;
    juce::ValueTree stateBefore;
    CurrentPreset presetBefore;
    bool reserved = false;
    {
        // The check, the reservation, the budget and the preset snapshot share one lock, so no
        // other edit can slip between them. The snapshot must be taken before the new files go in,
        // because the repair later works from it.
        const juce::ScopedLock lock (materialLock);
        if (const auto slots = missingSlotsOf (relocations, materialSlots))
        {
            request = reserveMaterialRequest (*slots);
            request.budget = budgetKeeping (*slots);
            request.transactionName = "Relocate Missing Media";
            stateBefore = createPresetState();
            presetBefore = getCurrentPreset();
            reserved = true;
        }
    }
    // Reported after the lock is released, so the callback never runs under it from here. No
    // generation has moved on this path.
    if (! reserved)
    {
        report (PreparationResult::superseded, {});
        return;
    }

    // Has to be taken before the request is moved into the queue at the end.
    const auto reservation = reservationOf (request);
    auto prepare = [link = workerLink, request, relocations, copyIntoLibrary]
    {
        PreparedChange accumulated;
        accumulated.request = request;
        // The files one at a time below would each fit alone; together with
        // the layers that stay they must fit as well.
        std::vector<juce::File> layerFiles ((size_t) numMaterialSlots);
        for (const auto& [slot, file] : relocations)
            layerFiles[(size_t) slot] = file;
        // The list is indexed by slot, with an empty file for each slot not being relocated. The
        // budget was set when the request was reserved, so it can be dereferenced.
        const auto refusal = SharedMaterialDecoder::refusalOfTotal (layerFiles, *request.budget);
        if (refusal.isNotEmpty())
        {
            accumulated.error = refusal;
            return accumulated;
        }
        for (const auto& [slot, file] : relocations)
        {
            // Starts as false, so a visit that does not run the lambda counts as stale. The check
            // is repeated before each file, so a newer edit or a shutdown spares the remaining
            // decoding.
            bool current = false;
            link->visit ([&] (ZorelAudioProcessor& processor)
                         { current = processor.isMaterialRequestCurrent (accumulated.request); });
            // No error is set here: the outdated generations already mark the change as stale.
            if (! current)
                return accumulated;

            const auto one = prepareFiles (*link, accumulated.request, { file }, slot);
            if (one.error.isNotEmpty())
            {
                accumulated.error = one.error;
                return accumulated;
            }

            // The file moved, not the work done on it: the markers, threshold and
            // lock the slot holds stay with the relocated sample.
            auto& target = accumulated.request.edit.slots[(size_t) slot];
            // Copied out first, because the next assignment replaces the whole slot, markers
            // included.
            const auto markers = target.markers;
            target = one.request.edit.slots[(size_t) slot];
            target.markers = markers;
            if (! copyIntoLibrary || target.material == nullptr)
                continue;

            juce::String error;
            const auto stored = ContentLibrary::storeMaterial (file, error);
            if (! stored.existsAsFile())
            {
                accumulated.error = error.isNotEmpty() ? error : "Could not add material to the bank: " + file.getFileName();
                return accumulated;
            }
            // A new file object rather than an assignment through the old pointer, which would
            // re-point every record sharing it.
            target.source = std::make_shared<juce::File> (stored);
            target.displayName = stored.getFileName();
        }
        return accumulated;
    };

    auto complete = [this, reservation, relocations, copyIntoLibrary, stateBefore, presetBefore,
                     report] (PreparationResult result, const juce::String& text)
    {
        if (result != PreparationResult::applied)
        {
            report (result, text);
            return;
        }

        Relocations repairs;
        bool current;
        {
            // An applied result can already be outdated when this runs, so the generations are
            // checked again. Holding the lock across the loop makes the sources belong to the
            // state just checked.
            const juce::ScopedLock lock (materialLock);
            current = isMaterialRequestCurrent (reservation);
            for (const auto& [slot, file] : relocations)
            {
                const auto& source = materialSlots[(size_t) slot].source;
                // The slot's own source comes first because after an import it names the library
                // copy, while relocations still holds the file the user chose.
                repairs.emplace_back (slot, source != nullptr ? *source : file);
            }
        }
        if (! current)
        {
            report (PreparationResult::superseded, text);
            return;
        }

        auto message = text;
        if (copyIntoLibrary)
        {
            // If another preset has become current meanwhile, the preset file is not written. The
            // samples stay in their slots and the result is still applied, with this message
            // attached.
            if (! getCurrentPreset().file.getFullPathName().equalsIgnoreCase (presetBefore.file.getFullPathName()))
                message = "Preset changed during recovery. Use Save As to keep the recovered files.";
            else
                PresetManager (*this).repairMediaReferences (presetBefore.file, stateBefore, repairs, message);
        }
        // Stored before reporting, so a callback can already collect the note. The inner scope
        // releases the lock before the callback runs.
        if (message.isNotEmpty())
        {
            const juce::ScopedLock lock (materialLock);
            pendingRecoveryNote = message;
        }
        report (PreparationResult::applied, message);
    };

    enqueuePreparation (std::move (request), std::move (prepare), std::move (complete));
}

juce::String ZorelAudioProcessor::takePendingRecoveryNote()
{
    const juce::ScopedLock lock (materialLock);
    // Reading and clearing happen in one step under the lock, so a note is handed out once and a
    // second call gets an empty string.
    return std::exchange (pendingRecoveryNote, {});
}

juce::String ZorelAudioProcessor::takePendingLoadWarnings()
{
    const juce::ScopedLock lock (materialLock);
    return std::exchange (pendingLoadWarnings, {});
}
} // namespace zorel
