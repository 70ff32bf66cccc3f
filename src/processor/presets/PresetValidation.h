#pragma once

#include <unordered_map>

#include <juce_data_structures/juce_data_structures.h>

// The pieces of the preset validator that stand apart from the processor: the
// migration of older trees and the checks of a stored modulation document.
namespace zorel::presetvalidation
{
struct StringHash
{
    std::size_t operator() (const juce::String& s) const noexcept { return (std::size_t) s.hashCode64(); }
};

// Stored parameter values by identifier.
using StoredValues = std::unordered_map<juce::String, double, StringHash>;

// Schema 16 lacked "fragment_unified": a deep copy that has it (0 when absent or
// blank) and claims the current version. Any other tree is returned as it is.
juce::ValueTree migrateSchema16 (const juce::ValueTree& input);

// Values that older trees lack or store differently: the filter model, the
// compressor model and the limiting that moved to the output limiter.
void applyLegacyValues (StoredValues& values);

// Orders the three EQ band frequencies, filling any that is missing.
void orderEqBands (StoredValues& values);

// The sentence that refuses a stored "modulation" child, or an empty text when the
// model's reader may take it. An invalid tree (no child) passes.
juce::String checkStoredModulation (const juce::ValueTree& modulation);
} // namespace zorel::presetvalidation
