/*
 * Pins down the plain data that describes modulation: the defaults of a slot, the stored type
 * names, the note-length table with its tempo-synced rates, and the per-target bits and ranges. A
 * slot keeps a configuration beside two 64-bit words of routed bits, two of inverted bits and one
 * range per target. The contribution test feeds values from 0 to 1 through a slot's range and
 * inversion. Names and divisions are compared by index, so reordering either table fails here.
 */
#include <memory>
#include <type_traits>

#include <gtest/gtest.h>

#include "domain/ModulationDivisions.h"
#include "domain/ModulationSnapshot.h"
#include "domain/ModulatorConfig.h"

namespace
{
using namespace zorel::domain;

// Everything the model hands to the audio thread moves as one block copy.
static_assert (std::is_trivially_copyable_v<ModulationSnapshot>);
// The parts are asserted one by one, so a member that ends plain copying is reported at its own
// type and not only at the whole snapshot.
static_assert (std::is_trivially_copyable_v<ModulatorSnapshot>);
static_assert (std::is_trivially_copyable_v<ModulatorConfig>);
static_assert (std::is_trivially_copyable_v<ShapeCurve>);
static_assert (std::is_trivially_copyable_v<RandomDistribution>);
static_assert (std::is_trivially_copyable_v<ModulationRange>);

TEST (ModulatorConfig, DefaultsDescribeAnEmptySlot)
{
    const ModulatorConfig c;
    EXPECT_FALSE (c.active);
    EXPECT_EQ (c.type, ModulatorType::random);
    EXPECT_EQ (c.generation, 0u);
    EXPECT_FALSE (c.bypassed);
    EXPECT_EQ (c.macroValue, 0.0f);

    EXPECT_EQ (c.random.trigger, 0);
    EXPECT_FALSE (c.random.linked);
    EXPECT_FALSE (c.random.sync);
    EXPECT_EQ (c.random.hz, 1.0f);
    EXPECT_EQ (c.random.smooth, 0.0f);
    EXPECT_EQ (c.random.division, 6);
    // The flag is on while the table is all zeros, so a default distribution is recognised by the
    // flag and not by its table.
    EXPECT_TRUE (c.random.distribution.uniform);
    for (float v : c.random.distribution.cdf)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (c.random.distribution.cdf.size(), 513u);

    EXPECT_EQ (c.shape.trigger, 0);
    EXPECT_EQ (c.shape.loop, 1);
    EXPECT_FALSE (c.shape.sync);
    EXPECT_FALSE (c.shape.step);
    EXPECT_EQ (c.shape.hz, 1.0f);
    EXPECT_EQ (c.shape.phase, 0.0f);
    EXPECT_EQ (c.shape.division, 6);
    EXPECT_EQ (c.shape.grid, 16);
    EXPECT_EQ (c.shape.curve, ShapeCurve {});
    EXPECT_EQ (c.shape.curve.count, 2);
    EXPECT_EQ (c.shape.curve.points[1], (ShapePoint { 1, 1, 0, 0.5f }));

    EXPECT_FALSE (c.evolution.enabled);
    EXPECT_EQ (c.evolution.advance, 0);
    EXPECT_TRUE (c.evolution.grainLength);
    EXPECT_EQ (c.evolution.wraps, 4);
}

TEST (ModulatorConfig, TypeNamesAreTheStoredWordsThenTheFixedSlotNames)
{
    const std::string_view expected[] = { "random", "shape", "macroX", "macroY", "macro1", "macro2", "key",
                                          "velocity", "X", "Y", "M1", "M2", "KEY", "VEL" };
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
    // count.
    ASSERT_EQ (modulatorTypeNames.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_EQ (modulatorTypeNames[i], expected[i]);
    // The enum value doubles as the index of the stored word, velocity being 7. The value 8 for
    // unknown would land on "X", so it must not be used to look up a name.
    EXPECT_EQ (modulatorTypeNames[(size_t) ModulatorType::velocity], "velocity");
    EXPECT_EQ ((int) ModulatorType::unknown, 8);
}

TEST (ModulationDivisions, TableAndSyncedRates)
{
    struct Row
    {
        const char* label;
        double beats;
    };
    // Lengths are in quarter notes, with four to a bar. A dotted length is 1.5 times the plain one
    // and a triplet two thirds of it: 1/8D is 0.75 and 1/4T is 2/3.
    const Row rows[kNumModulationDivisions] = {
        { "4 BARS", 16 },     { "2 BARS", 8 },      { "1/1", 4 },         { "1/2", 2 },      { "1/2D", 3 },
        { "1/2T", 4.0 / 3 },  { "1/4", 1 },         { "1/4D", 1.5 },      { "1/4T", 2.0 / 3 }, { "1/8", 0.5 },
        { "1/8D", 0.75 },     { "1/8T", 1.0 / 3 },  { "1/16", 0.25 },     { "1/16D", 0.375 }, { "1/16T", 1.0 / 6 },
        { "1/32", 0.125 },    { "1/32T", 1.0 / 12 }, { "1/64", 0.0625 },  { "1/64T", 1.0 / 24 },
    };
    for (int i = 0; i < kNumModulationDivisions; ++i)
    {
        EXPECT_EQ (modulationDivisions[(size_t) i].label, rows[i].label);
        EXPECT_EQ (modulationDivisions[(size_t) i].beats, rows[i].beats) << rows[i].label;
    }
    EXPECT_EQ (modulationDivisions[(size_t) kDefaultModulationDivision].label, "1/4");

    struct Rate
    {
        double tempo;
        int division;
        double cyclesPerSecond;
    };
    // The rate is tempo / 60 / beats. At 120 BPM there are 2 beats a second, and a 1/64T lasts
    // 1/24 beat, which gives 48 cycles. Tempo and division are each limited before use, so 500 BPM
    // counts as 300 and gives 5.
    const Rate rates[] = {
        { 120, 18, 48.0 },        // 1/64T at 120 BPM
        { 20, 0, 20.0 / 960.0 },  // 4 bars at the slowest tempo
        { 120, 6, 2.0 },          // quarter notes
        { 500, 6, 5.0 },          // tempo limited to 300
        { 5, 6, 20.0 / 60.0 },    // tempo limited to 20
        { 120, -4, 120.0 / 960.0 }, // division limited to 0
        { 120, 99, 48.0 },        // division limited to 18
    };
    for (const auto& r : rates)
        EXPECT_NEAR (tempoSyncedRate (r.tempo, r.division), r.cyclesPerSecond, 1e-12)
            << r.tempo << " BPM, division " << r.division;
}

TEST (ModulationSnapshot, DefaultHasFourteenEmptySlotsAndNoRevision)
{
    // Kept on the heap because each slot carries a 513-entry table and a full set of ranges, which
    // is a lot for a stack.
    const auto snapshot = std::make_unique<ModulationSnapshot>();
    EXPECT_EQ (snapshot->revision, 0u);
    ASSERT_EQ (snapshot->modulators.size(), 14u);
    for (const auto& slot : snapshot->modulators)
    {
        EXPECT_FALSE (slot.config.active);
        // Joining the four words with OR makes one stray bit in any of them fail the check.
        EXPECT_EQ (slot.routed[0] | slot.routed[1] | slot.inverted[0] | slot.inverted[1], 0u);
        for (const auto& range : slot.ranges)
            ASSERT_EQ (range, ModulationRange {});
    }
}

TEST (ModulationSnapshot, RoutedAndInvertedBitsAddressOneTargetEach)
{
    // Chosen around the seam between the two words: 63 is the last bit of the first, 64 the first
    // bit of the second, and 100 is bit 36 of the second.
    for (int t : { 0, 1, 63, 64, 65, 100, 113 })
    {
        SCOPED_TRACE (t);
        ModulatorSnapshot slot;
        slot.setRouted (t, true);
        EXPECT_EQ (slot.routed[(size_t) (t / 64)], std::uint64_t { 1 } << (t % 64));
        // 1 - t / 64 picks the word that must have stayed empty.
        EXPECT_EQ (slot.routed[(size_t) (1 - t / 64)], 0u);
        for (int other = 0; other < kNumModulationTargets; ++other)
            ASSERT_EQ (slot.isRouted (other), other == t);
        EXPECT_FALSE (slot.isInverted (t));

        slot.setInverted (t, true);
        EXPECT_TRUE (slot.isInverted (t));
        slot.setRouted (t, false);
        EXPECT_EQ (slot.routed[0] | slot.routed[1], 0u);
        // Unrouting leaves the inverted bit set, so a target routed again later is still inverted
        // unless that bit is cleared too.
        EXPECT_TRUE (slot.isInverted (t));
    }
}

TEST (ModulationSnapshot, ContributionSpansTheRangeAndInvertsOnRequest)
{
    ModulatorSnapshot slot;
    // Neither target is marked as routed, yet both are expected to give values: contribution goes
    // by range and inversion, and checking the routed bit is left to the caller.
    slot.ranges[20] = { -0.5f, 1.5f };
    slot.ranges[90] = { 0.0f, 12.0f };
    slot.setInverted (90, true);

    struct Case
    {
        int target;
        float v, expected;
    };
    // The value runs from the low to the high end: 0.5 on target 20 gives -0.5 + 0.5 * 2 = 0.5.
    // Inversion uses 1 - v, so 0.25 on target 90 gives 0.75 * 12 = 9.
    const Case cases[] = {
        { 20, 0.0f, -0.5f }, { 20, 0.5f, 0.5f }, { 20, 1.0f, 1.5f },
        { 90, 0.0f, 12.0f }, { 90, 0.25f, 9.0f }, { 90, 1.0f, 0.0f },
        { 5, 0.7f, 0.0f }, // no assignment: a zero range moves nothing
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (slot.contribution (c.target, c.v), c.expected) << "target " << c.target << " v " << c.v;
}
} // namespace
