#pragma once

#include <cstdint>
#include <optional>

#include <juce_data_structures/juce_data_structures.h>

#include "processor/modulation/ModulationIds.h"

// The vocabulary of the persisted "modulation" document: element and property
// names, the stored words and their codes, and the reading rules (defaults,
// fallbacks, clamping) shared by the canonical form and the model's loader, so a
// canonical element always loads unchanged.
namespace zorel::ModulationDocument
{
namespace ids
{
inline const juce::Identifier modulation { "modulation" };
inline const juce::Identifier source { "source" };
inline const juce::Identifier route { "route" };
inline const juce::Identifier shape { "shape" };
inline const juce::Identifier point { "point" };

inline const juce::Identifier format { "format" };
inline const juce::Identifier version { "version" };

inline const juce::Identifier id { "id" };
inline const juce::Identifier type { "type" };
inline const juce::Identifier trigger { "trigger" };
inline const juce::Identifier linked { "linked" };
inline const juce::Identifier name { "name" };
inline const juce::Identifier bypassed { "bypassed" };
inline const juce::Identifier evolution { "evolution" };
inline const juce::Identifier advance { "advance" };
inline const juce::Identifier grainLength { "grainLength" };
inline const juce::Identifier wraps { "wraps" };
inline const juce::Identifier sync { "sync" };
inline const juce::Identifier hz { "hz" };
inline const juce::Identifier division { "division" };
inline const juce::Identifier phase { "phase" };
inline const juce::Identifier loop { "loop" };
inline const juce::Identifier grid { "grid" };
inline const juce::Identifier step { "step" };
inline const juce::Identifier shapeLibraryKey { "shapeLibraryKey" };
inline const juce::Identifier smooth { "smooth" };

inline const juce::Identifier target { "target" };
inline const juce::Identifier min { "min" };
inline const juce::Identifier max { "max" };
inline const juce::Identifier unipolar { "unipolar" };
inline const juce::Identifier inverted { "inverted" };
} // namespace ids

inline constexpr const char* formatWord = "modulators";
inline constexpr int currentVersion = 3;
inline constexpr int maxNameLength = 40;
inline constexpr const char* defaultShapeName = "Rise";
inline constexpr const char* probabilityShapeName = "Probability";

// Stored words and the codes they stand for in the modulator configuration.
// Each reader turns any other value, also a missing one, into the fallback code.
namespace words
{
// Random and fixed sources: "grain" 0, "note" 1, "cyclic" 2.
std::int32_t randomTriggerCode (const juce::var& value);
const char* randomTriggerWord (std::int32_t code);
// Shape sources: "off" 0, "note" 1, "grain" 2.
std::int32_t shapeTriggerCode (const juce::var& value);
const char* shapeTriggerWord (std::int32_t code);
// "off" 0, "on" 1, "pingpong" 2.
std::int32_t loopCode (const juce::var& value);
const char* loopWord (std::int32_t code);
// "lifetime" 0, "wrap" 1.
std::int32_t advanceCode (const juce::var& value);
const char* advanceWord (std::int32_t code);
} // namespace words

// Readers of one stored value; a void value (a missing property) takes the default.
namespace read
{
// The framework's integer reading, saturating where that would overflow.
int integer (const juce::var& value, int fallback);
bool boolean (const juce::var& value, bool fallback);
// Read as a double and kept in single precision; not finite gives `fallback`.
float singleOr (const juce::var& value, float fallback);

float rate (const juce::var& value);     // 0.01..40, default 1
float smoothing (const juce::var& value); // 0..1, default 0
float phase (const juce::var& value);     // 0..360 degrees, default 0
int division (const juce::var& value);    // 0..18, default 6
int wraps (const juce::var& value);       // 1..128, default 4
int grid (const juce::var& value, int fallback); // 0, 4, 8, 16 or 32; anything else 0
juce::String name (const juce::var& value);      // trimmed, at most 40 characters
domain::ModulatorType type (const juce::var& value); // unknown for any other word
} // namespace read

// The slot an element's "id" names (a missing "id" names none); the element's
// own name is not looked at.
std::optional<domain::ModulatorId> sourceId (const juce::ValueTree& element);

// A new "source" element holding every property its type has, each at its
// default, in canonical order; a shape source also gets the "Rise" line.
juce::ValueTree makeSource (domain::ModulatorId slot, domain::ModulatorType type);
} // namespace zorel::ModulationDocument
