/*
 * Checks how a layer's fragment length is worked out from its base value, a macro and a modulation
 * offset. The base is limited and turned into a position from 0 to 1 on a logarithmic scale, the
 * macro shifts that position, the offset is added, and the result is limited and turned back into
 * milliseconds. The tests look at the position first, then at the milliseconds, then at the case
 * where nothing shifts the base.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "domain/LayerControls.h"

namespace
{
using namespace zorel::domain;

// The fragment scale spelled out: 5 ms to 5000 ms, logarithmic.
double fragmentPosition (double ms)
{
    // The 1000 is the ratio 5000 / 5. The base 158.113876 is 5 times the square root of 1000, so
    // it sits at 0.5, halfway along the scale.
    return std::log (ms / 5.0) / std::log (1000.0);
}

double fragmentMs (double position)
{
    return 5.0 * std::pow (1000.0, position);
}

ZoruveziMacros fragmentMacro (float m)
{
    ZoruveziMacros macros;
    macros.fragment = m;
    return macros;
}

TEST (LayerControls, FragmentMacroMovesThePositionByTheRoomLeft)
{
    struct Case
    {
        float baseMs;
        float macro;
        double position;
    };
    const double middle = fragmentPosition (158.113876);
    // A positive macro covers that share of the way to 1, a negative one that share of the way to
    // 0: from 0.5, a macro of 0.5 gives 0.5 + 0.5 * 0.5 = 0.75 and -0.5 gives 0.25. At 5000 ms no
    // room is left, so 0.7 changes nothing.
    const Case cases[] = {
        { 158.113876f, 0.5f, 0.75 },
        { 158.113876f, -0.5f, 0.25 },
        { 158.113876f, 0.0f, 0.5 },
        { 158.113876f, 1.0f, 1.0 },
        { 158.113876f, -1.0f, 0.0 },
        { 158.113876f, 3.0f, 1.0 },   // the macro is limited to -1..1
        { 158.113876f, -3.0f, 0.0 },
        { 50.0f, 0.25f, fragmentPosition (50) + 0.25 * (1 - fragmentPosition (50)) },
        { 50.0f, -0.25f, fragmentPosition (50) * 0.75 },
        { 3.0f, 0.5f, 0.5 },          // below 5 ms counts as 5 ms
        { 9000.0f, -0.5f, 0.5 },      // above 5000 ms counts as 5000 ms
        { 5000.0f, 0.7f, 1.0 },
    };
    EXPECT_NEAR (middle, 0.5, 1.0e-6);
    for (const auto& c : cases)
        EXPECT_NEAR (layerBaseWithMacro (LayerParameter::fragment, c.baseMs, fragmentMacro (c.macro)), c.position, 2.0e-6)
            << c.baseMs << " ms, macro " << c.macro;
}

TEST (LayerControls, FragmentWithMacroAndOffsetInMilliseconds)
{
    struct Case
    {
        float baseMs;
        float macro;
        float offset;
        double ms;
    };
    // The offset is added to the position after the macro, not scaled by the room left: 0.5 goes
    // to 0.75 by the macro, and an offset of -0.5 then gives 0.25. With 0.3 instead the sum is
    // 1.05, which is limited to 1.
    const Case cases[] = {
        { 158.113876f, 0.5f, 0.0f, fragmentMs (0.75) },   // about 889 ms
        { 158.113876f, -0.5f, 0.0f, fragmentMs (0.25) },  // about 28.1 ms
        { 158.113876f, 0.0f, 0.25f, fragmentMs (0.75) },
        { 158.113876f, 0.5f, -0.5f, fragmentMs (0.25) },
        { 158.113876f, 0.5f, 0.3f, 5000.0 },              // past the end
        { 158.113876f, 0.0f, -0.9f, 5.0 },                // past the start
        { 3.0f, 0.0f, 0.0f, 5.0 },
        { 3.0f, 0.0f, 0.5f, fragmentMs (0.5) },
        { 7000.0f, 0.0f, 0.0f, 5000.0 },
    };
    for (const auto& c : cases)
    {
        const float ms = resolveLayerGrainControl (LayerParameter::fragment, c.baseMs, fragmentMacro (c.macro), c.offset);
        // The tolerance is relative, since an error in position grows with the length: 0.1 ms at
        // 5000 but 0.0001 ms at 5.
        EXPECT_NEAR (ms, c.ms, c.ms * 2.0e-5) << c.baseMs << " ms, macro " << c.macro << ", offset " << c.offset;
    }
    // Plain numbers, so a mistake in the helpers above can't hide here.
    EXPECT_NEAR (resolveLayerGrainControl (LayerParameter::fragment, 158.113876f, fragmentMacro (0.5f), 0.0f), 889.0f, 0.5f);
    EXPECT_NEAR (resolveLayerGrainControl (LayerParameter::fragment, 158.113876f, fragmentMacro (-0.5f), 0.0f), 28.1f, 0.05f);
}

TEST (LayerControls, WithoutMacroOrOffsetTheBaseIsOnlyClamped)
{
    // Exact equality: the value must not pass through the logarithm and back.
    for (float ms : { 5.0f, 12.345678f, 158.113876f, 777.77771f, 4999.999f, 5000.0f })
        EXPECT_EQ (resolveLayerGrainControl (LayerParameter::fragment, ms, {}, 0.0f), ms);
    EXPECT_EQ (resolveLayerGrainControl (LayerParameter::fragment, 3.0f, {}, 0.0f), 5.0f);
    EXPECT_EQ (resolveLayerGrainControl (LayerParameter::fragment, 9000.0f, {}, 0.0f), 5000.0f);

    // The other Zoruvezi offsets are not the fragment's macro.
    ZoruveziMacros others;
    // Large values, so that a leak into the fragment would show.
    others.probe = 1.0f;
    others.magnify = -1.0f;
    others.pitch = 12.0f;
    EXPECT_EQ (resolveLayerGrainControl (LayerParameter::fragment, 12.345678f, others, 0.0f), 12.345678f);
    EXPECT_NEAR (layerBaseWithMacro (LayerParameter::fragment, 158.113876f, others), 0.5f, 1.0e-6f);
}
} // namespace
