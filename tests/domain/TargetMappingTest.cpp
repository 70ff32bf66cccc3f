/*
 * Checks how TargetMapping converts between a parameter value and a position from 0 to 1, and how
 * modulation is applied to that position. fromNormalised and toNormalised follow one curve per
 * mapping type, and resolveNormalised wraps or clamps a position. evaluateModulation chains them:
 * value to position, add offset / depthScale, resolve, back to value. The cases sit in tables with
 * a tolerance, where 0 asks for an exact result, and loops then test the chain over many bases and
 * offsets.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "domain/TargetMapping.h"

namespace
{
using zorel::domain::MappingType;
using zorel::domain::TargetMapping;

constexpr float belowOne = 0.99999994f; // the largest float below 1

constexpr TargetMapping linearUnit { 0.0f, 1.0f, 1.0f, MappingType::linear, 1.0f, false };
constexpr TargetMapping probe { 0.0f, 1.0f, 1.0f, MappingType::linear, 1.0f, true };
constexpr TargetMapping bipolar { -1.0f, 1.0f, 2.0f, MappingType::linear, 1.0f, false };
constexpr TargetMapping tune { -24.0f, 24.0f, 48.0f, MappingType::linear, 1.0f, false };
constexpr TargetMapping cutoff { 20.0f, 18000.0f, 1.0f, MappingType::exponential, 1.0f, false };
constexpr TargetMapping eqFrequency { 20.0f, 20000.0f, 1.0f, MappingType::exponential, 1.0f, false };
// The power 0.55 is the exponent on the way from value to position; the way back uses 1 / 0.55.
constexpr TargetMapping drive { 1.0f, 8.0f, 1.0f, MappingType::power, 0.55f, false };
constexpr TargetMapping shape { 0.0f, 5.0f, 1.0f, MappingType::integer, 1.0f, false };
constexpr TargetMapping fragment { 5.0f, 5000.0f, 1.0f, MappingType::fragmentTime, 1.0f, false };
// fragmentTime ignores min and max; this one proves it.
constexpr TargetMapping fragmentOddRange { 0.0f, 1.0f, 1.0f, MappingType::fragmentTime, 1.0f, false };
constexpr TargetMapping gain { 0.0f, TargetMapping::maxGain, 1.0f, MappingType::gain, 1.0f, false };
constexpr TargetMapping toggle { 0.0f, 1.0f, 1.0f, MappingType::toggle, 1.0f, false };
// A range other than 0 to 1 shows that a toggle returns its min and max, not a fixed 0 and 1.
constexpr TargetMapping toggleOffset { 2.0f, 7.0f, 1.0f, MappingType::toggle, 1.0f, false };

struct Case
{
    const char* name;
    TargetMapping mapping;
    float input;
    float expected;
    float tolerance; // 0: bit-exact
};

void expectCase (const Case& c, float actual)
{
    SCOPED_TRACE (c.name);
    // Exact comparison is used where a result must not drift at all, such as range ends and
    // wrapped positions.
    if (c.tolerance == 0.0f)
        EXPECT_EQ (actual, c.expected) << "input " << c.input;
    else
        EXPECT_NEAR (actual, c.expected, c.tolerance) << "input " << c.input;
}

TEST (TargetMapping, FromNormalisedFollowsEachCurve)
{
    // Exponential and fragment curves grow by equal factors: half way from 20 to 20000 is the root
    // of 20 x 20000, 632.46, and a third of the way from 5 to 5000 is 5 x 10 = 50. Power gives 1 +
    // 7 x 0.5 to the power 1 / 0.55 = 2.985. Gain has two straight parts in dB, -60 to 0 over the
    // first three quarters and then 0 to +6, so 0.375 is -30 dB and 0.875 is +3 dB, while position
    // 0 is full silence.
    const Case cases[] = {
        { "linear 0", linearUnit, 0.0f, 0.0f, 0 },
        { "linear mid", bipolar, 0.25f, -0.5f, 0 },
        { "linear clamps below", tune, -0.5f, -24.0f, 0 },
        { "linear clamps above", tune, 1.5f, 24.0f, 0 },
        { "exponential 0", cutoff, 0.0f, 20.0f, 0 },
        { "exponential 1", eqFrequency, 1.0f, 20000.0f, 0.01f },
        { "exponential geometric middle", eqFrequency, 0.5f, 632.455532f, 1e-3f },
        { "power 0", drive, 0.0f, 1.0f, 0 },
        { "power 1", drive, 1.0f, 8.0f, 0 },
        { "power mid", drive, 0.5f, 2.98504697f, 1e-5f },
        { "integer rounds ties to even (2.5)", shape, 0.5f, 2.0f, 0 },
        { "integer rounds ties to even (3.5)", shape, 0.7f, 4.0f, 0 },
        { "integer rounds down", shape, 0.45f, 2.0f, 0 },
        { "integer rounds up", shape, 0.55f, 3.0f, 0 },
        { "fragment 0", fragment, 0.0f, 5.0f, 0 },
        { "fragment 1", fragment, 1.0f, 5000.0f, 0 },
        { "fragment geometric middle", fragment, 0.5f, 158.113876f, 1e-3f },
        { "fragment third", fragment, 1.0f / 3.0f, 50.0f, 1e-3f },
        { "fragment ignores min and max", fragmentOddRange, 0.5f, 158.113876f, 1e-3f },
        { "gain 0 is silence", gain, 0.0f, 0.0f, 0 },
        { "gain unity", gain, 0.75f, 1.0f, 0 },
        { "gain -30 dB", gain, 0.375f, 0.0316227766f, 1e-7f },
        { "gain +3 dB", gain, 0.875f, 1.41253754f, 1e-6f },
        { "gain top", gain, 1.0f, TargetMapping::maxGain, 0 },
        { "gain beyond top", gain, 7.0f, TargetMapping::maxGain, 0 },
        { "toggle just below middle", toggle, 0.4999f, 0.0f, 0 },
        { "toggle middle", toggle, 0.5f, 1.0f, 0 },
        { "toggle uses min and max", toggleOffset, 0.2f, 2.0f, 0 },
        { "toggle uses min and max (on)", toggleOffset, 0.9f, 7.0f, 0 },
    };
    for (const auto& c : cases)
        expectCase (c, c.mapping.fromNormalised (c.input));
}

TEST (TargetMapping, ToNormalisedFollowsEachCurve)
{
    // Integer and toggle convert linearly here, without rounding, so 4.5 between 2 and 7 gives
    // 0.5. Inputs outside the range clamp. A gain of 0.0001 is -80 dB, below the -60 dB floor, and
    // gives 0.
    const Case cases[] = {
        { "linear", bipolar, -0.5f, 0.25f, 0 },
        { "linear clamps below", tune, -30.0f, 0.0f, 0 },
        { "linear clamps above", tune, 30.0f, 1.0f, 0 },
        { "exponential geometric middle", eqFrequency, 632.455532f, 0.5f, 1e-6f },
        { "exponential clamps below", cutoff, 1.0f, 0.0f, 0 },
        { "exponential top", cutoff, 18000.0f, 1.0f, 1e-6f },
        { "power", drive, 2.98504697f, 0.5f, 1e-6f },
        { "integer as linear", shape, 3.0f, 0.6f, 1e-7f },
        { "fragment below 5 ms", fragment, 2.0f, 0.0f, 0 },
        { "fragment at 5000 ms", fragment, 5000.0f, 1.0f, 0 },
        { "fragment above 5000 ms", fragment, 9000.0f, 1.0f, 0 },
        { "fragment geometric middle", fragment, 158.113876f, 0.5f, 1e-6f },
        { "fragment ignores min and max", fragmentOddRange, 158.113876f, 0.5f, 1e-6f },
        { "gain unity is three quarters", gain, 1.0f, 0.75f, 0 },
        { "gain silence", gain, 0.0f, 0.0f, 0 },
        { "gain below -60 dB", gain, 0.0001f, 0.0f, 0 },
        { "gain -30 dB", gain, 0.0316227766f, 0.375f, 1e-6f },
        { "gain +3 dB", gain, 1.41253754f, 0.875f, 1e-6f },
        { "gain top", gain, TargetMapping::maxGain, 1.0f, 1e-6f },
        { "gain clamps above", gain, 4.0f, 1.0f, 1e-6f },
        { "toggle as linear", toggleOffset, 4.5f, 0.5f, 0 },
    };
    for (const auto& c : cases)
        expectCase (c, c.mapping.toNormalised (c.input));
}

TEST (TargetMapping, ResolveNormalisedWrapsOrClamps)
{
    // Clamping keeps 1 but wrapping turns it into 0, as both ends of a wrapped range are the same
    // place. A tiny negative position plus 1 rounds to 1 in float, so the result is held at the
    // largest float below 1. NaN becomes 0 when clamped.
    const Case cases[] = {
        { "clamp keeps inside", linearUnit, 0.3f, 0.3f, 0 },
        { "clamp below", linearUnit, -0.2f, 0.0f, 0 },
        { "clamp above", linearUnit, 1.2f, 1.0f, 0 },
        { "clamp keeps 1", linearUnit, 1.0f, 1.0f, 0 },
        { "clamp NaN", linearUnit, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0 },
        { "wrap 1 meets 0", probe, 1.0f, 0.0f, 0 },
        { "wrap above", probe, 1.25f, 0.25f, 0 },
        { "wrap below", probe, -0.25f, 0.75f, 0 },
        { "wrap several turns", probe, 3.5f, 0.5f, 0 },
        { "wrap tiny negative stays below 1", probe, -1e-9f, belowOne, 0 },
    };
    for (const auto& c : cases)
        expectCase (c, c.mapping.resolveNormalised (c.input));
}

// Has two inputs: base in parameter units, and offset in units where depthScale spans the full
// range.
struct ModulationCase
{
    const char* name;
    TargetMapping mapping;
    float base;
    float offset;
    float expected;
    float tolerance;
};

TEST (TargetMapping, EvaluateModulationAddsOffsetsOnTheNormalisedScale)
{
    // Tune with base 0 is position 0.5; an offset of 12 adds 12 / 48 = 0.25, and 0.75 maps back to
    // 12. Integers round after the offset is added: 1 / 5 + 0.3 = 0.5 gives 2.5, then 2. The base
    // is clamped before the offset, so a fragment of 1 starts from the position of 5 and reaches
    // 158.11 with 0.5. With offset 0 the base still runs through both conversions and comes out
    // rounded or limited.
    const ModulationCase cases[] = {
        { "probe wraps past the end", probe, 0.9f, 0.3f, 0.2f, 1e-6f },
        { "probe sum of exactly 1 wraps to 0", probe, 0.9f, 0.1f, 0.0f, 0 },
        { "probe wraps below the start", probe, 0.1f, -0.3f, 0.8f, 1e-6f },
        { "probe never reaches 1", probe, 0.0f, -1e-9f, belowOne, 0 },
        { "unwrapped clamps at the top", linearUnit, 0.9f, 0.3f, 1.0f, 0 },
        { "unwrapped clamps at the bottom", linearUnit, 0.1f, -0.3f, 0.0f, 0 },
        { "tune uses its depth scale", tune, 0.0f, 12.0f, 12.0f, 0 },
        { "tune offset below", tune, 6.0f, -12.0f, -6.0f, 0 },
        { "zoruvezi offset depth 2", bipolar, 0.0f, 0.5f, 0.5f, 0 },
        { "no offset keeps the base", drive, 3.0f, 0.0f, 3.0f, 1e-5f },
        { "no offset clamps the base", cutoff, 25000.0f, 0.0f, 18000.0f, 0.01f },
        { "no offset rounds an integer", shape, 2.4f, 0.0f, 2.0f, 0 },
        { "no offset snaps a toggle", toggle, 0.6f, 0.0f, 1.0f, 0 },
        { "gain unity plus a quarter is the top", gain, 1.0f, 0.25f, TargetMapping::maxGain, 0 },
        { "gain never exceeds +6 dB", gain, 1.0f, 3.0f, TargetMapping::maxGain, 0 },
        { "gain silence stays silent", gain, 0.0f, 0.0f, 0.0f, 0 },
        { "gain pulled to silence", gain, 1.0f, -1.0f, 0.0f, 0 },
        { "fragment below 5 ms acts as 5 ms", fragment, 1.0f, 0.5f, 158.113876f, 1e-3f },
        { "fragment from the middle down", fragment, 158.113876f, -0.5f, 5.0f, 1e-4f },
        { "integer with offset", shape, 1.0f, 0.3f, 2.0f, 0 },
        { "toggle switched on by an offset", toggle, 0.0f, 0.5f, 1.0f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float actual = c.mapping.evaluateModulation (c.base, c.offset);
        if (c.tolerance == 0.0f)
            EXPECT_EQ (actual, c.expected);
        else
            EXPECT_NEAR (actual, c.expected, c.tolerance);
    }
}

TEST (TargetMapping, EvaluateModulationIsTheComposedConversion)
{
    // Callers that convert by hand rely on getting the same bits.
    const TargetMapping mappings[] = { probe, tune, cutoff, drive, shape, fragment, gain, toggle };
    // Bases such as -3 and 9000 lie outside some of these ranges, so the clamping of the base is
    // compared too.
    for (const auto& m : mappings)
        for (float base : { -3.0f, 0.0f, 0.37f, 1.0f, 150.0f, 9000.0f })
            for (float offset : { -0.6f, -0.05f, 0.0f, 0.2f, 0.9f })
            {
                // The order matters: the offset is divided by the depth scale and added before
                // resolving, and any rounding to whole steps comes last.
                const float byHand = m.fromNormalised (m.resolveNormalised (m.toNormalised (base) + offset / m.depthScale));
                EXPECT_EQ (m.evaluateModulation (base, offset), byHand);
            }
}

TEST (TargetMapping, WrappedResultsStayBelowOne)
{
    // The offsets run from -2.74 to 2.74, more than two full turns each way from the middle.
    for (int i = -2000; i <= 2000; ++i)
    {
        const float offset = static_cast<float> (i) * 0.00137f;
        const float v = probe.evaluateModulation (0.5f, offset);
        EXPECT_GE (v, 0.0f);
        EXPECT_LT (v, 1.0f);
    }
}

TEST (TargetMapping, EqualityComparesAllSixFields)
{
    EXPECT_EQ (probe, probe);
    EXPECT_NE (probe, linearUnit); // wrap only

    // The copies below change power, depthScale and type one at a time, so a comparison that skips
    // one of them fails.
    auto other = drive;
    other.power = 0.5f;
    EXPECT_NE (drive, other);
    other = tune;
    other.depthScale = 24.0f;
    EXPECT_NE (tune, other);
    other = toggle;
    other.type = MappingType::integer;
    EXPECT_NE (toggle, other);
}
} // namespace
