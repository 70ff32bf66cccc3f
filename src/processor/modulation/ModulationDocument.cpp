/*
 * Translates between stored values and the values the modulators work with. Words map to codes
 * through small tables, in which the position of a word is its code. Numbers take two steps: a
 * general reader turns whatever type was stored into a finite int or float, and a reader for the
 * property then limits it to its range. makeSource writes the matching defaults, so a property
 * missing from an old element and one freshly created read the same.
 */
#include "processor/modulation/ModulationDocument.h"

#include "processor/presets/ShapePresets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorel::ModulationDocument
{
namespace
{
// Matches the exact word, case included. A missing value equals none of the words and gives the
// fallback.
template <size_t N>
std::int32_t codeOf (const juce::var& value, const char* const (&table)[N], std::int32_t fallback)
{
    const auto text = value.toString();
    for (size_t i = 0; i < N; ++i)
        if (text == table[i])
            return (std::int32_t) i;
    return fallback;
}

template <size_t N>
const char* wordOf (std::int32_t code, const char* const (&table)[N], std::int32_t fallback)
{
    // The sign is tested before the cast, which would turn a negative code into a huge index. Code
    // 7 for a loop gives "on", the word of its fallback 1.
    return table[(code >= 0 && (size_t) code < N) ? (size_t) code : (size_t) fallback];
}

// The order in these tables is the meaning of the codes, so a new word belongs at the end. The two
// trigger tables are not interchangeable: "grain" is 0 for random sources but 2 for shapes.
constexpr const char* randomTriggers[] = { "grain", "note", "cyclic" };
constexpr const char* shapeTriggers[] = { "off", "note", "grain" };
constexpr const char* loops[] = { "off", "on", "pingpong" };
constexpr const char* advances[] = { "lifetime", "wrap" };

// Casting a double outside the int range is undefined, hence the clamp first: 3e9 becomes
// 2147483647. NaN passes through a clamp unchanged and needs its own test.
int saturate (double value)
{
    if (std::isnan (value))
        return 0;
    return (int) std::clamp (value, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
}

// Narrowing a double beyond the float range is undefined; it becomes an infinity
// here, which every reader then treats as not finite. A negative zero is kept
// out of the document, so equal sounds print equal text.
float toSingle (double value)
{
    if (std::isnan (value))
        return std::numeric_limits<float>::quiet_NaN();
    if (std::abs (value) > (double) std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    const auto f = (float) value;
    // Catches negative values too small for a float as well: -1e-60 narrows to -0 and comes out as
    // 0.
    return f == 0.0f ? 0.0f : f;
}
} // namespace

namespace words
{
std::int32_t randomTriggerCode (const juce::var& value) { return codeOf (value, randomTriggers, 0); }
const char* randomTriggerWord (std::int32_t code) { return wordOf (code, randomTriggers, 0); }
std::int32_t shapeTriggerCode (const juce::var& value) { return codeOf (value, shapeTriggers, 0); }
const char* shapeTriggerWord (std::int32_t code) { return wordOf (code, shapeTriggers, 0); }
std::int32_t loopCode (const juce::var& value) { return codeOf (value, loops, 1); }
const char* loopWord (std::int32_t code) { return wordOf (code, loops, 1); }
std::int32_t advanceCode (const juce::var& value) { return codeOf (value, advances, 0); }
const char* advanceWord (std::int32_t code) { return wordOf (code, advances, 0); }
} // namespace words

namespace read
{
// The fallback is for missing values only. Text without a leading number reads as 0, so wraps
// stored as "abc" becomes 0 and is clamped to 1, not to its default of 4.
int integer (const juce::var& value, int fallback)
{
    if (value.isVoid())
        return fallback;
    if (value.isDouble())
        return saturate ((double) value);
    if (value.isInt64())
        return saturate ((double) (juce::int64) value);
    // Parsed as 64 bits and then saturated, so "5000000000" gives the largest int instead of a
    // wrapped number.
    if (value.isString())
        return saturate ((double) value.toString().getLargeIntValue());
    // What remains, such as an int or a bool, converts without overflow.
    return (int) value;
}

bool boolean (const juce::var& value, bool fallback)
{
    return value.isVoid() ? fallback : (bool) value;
}

float singleOr (const juce::var& value, float fallback)
{
    if (value.isVoid())
        return fallback;
    const auto f = toSingle ((double) value);
    // Runs before the limits of the readers below. A rate of 100 is clamped to 40, but one of 1e60
    // is not finite in single precision and gives the default 1.
    return std::isfinite (f) ? f : fallback;
}

float rate (const juce::var& value) { return std::clamp (singleOr (value, 1.0f), 0.01f, 40.0f); }
float smoothing (const juce::var& value) { return std::clamp (singleOr (value, 0.0f), 0.0f, 1.0f); }
float phase (const juce::var& value) { return std::clamp (singleOr (value, 0.0f), 0.0f, 360.0f); }
int division (const juce::var& value) { return std::clamp (integer (value, domain::kDefaultModulationDivision), 0, domain::kNumModulationDivisions - 1); }
int wraps (const juce::var& value) { return std::clamp (integer (value, 4), 1, 128); }

int grid (const juce::var& value, int fallback)
{
    const auto g = integer (value, fallback);
    // Unsupported sizes are not rounded to a neighbour: 12 gives 0. The fallback passes the same
    // test.
    return (g == 4 || g == 8 || g == 16 || g == 32) ? g : 0;
}

juce::String name (const juce::var& value)
{
    // Cutting can expose white space at the new end; trimming again keeps the
    // result stable when it is read back.
    return value.toString().trim().substring (0, maxNameLength).trimEnd();
}

domain::ModulatorType type (const juce::var& value)
{
    const auto text = value.toString();
    // The view points into the string's own buffer, so text has to be a named local that outlives
    // the call.
    return domain::modulatorTypeFromName (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
} // namespace read

std::optional<domain::ModulatorId> sourceId (const juce::ValueTree& element)
{
    // The default of -1 lies outside the slots, so a missing id is not mistaken for slot 0.
    return domain::toModulatorId (read::integer (element.getProperty (ids::id), -1));
}

// The literals here have to match what the readers return for a missing property, such as rate 1,
// wraps 4 and loop "on". The order of the calls is the order in which properties are stored.
juce::ValueTree makeSource (domain::ModulatorId slot, domain::ModulatorType type)
{
    const bool isShape = type == domain::ModulatorType::shape;
    const auto word = domain::modulatorTypeWord (type);

    juce::ValueTree source (ids::source);
    source.setProperty (ids::id, domain::slotIndex (slot), nullptr)
        .setProperty (ids::type, juce::String::fromUTF8 (word.data(), (int) word.size()), nullptr)
        .setProperty (ids::trigger, isShape ? "off" : "grain", nullptr)
        .setProperty (ids::linked, false, nullptr)
        .setProperty (ids::name, juce::String(), nullptr)
        .setProperty (ids::bypassed, false, nullptr)
        .setProperty (ids::evolution, false, nullptr)
        .setProperty (ids::advance, "lifetime", nullptr)
        .setProperty (ids::grainLength, true, nullptr)
        .setProperty (ids::wraps, 4, nullptr)
        .setProperty (ids::sync, false, nullptr)
        .setProperty (ids::hz, 1.0, nullptr)
        .setProperty (ids::division, domain::kDefaultModulationDivision, nullptr);

    if (isShape)
    {
        source.setProperty (ids::phase, 0.0, nullptr)
            .setProperty (ids::loop, "on", nullptr)
            .setProperty (ids::grid, 16, nullptr)
            .setProperty (ids::step, false, nullptr)
            .setProperty (ids::shapeLibraryKey, juce::String(), nullptr);
        source.appendChild (shapeCurveTree (domain::ShapeCurve {}, defaultShapeName), nullptr);
    }
    else
    {
        // No curve is added here: a random source without one draws uniformly.
        source.setProperty (ids::smooth, 0.0, nullptr);
    }
    return source;
}

} // namespace zorel::ModulationDocument
