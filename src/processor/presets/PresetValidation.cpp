/*
 * Turns a stored preset tree into the canonical form or refuses it with an error sentence.
 * canonicalPresetState migrates the tree, checks its type and version, collects and adjusts the
 * parameter values, then builds a new tree from parameters, six material slots and modulation. The
 * number, flag and marker readers refuse malformed text instead of taking it as zero. On refusal
 * the returned tree is invalid and the partly built output is dropped.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "processor/PluginProcessor.h"
#include "processor/presets/ContentLibrary.h"
#include "processor/presets/PresetState.h"
#include "processor/presets/PresetValidation.h"

namespace zorel
{
namespace
{
using presetvalidation::StoredValues;

// Exactly 0 or 1 is accepted, so "1" gives true while "2" and the word "true" fail. A missing
// property also fails, because its text holds no digit.
bool readFlag (const juce::var& value, bool& result)
{
    double number = 0.0;
    if (! readNumber (value, number) || (number != 0.0 && number != 1.0))
        return false;
    result = number != 0.0;
    return true;
}

// The range includes 0 and excludes 1, so 0.999 passes and 1.0 is refused.
bool readPosition (const juce::ValueTree& child, double& position)
{
    return readNumber (child.getProperty ("position"), position) && position >= 0.0 && position < 1.0;
}

juce::String unsupportedVersionSentence()
{
    return "Unsupported preset version. This beta requires schema " + juce::String (presetStateVersion) + ".";
}

// The stored "material" entries by slot; false when one is not a valid, unique slot.
bool collectMaterialEntries (const juce::ValueTree& materials, std::array<juce::ValueTree, 6>& entries)
{
    // A missing "materials" child has nothing to iterate, so it passes and leaves all six entries
    // invalid, which later become empty slots.
    for (const auto& entry : materials)
    {
        double index = 0.0;
        // The whole-number and range tests must come before the cast that indexes the array: 2.5,
        // -1 and 6 are all refused here.
        if (! entry.hasType ("material") || ! readNumber (entry.getProperty ("index"), index)
            || index != std::floor (index) || index < 0.0 || index >= 6.0)
            return false;
        auto& slot = entries[(size_t) index];
        if (slot.isValid())
            return false;
        slot = entry;
    }
    return true;
}

// Also works for an invalid stored tree: its properties read as defaults, which gives an unloaded
// slot with the empty slot name. An entry that is not loaded loses its path, key, name and
// playback state, but its markers are kept.
juce::ValueTree canonicalMaterial (int index, const juce::ValueTree& stored, bool& markersValid)
{
    const bool loaded = static_cast<bool> (stored.getProperty ("loaded", false));
    int playbackState = loaded ? readStoredInteger (stored, "playbackState", 0, 0) : 0;
    // A playback state outside 0 to 3 falls back to 0 instead of refusing the preset, so a stored
    // 7 becomes 0.
    if (playbackState < 0 || playbackState > 3)
        playbackState = 0;

    juce::ValueTree material ("material");
    material.setProperty ("index", index, nullptr)
        .setProperty ("path", loaded ? stored.getProperty ("path").toString() : juce::String(), nullptr)
        .setProperty ("displayName", loaded ? stored.getProperty ("displayName", emptySlotName).toString() : emptySlotName,
                      nullptr)
        .setProperty ("libraryKey", loaded ? stored.getProperty ("libraryKey").toString() : juce::String(), nullptr)
        .setProperty ("loaded", loaded, nullptr)
        .setProperty ("playbackState", playbackState, nullptr);

    markersValid = true;
    // Markers are read and written again rather than copied, so the output has them sorted and
    // with every property present.
    if (const auto markers = stored.getChildWithName ("markers"); markers.isValid())
    {
        domain::MaterialMarkerState state;
        markersValid = readMarkers (markers, state);
        if (markersValid)
            material.appendChild (writeMarkers (state), nullptr);
    }
    return material;
}
} // namespace

bool readNumber (const juce::var& value, double& result)
{
    const auto text = value.toString().trim();
    if (! text.containsAnyOf ("0123456789"))
        return false;
    auto cursor = text.getCharPointer();
    const double number = juce::CharacterFunctions::readDoubleValue (cursor);
    // The parser must have used up the whole text: "12abc" stops at the "a" and is refused. The
    // result is assigned only on success, so a failed read leaves the caller's value as it was.
    if (! cursor.isEmpty() || ! std::isfinite (number))
        return false;
    result = number;
    return true;
}

int readStoredInteger (const juce::ValueTree& tree, const juce::Identifier& name, int missing, int unreadable)
{
    if (! tree.hasProperty (name))
        return missing;
    double number = 0.0;
    // These tests come before the cast because converting an out-of-range double to int is
    // undefined. Both int limits are exact as doubles, so the comparison has no rounding error;
    // 19.5 fails the whole-number test.
    if (! readNumber (tree.getProperty (name), number) || number != std::floor (number)
        || number < (double) std::numeric_limits<int>::min() || number > (double) std::numeric_limits<int>::max())
        return unreadable;
    return (int) number;
}

bool readMarkers (const juce::ValueTree& tree, domain::MaterialMarkerState& state)
{
    state = {};
    if (! tree.isValid())
        return true;

    double version = 0.0, threshold = 0.0;
    if (! readNumber (tree.getProperty ("version"), version) || version != 1.0)
        return false;
    if (! readNumber (tree.getProperty ("threshold"), threshold) || threshold < 0.0 || threshold > 1.0)
        return false;
    if (! readFlag (tree.getProperty ("enabled"), state.enabled)
        || ! readFlag (tree.getProperty ("fragmentLocked"), state.fragmentLocked))
        return false;
    state.threshold = static_cast<float> (threshold);

    // Unlike the properties above, this one may be absent, and the default from the reset then
    // stays. When present it must lie between 25 and 1000, both included.
    if (tree.hasProperty ("minimumLengthMs"))
    {
        double minimumLength = 0.0;
        if (! readNumber (tree.getProperty ("minimumLengthMs"), minimumLength) || minimumLength < 25.0
            || minimumLength > 1000.0)
            return false;
        state.minimumLengthMs = static_cast<float> (minimumLength);
    }

    // The limit applies to points and to suppressed positions separately, and is checked before
    // each insertion.
    constexpr auto limit = (size_t) domain::MaterialMarkerState::maxMarkers;
    for (const auto& child : tree)
    {
        double position = 0.0;
        if (! readPosition (child, position))
            return false;
        if (child.hasType ("point"))
        {
            bool automatic = false;
            if (! readFlag (child.getProperty ("automatic"), automatic) || state.markers.size() >= limit)
                return false;
            state.markers.push_back ({ position, automatic });
        }
        else if (child.hasType ("suppressed"))
        {
            if (state.suppressed.size() >= limit)
                return false;
            state.suppressed.push_back (position);
        }
        else
        {
            return false;
        }
    }

    auto& markers = state.markers;
    // Sorting puts equal positions next to each other, which adjacent_find relies on. Two points
    // at 0.5 are refused even if only one of them is automatic.
    std::stable_sort (markers.begin(), markers.end(),
                      [] (const auto& a, const auto& b) { return a.position < b.position; });
    if (std::adjacent_find (markers.begin(), markers.end(),
                            [] (const auto& a, const auto& b) { return a.position == b.position; })
        != markers.end())
        return false;

    // Repeated suppressed positions are merged, not refused: 0.5, 0.2, 0.5 becomes 0.2, 0.5.
    // std::unique removes only neighbouring repeats, so the sort must come first.
    auto& suppressed = state.suppressed;
    std::sort (suppressed.begin(), suppressed.end());
    suppressed.erase (std::unique (suppressed.begin(), suppressed.end()), suppressed.end());
    return true;
}

juce::ValueTree ZorelAudioProcessor::canonicalPresetState (const juce::ValueTree& stored, juce::String& error) const
{
    error.clear();
    const auto input = presetvalidation::migrateSchema16 (stored);

    if (! input.hasType ("PARAMETERS"))
    {
        error = "Preset state is invalid.";
        return {};
    }
    // Missing and unreadable versions both become -1 and fail the lower bound. Versions 17 to 19
    // pass; a schema 16 tree gets through only because migration has already given it the current
    // version.
    const int version = readStoredInteger (input, "version", -1, -1);
    if (version < 17 || version > presetStateVersion)
    {
        error = unsupportedVersionSentence();
        return {};
    }

    std::unordered_map<juce::String, juce::RangedAudioParameter*, presetvalidation::StringHash> known;
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            known.emplace (ranged->getParameterID(), ranged);

    StoredValues values;
    for (const auto& child : input)
    {
        if (! child.hasType ("PARAM"))
            continue;
        const auto id = child.getProperty ("id").toString();
        double value = 0.0;
        // An unknown identifier, an unreadable value and a repeated identifier all end here;
        // emplace reports false for the repeat.
        if (known.find (id) == known.end() || ! readNumber (child.getProperty ("value"), value)
            || ! values.emplace (id, value).second)
        {
            error = "Invalid or duplicate parameter: " + id;
            return {};
        }
    }
    // Both adjustments run before defaults are filled in, while a missing value can still be told
    // apart from a stored one.
    presetvalidation::applyLegacyValues (values);
    presetvalidation::orderEqBands (values);

    juce::ValueTree output ("PARAMETERS");
    output.setProperty ("version", presetStateVersion, nullptr);
    // The loop follows the processor's parameters rather than the stored ones, so the output order
    // does not depend on the order in the file.
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const auto& range = ranged->getNormalisableRange();
        const auto found = values.find (ranged->getParameterID());
        // The value is clamped as a double before it is narrowed to float. With a range of 0 to 1,
        // a stored 3.7 becomes 1.0; a missing value takes the parameter's default. Either result
        // is then snapped to a legal value.
        const float clamped = found != values.end()
                                  ? static_cast<float> (juce::jlimit ((double) range.start, (double) range.end, found->second))
                                  : ranged->convertFrom0to1 (ranged->getDefaultValue());
        const float value = range.snapToLegalValue (clamped);
        output.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->getParameterID() },
                                                        { "value", static_cast<double> (value) } }),
                            nullptr);
    }

    std::array<juce::ValueTree, 6> entries;
    if (! collectMaterialEntries (input.getChildWithName ("materials"), entries))
    {
        error = "Invalid or duplicate material slot.";
        return {};
    }
    juce::ValueTree materials ("materials");
    for (int index = 0; index < 6; ++index)
    {
        if (entries[(size_t) index].getProperty ("libraryKey").toString().length() > ContentLibrary::maxKeyLength)
        {
            error = "Invalid material library key.";
            return {};
        }
        bool markersValid = true;
        // The entry is appended before its flag is checked, which does no harm because a failure
        // abandons the whole output.
        materials.appendChild (canonicalMaterial (index, entries[(size_t) index], markersValid), nullptr);
        if (! markersValid)
        {
            error = "Invalid material markers.";
            return {};
        }
    }
    output.appendChild (materials, nullptr);

    // An absent child passes the check, and canonicalState is then given the invalid tree. The
    // check has to come first, since it decides whether the model may read the document.
    const auto modulation = input.getChildWithName ("modulation");
    error = presetvalidation::checkStoredModulation (modulation);
    if (error.isNotEmpty())
        return {};
    output.appendChild (ModulationModel::canonicalState (modulation), nullptr);
    return output;
}
} // namespace zorel
