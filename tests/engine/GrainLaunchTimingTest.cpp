/*
 * Launch timing is measured from the outside: each case builds a fresh harness, publishes a
 * material, applies settings and controls, plays notes, renders, and then reads the sample
 * positions collected in h.launches. Those positions are compared with the period that mode,
 * density, tempo and grain length should give. Further cases cover the character control, launches
 * that fail or have no material, and the limits of 32 voices and 128 grains. The set-up has to
 * come before noteOn, because the first launch is expected at sample 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestSupport.h"

namespace
{
using namespace zorel::test;

// An aggregate filled by position, so cases without sync stop after the period and take the
// defaults for tempo, quantise and rate. startVoice does not read what, period or rate; a test
// that does not compare against the period passes 0 for it.
struct Timing
{
    const char* what;
    int mode;
    float density;
    double grainLength;
    double period; // samples between launch starts
    bool sync = false;
    double tempo = 120.0;
    // 0 is straight, 1 dotted and 2 triplet: a quarter at 120 is 22050, 33075 or 14700 samples at
    // 44.1 kHz.
    int quantise = 0;
    double rate = 44100.0;
};

// One voice, grains of a known length from a long constant material.
EngineHarness& startVoice (EngineHarness& h, const Timing& c, float character = 0.5f)
{
    // Material and bounds are far longer than the longest grain used here, 4410 samples, so a
    // grain ends by its own length and not by running out of bounds.
    h.publish (0, constantAsset (0.1f, 400000, 1));
    h.spec = { .boundsLength = 400000.0, .length = c.grainLength };
    h.settings (c.mode, false, c.sync, c.tempo, c.quantise);
    h.controls (c.density, character);
    h.noteOn (60);
    return h;
}

// Character stays at its default of 0.5, where launches are neither gated nor jittered, so the
// positions must be plain multiples of the period.
TEST (GrainLaunchTiming, EveryModeLaunchesAtThePeriodItsSettingsGive)
{
    using S = GrainScheduler;
    // Cloud and Weave divide the grain length by an overlap, so 4000 samples at overlap 2.5 launch
    // every 1600. Chain counts from the previous grain: below density 0.5 it adds a gap after the
    // end, above it the next launch moves into the grain, down to 25 % at density 1.
    const Timing cases[] = {
        { "Clock, density 0: 2000 ms", S::clock, 0.0f, 4000, 88200.0 },
        { "Clock, density 0.5: 125 ms", S::clock, 0.5f, 4000, 5512.5 },
        { "Clock, density 0.875: 35 ms", S::clock, 0.875f, 4000, 1543.5 },
        { "Clock, density 1: 20 ms", S::clock, 1.0f, 4000, 882.0 },
        { "Clock at 48 kHz, density 0.5", S::clock, 0.5f, 4000, 6000.0, false, 120, 0, 48000.0 },
        { "synced quarter at 120", S::clock, 0.5f, 4000, 22050.0, true },
        { "synced dotted quarter", S::clock, 0.5f, 4000, 33075.0, true, 120, 1 },
        { "synced triplet quarter", S::clock, 0.5f, 4000, 14700.0, true, 120, 2 },
        { "synced quarter at 90", S::clock, 0.5f, 4000, 29400.0, true, 90 },
        { "synced 1/32 at 120", S::clock, 1.0f, 4000, 2756.25, true },
        { "Cloud, density 0: overlap 1/4", S::cloud, 0.0f, 4410, 17640.0 },
        { "Cloud, density 0.5: overlap 1", S::cloud, 0.5f, 4410, 4410.0 },
        { "Cloud, density 1: overlap 64", S::cloud, 1.0f, 4410, 4410.0 / 64.0 },
        { "Chain, density 0: a gap of two grains", S::chain, 0.0f, 4000, 12000.0 },
        { "Chain, density 0.25: a gap of one grain", S::chain, 0.25f, 4000, 8000.0 },
        { "Chain, density 0.5: the sample after the end", S::chain, 0.5f, 4000, 4000.0 },
        { "Chain, density 0.8: at 55 % of the grain", S::chain, 0.8f, 4000, 2200.0 },
        { "Chain, density 1: at 25 % of the grain", S::chain, 1.0f, 4000, 1000.0 },
        { "Weave, density 0.25: waits a period", S::weave, 0.25f, 4000, 8000.0 },
        { "Weave, density 0.5: at the end", S::weave, 0.5f, 4000, 4000.0 },
        { "Weave, density 0.625: overlap 2.5", S::weave, 0.625f, 4000, 1600.0 },
        { "Weave, density 0.75: overlap 4", S::weave, 0.75f, 4000, 1000.0 },
        { "Weave, density 1: overlap 64", S::weave, 1.0f, 4000, 62.5 },
    };
    constexpr int launches = 6;
    for (const auto& c : cases)
    {
        EngineHarness h (c.rate);
        startVoice (h, c);
        // Stopping half a period after the last expected launch leaves equal slack on both sides.
        // With a period of 882, 4851 samples are rendered; launch 5 falls at 4410 and the next
        // one, at 5292, is not reached.
        h.render ((int) std::ceil ((launches - 0.5) * c.period), 512);

        ASSERT_EQ (h.launches.size(), (size_t) launches) << c.what;
        // Positions are compared with k * period and not with the previous launch, so rounding
        // must not add up. Rounding 5512.5 up at each launch would be 2.5 samples off by launch 5
        // and fail the tolerance of one.
        for (int k = 0; k < launches; ++k)
            EXPECT_NEAR ((double) h.launches[(size_t) k], k * c.period, 1.0) << c.what << ", launch " << k;
    }
}

// Below 0.5 character lowers the chance that a launch happens; at 1 it keeps every launch but
// moves it in time.
TEST (GrainLaunchTiming, CharacterGatesLaunchesAndAddsJitter)
{
    using S = GrainScheduler;
    // Character 0 gates every launch event away: Clock and Cloud skip, Chain and Weave rest.
    for (const int mode : { S::clock, S::cloud, S::chain, S::weave })
    {
        EngineHarness h;
        startVoice (h, { "", mode, 1.0f, 2000, 0 }, 0.0f);
        h.render (50000, 512);
        EXPECT_TRUE (h.launches.empty()) << mode;
    }

    // Character 0.25 passes each period with probability 1/2.
    {
        EngineHarness h;
        startVoice (h, { "", S::clock, 1.0f, 100, 882.0 }, 0.25f);
        // 400 chances at 1/2 give 200 launches on average with a standard deviation of 10, so the
        // limits of 150 and 250 lie five deviations away.
        h.render (882 * 400, 512);
        EXPECT_GT (h.launches.size(), 150u);
        EXPECT_LT (h.launches.size(), 250u);
    }

    // Character 1 in Clock: one launch per period, late by up to 0.49 of it.
    {
        EngineHarness h;
        const double period = 882.0;
        startVoice (h, { "", S::clock, 1.0f, 100, period }, 1.0f);
        // Even the last launch, at most 0.49 of a period late, falls before the end of period 199,
        // so the count is exactly 200 despite the jitter.
        h.render ((int) (period * 200), 512);
        ASSERT_EQ (h.launches.size(), 200u);
        double earliest = period, latest = 0.0;
        for (size_t k = 0; k < h.launches.size(); ++k)
        {
            // Lateness is taken from the undisturbed grid. If one launch's delay pushed the
            // following ones back, it would soon exceed the limit of 0.49.
            const double late = (double) h.launches[k] - (double) k * period;
            EXPECT_GE (late, 0.0) << k;
            EXPECT_LE (late, 0.49 * period + 1.0) << k;
            earliest = std::min (earliest, late);
            latest = std::max (latest, late);
        }
        EXPECT_GT (latest - earliest, 0.3 * period) << "the jitter spreads";
    }

    // Character 1 in Chain: the gap varies by +-50 %.
    {
        EngineHarness h;
        const double length = 1000.0; // density 0.25: a gap of one grain
        startVoice (h, { "", S::chain, 0.25f, length, 0 }, 1.0f);
        h.render (200000, 512);
        // Spacing is 1500 to 2500 samples, so 200000 samples hold at least 80 launches; this
        // guards against judging the spread on too few.
        ASSERT_GT (h.launches.size(), 50u);
        double shortest = 1e9, longest = 0.0;
        for (size_t k = 1; k < h.launches.size(); ++k)
        {
            // Chain times its gap from the end of the grain, so the grain length is taken off the
            // distance between two starts. What remains must lie between 500 and 1500.
            const double gap = (double) (h.launches[k] - h.launches[k - 1]) - length;
            shortest = std::min (shortest, gap);
            longest = std::max (longest, gap);
        }
        EXPECT_GE (shortest, 0.5 * length - 1.0);
        EXPECT_LE (longest, 1.5 * length + 1.0);
        EXPECT_GT (longest - shortest, 0.5 * length);
    }
}

// A failed launch is still recorded in h.launches, while a missing material stops the launch
// before the harness is asked for a grain.
TEST (GrainLaunchTiming, ALaunchThatFindsNothingToPlayRests)
{
    using S = GrainScheduler;
    struct Case
    {
        const char* what;
        int mode;
        bool publish;
        bool succeeds;
        size_t attempts; // in 20000 samples
    };
    // Clock tries at 0, 882 and so on up to 22 * 882 = 19404, which makes 23. Chain waits 0.112 s,
    // or 4939.2 samples, because no grain has replaced the voice's initial grain length with the
    // 1000 in the spec; its fifth try comes near 19757.
    const Case cases[] = {
        { "Clock waits without a material", S::clock, false, true, 0 },
        { "Chain without a material rests and retries", S::chain, false, true, 0 },
        { "Clock keeps its period when the launch fails", S::clock, true, false, 23 },
        { "Chain rests one grain length (0.112 s) and retries", S::chain, true, false, 5 },
    };
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.launchSucceeds = c.succeeds;
        if (c.publish)
            h.publish (0, constantAsset());
        h.spec.length = 1000.0;
        h.settings (c.mode);
        h.controls (1.0f, 0.5f); // Clock: 882 samples; Chain at density 1 has no gap
        h.noteOn (60);
        h.render (20000, 512);
        EXPECT_EQ (h.launches.size(), c.attempts) << c.what;
        // A failed launch must leave its slot in the pool, or repeated retries would use the pool
        // up.
        EXPECT_EQ (h.engine->scheduler.getLiveCount(), 0) << c.what;
    }
}

TEST (GrainLaunchTiming, TheThirtyThirdNoteIsDroppedAndAFullPoolLaunchesNothing)
{
    EngineHarness h;
    h.publish (0, constantAsset (0.01f));
    h.spec.boundsLength = 1.0e6; // reads clamp to the material; the grain never leaves its bounds
    // Longer than the whole render, so no grain ends and no slot comes back while the pool fills.
    h.spec.length = 100000.0;
    h.controls (1.0f);
    for (int n = 0; n < 32; ++n)
        ASSERT_NE (h.noteOn (30 + n), 0u) << n;
    // A handle of 0 means that no voice was given; the refused note must not leave an entry in the
    // voice list either.
    EXPECT_EQ (h.noteOn (100), 0u);
    EXPECT_EQ (h.engine->voices.size(), 32u);

    // Four rounds of 32, at 0, 882, 1764 and 2646, take all 128 slots. The fifth round at 3528
    // finds none, and the launch count must stay at 128.
    h.render (882 * 5, 512); // 32 voices launch every 882 samples: the pool fills
    EXPECT_EQ (h.engine->scheduler.getFreeCount(), 0);
    EXPECT_EQ (h.engine->scheduler.getLiveCount(), 128);
    EXPECT_EQ (h.launches.size(), 128u) << "a launch without a free slot asks for no grain";
}
} // namespace
