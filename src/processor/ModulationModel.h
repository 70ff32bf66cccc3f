#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zorel
{
// The editable document of the modulation system. What lives here so far are the
// operations on whole documents that need nothing of a live model.
class ModulationModel
{
public:
    // Orders "source" elements by ascending "id", read as an integer.
    struct SourceOrder
    {
        bool operator() (const juce::ValueTree& a, const juce::ValueTree& b) const;
        // The form juce::ValueTree::sort expects.
        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const;
    };

    // Brings any tree into the canonical "modulation" document: an unreadable one
    // becomes the default state (the six fixed sources and one random module in
    // slot 6), older versions are renumbered onto today's slots, and every value
    // is defaulted, clamped or dropped. The input is left as it is. Depends only on
    // the input and the constant target list, so it runs on any thread, unlocked.
    static juce::ValueTree canonicalState (const juce::ValueTree& input);
};
} // namespace zorel
