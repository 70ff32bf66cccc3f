/*
 * Walks a folder tree and collects, for each wanted name, up to two files that carry it. The run
 * with limits catches whatever the walk throws and publishes the outcome last. The walk decides
 * when to stop and passes files on to be matched against the names. Only a walk that reaches its
 * end sets completed; any other outcome leaves its reason in status.
 */
#include "processor/material/MissingMediaSearch.h"

namespace zorel
{
namespace
{
const char* const cancelledText = "Search cancelled.";
const char* const gaveWayText = "Search stopped to let a load or restore go first; no matches were applied.";
const char* const limitText = "Search limit reached. Choose a smaller folder; no matches were applied.";
const char* const unavailableText = "Folder is unavailable.";
const char* const finishedText = "Search finished. Unmatched or ambiguous files can be relocated individually.";
const char* const failedText = "Unable to search the folder.";
} // namespace

void MissingMediaSearch::run (const juce::File& folder, const std::function<bool()>& shouldStop)
{
    run (folder, shouldStop, entryLimit, timeLimitMs);
}

void MissingMediaSearch::run (const juce::File& folder, const std::function<bool()>& shouldStop, int maxEntries,
                              double maxMilliseconds)
{
    // An exception leaving here would skip the store to finished, and whoever polls it would wait
    // forever.
    try
    {
        walk (folder, shouldStop, maxEntries, maxMilliseconds);
    }
    catch (...)
    {
        completed = false;
        status = failedText;
    }
    // Must stay the last write: release order makes status, completed and candidates visible to a
    // thread that sees true with an acquire load.
    finished.store (true, std::memory_order_release);
}

void MissingMediaSearch::walk (const juce::File& folder, const std::function<bool()>& shouldStop, int maxEntries,
                               double maxMilliseconds)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    // The first condition that holds picks the status, so a cancellation wins over giving way, and
    // that over the time limit. An empty shouldStop is skipped, since calling it would throw.
    const auto stopped = [&]
    {
        if (cancelRequested.load())
        {
            status = cancelledText;
            return true;
        }
        if (shouldStop && shouldStop())
        {
            status = gaveWayText;
            return true;
        }
        if (juce::Time::getMillisecondCounterHiRes() - start > maxMilliseconds)
        {
            status = limitText;
            return true;
        }
        return false;
    };

    // A search cancelled while it was still queued ends before it touches the disk.
    if (stopped())
        return;

    if (! folder.isDirectory())
    {
        status = unavailableText;
        return;
    }

    int examined = 0;
    // Links are not followed, as one pointing back to a parent folder would lead the walk in
    // circles. Folders are listed too, so they count towards the limit and give the stop check a
    // turn.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                             juce::File::FollowSymlinks::no))
    {
        if (stopped())
            return;
        // With a limit of 3, exactly three entries still finish; a fourth ends the walk before it
        // is offered.
        if (++examined > maxEntries)
        {
            status = limitText;
            return;
        }
        if (! entry.isDirectory())
            offer (entry.getFile());
    }

    // Catches a stop that came after the last entry's check, or while an empty folder was being
    // listed.
    if (stopped())
        return;
    status = finishedText;
    completed = true;
}

void MissingMediaSearch::offer (const juce::File& file)
{
    const auto name = file.getFileName();
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto& wanted = wantedNames[(size_t) slot];
        auto& found = candidates[(size_t) slot];
        // Two matches already show that a name is ambiguous, so later ones are dropped. Slots
        // wanting the same name each get the file.
        if (wanted.isNotEmpty() && found.size() < maxCandidatesPerSlot && name.equalsIgnoreCase (wanted))
            found.add (file);
    }
}
} // namespace zorel
