#pragma once

#include <array>
#include <atomic>
#include <functional>

#include <juce_core/juce_core.h>

namespace zorel
{
// One folder search for the files a preset names but the disk no longer holds.
// The dialog fills wantedNames, hands the record to the worker and polls
// finished; everything the worker writes is read only once finished is seen.
struct MissingMediaSearch
{
    static constexpr int numSlots = 6;
    static constexpr int maxCandidatesPerSlot = 2;

    // A search started on a whole disk must give the only worker thread back soon.
    static constexpr int entryLimit = 100000;
    static constexpr double timeLimitMs = 15000.0;

    std::atomic<bool> cancelRequested { false };
    std::atomic<bool> finished { false };
    std::array<juce::String, numSlots> wantedNames;
    std::array<juce::Array<juce::File>, numSlots> candidates;
    juce::String status;
    bool completed = false;

    // Walks the folder within the limits above; always ends with finished set.
    void run (const juce::File& folder, const std::function<bool()>& shouldStop);

    // The same walk within other limits.
    void run (const juce::File& folder, const std::function<bool()>& shouldStop, int maxEntries, double maxMilliseconds);

private:
    void walk (const juce::File& folder, const std::function<bool()>& shouldStop, int maxEntries, double maxMilliseconds);
    void offer (const juce::File& file);
};
} // namespace zorel
