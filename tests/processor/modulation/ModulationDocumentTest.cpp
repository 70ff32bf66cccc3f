/*
 * Checks the building blocks for reading and writing modulation documents: creating a source with
 * its defaults, reading a slot id, reading single values and translating between stored words and
 * codes. Each is called directly, mostly from a table of inputs and expected results, so a failure
 * points at one reader rather than at a whole document. The common rule is that bad input never
 * raises an error but yields a limit, a fallback or no value.
 */
#include <limits>

#include <gtest/gtest.h>

#include "processor/modulation/ModulationTestTrees.h"
#include "processor/modulation/ModulationDocument.h"

namespace
{
using namespace zorel;
namespace doc = ModulationDocument;
using domain::ModulatorId;
using domain::ModulatorType;
using test::xmlText;

// Covers a random, a fixed and a shape source, because shape sources have a different set of
// properties and a nested shape. The ids show the slot numbering: module3 is 8 and module8 is 13.
TEST (ModulationDocument, NewSourcesHoldEveryPropertyOfTheirTypeAtItsDefault)
{
    EXPECT_EQ (xmlText (doc::makeSource (ModulatorId::module3, ModulatorType::random)),
               R"(<source id="8" type="random" trigger="grain" linked="0" name="" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="4" sync="0" hz="1.0" division="6" smooth="0.0"/>)");
    EXPECT_EQ (xmlText (doc::makeSource (ModulatorId::velocity, ModulatorType::velocity)),
               R"(<source id="5" type="velocity" trigger="grain" linked="0" name="" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="4" sync="0" hz="1.0" division="6" smooth="0.0"/>)");
    EXPECT_EQ (xmlText (doc::makeSource (ModulatorId::module8, ModulatorType::shape)),
               R"(<source id="13" type="shape" trigger="off" linked="0" name="" bypassed="0" evolution="0" advance="lifetime" grainLength="1" wraps="4" sync="0" hz="1.0" division="6" phase="0.0" loop="on" grid="16" step="0" shapeLibraryKey="">
  <shape name="Rise" version="1">
    <point x="0.0" y="0.0" bend="0.0" handleX="0.5"/>
    <point x="1.0" y="1.0" bend="0.0" handleX="0.5"/>
  </shape>
</source>)");

    // The value types a loader and the canonical form rely on.
    const auto s = doc::makeSource (ModulatorId::module1, ModulatorType::shape);
    // Checked on the live values because the text above can't tell them apart: an int 1 and a bool
    // true are both written as 1.
    EXPECT_TRUE (s["id"].isInt() && s["wraps"].isInt() && s["division"].isInt() && s["grid"].isInt());
    EXPECT_TRUE (s["hz"].isDouble() && s["phase"].isDouble());
    EXPECT_TRUE (s["linked"].isBool() && s["sync"].isBool() && s["step"].isBool() && s["grainLength"].isBool());
    EXPECT_TRUE (s["name"].isString() && s["shapeLibraryKey"].isString());
}

// The element's type name plays no part, hence "anything". Text is parsed and fractions are cut,
// so "7" and 7.9 both name slot 7. The value 1 << 33 matters because its lower 32 bits are zero:
// narrowing before the range check would turn it into slot 0.
TEST (ModulationDocument, SourceIdNamesSlotsZeroToThirteenOnly)
{
    const struct
    {
        juce::var id;
        std::optional<int> slot;
    } cases[] = { { {}, std::nullopt }, { -1, std::nullopt }, { 14, std::nullopt }, { 0, 0 }, { 13, 13 },
                  { "7", 7 }, { " 7", 7 }, { 7.9, 7 }, { "14", std::nullopt }, { (juce::int64) 1 << 33, std::nullopt },
                  { 1e20, std::nullopt }, { "99999999999", std::nullopt } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id.toString());
        juce::ValueTree element ("anything");
        // A void id means the property is left off, which must give no slot rather than slot 0.
        if (! c.id.isVoid())
            element.setProperty ("id", c.id, nullptr);
        const auto slot = doc::sourceId (element);
        // Stops on a mismatch, so that c.slot is known to hold a value when it is read below.
        ASSERT_EQ (slot.has_value(), c.slot.has_value());
        if (slot)
        {
            EXPECT_EQ (domain::slotIndex (*slot), *c.slot);
        }
    }
    EXPECT_EQ (doc::sourceId (juce::ValueTree()), std::nullopt);
}

// A missing value gives the default, and one out of range gives the nearest limit. Unusual values
// depend on the reader: nan gives the default 1.0 for rate but 0 for division, and text that isn't
// a number reads as 0, so rate "abc" ends at the lower limit. For grid only a missing value gives
// the fallback 16; an unlisted size such as 12 or 64 gives 0.
TEST (ModulationDocument, ReadersClampAndFallBackAsStoredDocumentsNeed)
{
    namespace read = doc::read;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    const struct
    {
        const char* reader;
        juce::var value;
        // Double holds the int results exactly. The lower rate limit is written 0.01f because the
        // reader returns a float, which is not equal to the double 0.01.
        double expected;
    } cases[] = {
        { "rate", {}, 1.0 },         { "rate", 100, 40.0 },        { "rate", 0, 0.01f },
        { "rate", "abc", 0.01f },    { "rate", nan, 1.0 },         { "rate", inf, 1.0 },
        { "rate", 1e300, 1.0 },      { "rate", "2.5", 2.5 },       { "rate", true, 1.0 },
        { "smoothing", {}, 0.0 },    { "smoothing", 2, 1.0 },      { "smoothing", -1, 0.0 },
        { "smoothing", nan, 0.0 },   { "phase", -10, 0.0 },        { "phase", 400, 360.0 },
        { "phase", 90.5, 90.5 },     { "division", {}, 6 },        { "division", 25, 18 },
        { "division", -3, 0 },       { "division", 1e20, 18 },     { "division", -1e20, 0 },
        { "division", nan, 0 },      { "division", "99999999999", 18 }, { "division", 9.7, 9 },
        { "wraps", {}, 4 },          { "wraps", 0, 1 },            { "wraps", 1, 1 },
        { "wraps", 2, 2 },           { "wraps", 500, 128 },        { "wraps", 128, 128 },
        { "grid", {}, 16 },          { "grid", 12, 0 },            { "grid", 0, 0 },
        { "grid", 32, 32 },          { "grid", "8", 8 },           { "grid", 64, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.reader) + " of " + c.value.toString());
        // Made a juce::String so that == compares the characters; on two const char pointers it
        // would compare addresses.
        const juce::String r = c.reader;
        // The last branch takes any name not matched before it, so a misspelled reader in the
        // table would run grid.
        const double got = r == "rate"        ? read::rate (c.value)
                           : r == "smoothing" ? read::smoothing (c.value)
                           : r == "phase"     ? read::phase (c.value)
                           : r == "division"  ? read::division (c.value)
                           : r == "wraps"     ? read::wraps (c.value)
                                              : read::grid (c.value, 16);
        EXPECT_EQ (got, c.expected);
    }
}

// Trimming has to happen again after the cut: 39 letters and " tail" cut to 40 characters end in a
// space, and without a second trim the next reading would shorten the name once more.
TEST (ModulationDocument, NamesAreTrimmedAndCutSoThatReadingThemAgainChangesNothing)
{
    namespace read = doc::read;
    const struct
    {
        // In the UTF-8 row the literal is split before "e", since a hex escape takes in all hex
        // digits that follow it.
        juce::String stored, expected;
    } cases[] = {
        { "   ", "" },
        { "  Lead Wobble ", "Lead Wobble" },
        { juce::String::repeatedString ("x", 45), juce::String::repeatedString ("x", 40) },
        // Cutting at 40 lands on a space; the name must not keep it.
        { juce::String::repeatedString ("y", 39) + " tail", juce::String::repeatedString ("y", 39) },
        { juce::String::fromUTF8 ("  Gr\xc3\xbc\xc3\x9f" "e\t"), juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e") },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (read::name (c.stored), c.expected) << c.stored;
        EXPECT_EQ (read::name (read::name (c.stored)), read::name (c.stored));
    }
    EXPECT_EQ (read::name (juce::var()), "");
}

// A word's code belongs to its own vocabulary: "grain" is 0 for random triggers but 2 for shape
// triggers, so the two must not be mixed.
TEST (ModulationDocument, WordsAreCaseSensitiveAndFallBack)
{
    namespace words = doc::words;
    const struct
    {
        std::int32_t (*code) (const juce::var&);
        const char* (*word) (std::int32_t);
        // The position in this list is the expected code, so the order of the words matters.
        std::vector<const char*> known;
        std::vector<const char*> unknown;
        // Used in both directions, for an unknown or missing word and for a code without a word.
        // It is 1 for loop, which falls back to "on" rather than to its first word.
        std::int32_t fallback;
    } vocabularies[] = {
        { words::randomTriggerCode, words::randomTriggerWord, { "grain", "note", "cyclic" }, { "off", "Note", "" }, 0 },
        { words::shapeTriggerCode, words::shapeTriggerWord, { "off", "note", "grain" }, { "cyclic", "Grain", "" }, 0 },
        { words::loopCode, words::loopWord, { "off", "on", "pingpong" }, { "ping-pong", "ON", "" }, 1 },
        { words::advanceCode, words::advanceWord, { "lifetime", "wrap" }, { "Wrap", "wraps", "" }, 0 },
    };

    for (const auto& v : vocabularies)
    {
        for (size_t code = 0; code < v.known.size(); ++code)
        {
            EXPECT_EQ (v.code (v.known[code]), (std::int32_t) code) << v.known[code];
            EXPECT_STREQ (v.word ((std::int32_t) code), v.known[code]);
        }
        for (const char* w : v.unknown)
            EXPECT_EQ (v.code (w), v.fallback) << w;
        EXPECT_EQ (v.code (juce::var()), v.fallback);
        // 99 lies beyond each list, so this checks that the lookup falls back instead of reading
        // past the end.
        EXPECT_STREQ (v.word (99), v.known[(size_t) v.fallback]);
    }
}
} // namespace
