/*
 * Turns audio files into changes for reserved slots and brings each change to its commit.
 * loadMaterialFilesAsync reserves the layers and notes the memory the others hold, then
 * enqueuePreparation runs prepareFiles as a job and queues the outcome, which handleAsyncUpdate
 * commits and reports. runPreparation waits for its outcome and commits it on the calling thread.
 * Preparing fills a copy of the request, so the live slots stay as they are until the commit.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <vector>

#include "processor/material/PreparedMaterial.h"
#include "processor/material/SharedMaterialDecoder.h"
#include "processor/WorkerLink.h"

// Decoding happens on the single worker, never on the message or audio thread;
// the result comes back through the ready queue and is committed on the message
// thread, or on the thread of a caller that waits for it.
namespace zorel
{
namespace
{
const juce::String prepareFailed { "Unable to prepare material; the current sound is unchanged." };

// Carries the request along, so a failure goes through the same commit as a success.
PreparedChange failedChange (const MaterialRequest& request)
{
    PreparedChange change;
    change.request = request;
    change.error = prepareFailed;
    return change;
}
} // namespace

void ZorelAudioProcessor::enqueuePreparation (MaterialRequest request, std::function<PreparedChange()> prepare,
                                              std::function<void (PreparationResult, const juce::String&)> completion)
{
    // The job holds its own request besides the one inside prepare, because a throwing prepare
    // returns nothing from which the failed change could be built.
    workerPool->addJob ([link = workerLink, request = std::move (request), prepare = std::move (prepare),
                         completion = std::move (completion)]() mutable
                        {
                            PreparedChange change;
                            try
                            {
                                change = prepare();
                            }
                            catch (const std::exception&)
                            {
                                change = failedChange (request);
                            }
                            // Attached after both outcomes, so the caller also hears of a failure.
                            change.completion = std::move (completion);
                            link->visit ([&] (ZorelAudioProcessor& processor)
                                         { processor.queuePreparedChange (std::move (change)); });
                        });
}

bool ZorelAudioProcessor::runPreparation (MaterialRequest request, std::function<PreparedChange()> prepare,
                                          juce::String& message)
{
    // A pool job waiting here would block the one worker that has to run the job it waits for,
    // until the time limit ran out.
    jassert (juce::ThreadPoolJob::getCurrentThreadPoolJob() == nullptr);

    // Shared with the job, which may outlive this call: a read from a hung
    // volume never returns, and the host waiting here must get its thread back.
    struct Handover
    {
        std::optional<PreparedChange> prepared;
        juce::WaitableEvent done;
    };
    auto handover = std::make_shared<Handover>();
    workerPool->addJob ([handover, prepare = std::move (prepare)]
                       {
                           try
                           {
                               handover->prepared = prepare();
                           }
                           catch (const std::exception&)
                           {
                               // An empty result stands for a failure. The signal below follows in
                               // either case, or the caller would sit out the whole limit.
                               handover->prepared.reset();
                           }
                           // Comes after the result is written, since the waiting thread reads it
                           // with no other protection.
                           handover->done.signal();
                       });
    if (! handover->done.wait (preparationWaitLimitMs))
    {
        // A result that arrives after this stays in the handover and is freed with it,
        // uncommitted.
        abandonMaterialRequest (request);
        message = "Preparing the material took too long; the current sound is unchanged.";
        return false;
    }

    auto change = handover->prepared ? std::move (*handover->prepared) : failedChange (request);
    const auto result = commitPreparedChange (change);
    // An error takes precedence over warnings, and a superseded result replaces both.
    message = change.error.isNotEmpty() ? change.error : change.warnings;
    if (result == PreparationResult::superseded)
        message = "Material edit superseded by a newer request.";
    return result == PreparationResult::applied;
}

ZorelAudioProcessor::PreparedChange ZorelAudioProcessor::prepareFiles (MaterialRequest request,
                                                                      const juce::Array<juce::File>& files, int start)
{
    return prepareFiles (*workerLink, std::move (request), files, start);
}

ZorelAudioProcessor::PreparedChange ZorelAudioProcessor::prepareFiles (WorkerLink& link, MaterialRequest request,
                                                                      const juce::Array<juce::File>& files, int start)
{
    PreparedChange change;
    change.request = std::move (request);
    const auto& current = change.request;
    const auto stale = [&link, &current]
    {
        // Starts as false, so a request also counts as stale when the link does not call back.
        bool isCurrent = false;
        link.visit ([&] (ZorelAudioProcessor& processor) { isCurrent = processor.isMaterialRequestCurrent (current); });
        return ! isCurrent;
    };

    // Files beyond the number of slots are ignored. Positions wrap: four files from slot 4 go to
    // slots 4, 5, 0 and 1.
    const int count = std::min (files.size(), numSlots);
    std::vector<juce::File> layerFiles ((size_t) numSlots);
    for (int i = 0; i < count; ++i)
        layerFiles[(size_t) ((start + i) % numSlots)] = files.getReference (i);
    if (stale())
        return change;
    const auto budget = current.budget.value_or (MaterialBudget {});
    // Asked for all files together before the first decode, so a set that is too large is refused
    // without decoding part of it.
    if (const auto refusal = SharedMaterialDecoder::refusalOfTotal (layerFiles, budget); refusal.isNotEmpty())
    {
        change.error = refusal;
        return change;
    }

    SharedMaterialDecoder decoder;
    for (int i = 0; i < count; ++i)
    {
        if (stale())
            return change;

        auto& slot = change.request.edit.slots[(size_t) ((start + i) % numSlots)];
        const auto& file = files.getReference (i);
        // The decoder receives the stale check too, so it can give up within a file and not just
        // between files.
        slot.material = decoder.decode (file, change.error, stale);

        // A cancelled decode leaves no error of its own.
        if (slot.material == nullptr && change.error.isEmpty() && ! stale())
            change.error = "Invalid sample data.";

        slot.source = std::make_shared<juce::File> (file);
        slot.displayName = file.getFileName();
        // The old marker positions belong to the replaced material and are reset; the fragment
        // lock is a setting of the layer and carries over.
        const bool fragmentLocked = slot.markers.fragmentLocked;
        slot.markers = {};
        slot.markers.fragmentLocked = fragmentLocked;

        // The first file that fails ends the batch, and the ones after it are not decoded.
        if (change.error.isNotEmpty())
            return change;
    }
    return change;
}

MaterialBudget ZorelAudioProcessor::budgetKeeping (const SlotFlags& reserved) const
{
    const juce::ScopedLock lock (materialLock);
    MaterialBudget budget;
    budget.totalBytes = materialTotalBytes;
    budget.revisions = slotRevisions;
    std::vector<const PreparedMaterial*> held;
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        const auto& slot = materialSlots[i];
        // Reserved layers are left out, as the load is about to replace what they hold.
        if (reserved[i] || slot.material == nullptr)
            continue;
        // Two kept layers sharing one material of 100 MB are listed as 100 MB and 0, so shared
        // memory is counted once while both files stay known.
        const bool counted = std::find (held.begin(), held.end(), slot.material.get()) != held.end();
        if (! counted)
            held.push_back (slot.material.get());
        budget.kept.push_back ({ slot.source != nullptr ? *slot.source : juce::File(),
                                 counted ? 0 : SharedMaterialDecoder::bytesHeldBy (*slot.material) });
    }
    return budget;
}

void ZorelAudioProcessor::loadMaterialFilesAsync (int start, const juce::Array<juce::File>& files,
                                                  std::function<void (PreparationResult, const juce::String&)> completion)
{
    if (start < 0 || start >= numSlots || files.isEmpty())
    {
        // Called before this method returns, unlike the completion of a load that was queued.
        if (completion)
            completion (PreparationResult::failed, "No valid material target or files.");
        return;
    }

    SlotFlags flags {};
    for (int i = 0; i < std::min (files.size(), numSlots); ++i)
        flags[(size_t) ((start + i) % numSlots)] = true;
    MaterialRequest request;
    {
        // The layers the load keeps are counted as they are when it is reserved.
        const juce::ScopedLock lock (materialLock);
        request = reserveMaterialRequest (flags);
        request.budget = budgetKeeping (flags);
    }
    request.transactionName = files.size() > 1 ? "Load Materials" : "Load Material";

    // Taken before the request is moved away; the job needs one for preparing and one for
    // reporting a failure. The files are captured by value because the caller's array may be gone
    // by then.
    auto copy = request;
    enqueuePreparation (std::move (request),
                        [link = workerLink, copy = std::move (copy), files, start]
                        { return prepareFiles (*link, copy, files, start); },
                        std::move (completion));
}

void ZorelAudioProcessor::handleAsyncUpdate()
{
    std::vector<PreparedChange> ready;
    {
        const juce::ScopedLock lock (materialLock);
        // Comes before the commits below, so the steps they record are not wiped with the old
        // history.
        if (pendingUndoClear)
            clearUndoHistory();
        // Swapped out under the lock and committed after it is released, so completions do not run
        // under this hold. Changes queued meanwhile are left for another pass.
        ready.swap (readyChanges);
    }
    for (auto& change : ready)
    {
        const auto result = commitPreparedChange (change);
        if (change.completion)
            change.completion (result, change.error.isNotEmpty() ? change.error : change.warnings);
    }
}

bool ZorelAudioProcessor::commitFinishedPreparationsNow()
{
    if (! isUpdatePending())
        return false;
    // Cancelled first, so the pending message does not run the handler a second time for the same
    // changes.
    cancelPendingUpdate();
    handleAsyncUpdate();
    return true;
}

void ZorelAudioProcessor::runUnderMaterialLock (const std::function<void()>& edit)
{
    // Held for as long as the edit runs, so other users of the slots wait. The lock is re-entrant,
    // and the edit may call methods that take it again.
    const juce::ScopedLock lock (materialLock);
    if (edit)
        edit();
}
} // namespace zorel
