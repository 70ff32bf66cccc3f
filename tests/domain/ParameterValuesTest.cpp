/*
 * Checks the record of parameter values in its two starting states, and the conversions from raw
 * floats and host tempo to the types it holds. One state is what absent parameters fall back to,
 * the other is a record nobody has filled yet. They share most fields, which one helper checks for
 * both, and each test then adds the fields that differ. The conversions are tried at their limits
 * and with values that are not numbers.
 */
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "domain/ParameterValues.h"

namespace
{
using zorel::domain::ParameterValues;
namespace conv = zorel::domain::parameterConversion;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The exceptions are rangeEnd, gain, root, playStyle and hasMacroValues. A new field with the same
// default in both states belongs here; one that differs belongs in both tests below.
void expectMissingValuesOutsideTheFiveExceptions (const ParameterValues& v)
{
    for (const auto& layer : v.layers)
    {
        EXPECT_EQ (layer.fragment, 158.113876f);
        EXPECT_EQ (layer.fadeIn, 0.0f);
        EXPECT_EQ (layer.fadeOut, 0.0f);
        EXPECT_EQ (layer.pan, 0.0f);
        EXPECT_EQ (layer.direction, 0.0f);
        EXPECT_EQ (layer.shape, 3);
    }
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (v.rangeStart[(size_t) i], 0.0f);
        EXPECT_EQ (v.probe[(size_t) i], 0.0f);
        EXPECT_EQ (v.magnify[(size_t) i], 0.0f);
        EXPECT_EQ (v.tune[(size_t) i], 0.0f);
    }

    // Gathered for one loop, so a failure shows the wrong value but not which field held it.
    const float zeroFloats[] = { v.materialSelector, v.materialRandomness, v.zoruveziProbe, v.zoruveziMagnify,
                                 v.zoruveziFragment,  v.zoruveziPitch,      v.zoruveziFadeIn, v.zoruveziFadeOut,
                                 v.zoruveziPan,       v.zoruveziDrift,      v.grainCloudX,    v.grainCloudY,
                                 v.macro1,            v.macro2 };
    for (float f : zeroFloats)
        EXPECT_EQ (f, 0.0f);

    EXPECT_EQ (v.zoruveziShape, 0);
    EXPECT_FALSE (v.fragmentUnified);
    EXPECT_EQ (v.density, 0.5f);
    EXPECT_EQ (v.character, 0.5f);
    EXPECT_EQ (v.schedulerMode, 0);
    EXPECT_FALSE (v.schedulerSingle);
    EXPECT_EQ (v.schedulerQuantize, 0);
    EXPECT_EQ (v.zoruveziWidth, 1.0f);
    EXPECT_FALSE (v.spawnSyncMode);
    EXPECT_EQ (v.spawnSyncRate, 3);
    EXPECT_EQ (v.tempo, 120.0);
    EXPECT_FALSE (v.droneMode);
}

TEST (ParameterValues, MissingParametersGiveTheirFallbacks)
{
    // Being constexpr, this also requires whenMissing to stay usable at compile time.
    constexpr auto missing = ParameterValues::whenMissing();
    expectMissingValuesOutsideTheFiveExceptions (missing);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (missing.rangeEnd[(size_t) i], 1.0f);
        EXPECT_EQ (missing.gain[(size_t) i], 1.0f);
        EXPECT_EQ (missing.root[(size_t) i], 60);
        EXPECT_EQ (missing.playStyle[(size_t) i], 1);
    }
    EXPECT_TRUE (missing.hasMacroValues);
}

TEST (ParameterValues, UnfilledRecordIsSilent)
{
    // Before the first block the engine must not play: no region, no gain.
    const ParameterValues unfilled;
    expectMissingValuesOutsideTheFiveExceptions (unfilled);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (unfilled.rangeEnd[(size_t) i], 0.0f);
        EXPECT_EQ (unfilled.gain[(size_t) i], 0.0f);
        EXPECT_EQ (unfilled.root[(size_t) i], 0);
        EXPECT_EQ (unfilled.playStyle[(size_t) i], 0);
    }
    EXPECT_FALSE (unfilled.hasMacroValues);
}

TEST (ParameterValues, FlagsAreOnAboveOneHalf)
{
    // Exactly 0.5 is off. NaN is off as well, as it compares false with everything.
    const std::pair<float, bool> cases[] = { { 0.0f, false }, { 0.5f, false }, { 0.5001f, true },
                                             { 1.0f, true },  { -1.0f, false }, { nan, false } };
    for (const auto& [raw, on] : cases)
        EXPECT_EQ (conv::flag (raw), on) << raw;
}

TEST (ParameterValues, IntegersTruncateTowardZero)
{
    // Converting a float that doesn't fit an int is undefined in C++, so truncate has to catch
    // these itself: NaN becomes 0 and 1e10 or -1e10 the nearest int limit. Dropping the fraction
    // moves toward zero, so -2.7 gives -2 and not -3.
    const std::pair<float, int> cases[] = {
        { 2.9999f, 2 }, { 3.0f, 3 },   { -0.5f, 0 },  { -2.7f, -2 }, { 127.0f, 127 }, { 0.0f, 0 },
        { nan, 0 },     { 1e10f, std::numeric_limits<int>::max() },  { -1e10f, std::numeric_limits<int>::min() },
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ (conv::truncate (raw), expected) << raw;

    struct Clamped
    {
        float raw;
        int lo, hi, expected;
    };
    // The limits are inclusive, and the fraction is dropped, not rounded: 2.9999 stays mode 2
    // although 3 is allowed. A quantize value of 3.0 is past its top and comes back as 2.
    const Clamped clamped[] = {
        { 5.0f, 0, conv::maxSchedulerMode, 3 },
        { -1.0f, 0, conv::maxSchedulerMode, 0 },
        { 2.9999f, 0, conv::maxSchedulerMode, 2 },
        { 2.7f, 0, conv::maxSchedulerQuantize, 2 },
        { 3.0f, 0, conv::maxSchedulerQuantize, 2 },
        { nan, 0, conv::maxSchedulerMode, 0 },
    };
    for (const auto& c : clamped)
        EXPECT_EQ (conv::truncateClamped (c.raw, c.lo, c.hi), c.expected) << c.raw;
}

TEST (ParameterValues, TempoIsTheHostsWithinTwentyToThreeHundred)
{
    // No tempo and NaN both give the 120 fallback, while infinity still compares as large and is
    // limited to 300. A check for finite values alone would wrongly send infinity to 120.
    const std::pair<std::optional<double>, double> cases[] = {
        { std::nullopt, 120.0 },
        { 400.0, 300.0 },
        { 5.0, 20.0 },
        { 133.25, 133.25 },
        { 20.0, 20.0 },
        { 300.0, 300.0 },
        { std::numeric_limits<double>::quiet_NaN(), 120.0 },
        { std::numeric_limits<double>::infinity(), 300.0 },
    };
    // The -1 only labels the case without a host tempo in the failure message.
    for (const auto& [host, expected] : cases)
        EXPECT_EQ (conv::tempo (host), expected) << (host ? *host : -1.0);
}
} // namespace
