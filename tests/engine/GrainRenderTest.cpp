/*
 * Rendered audio is compared sample by sample with a plain model of what one grain should sound
 * like. Most tests fill in a grain spec, let renderOneGrain publish the material and play one note
 * in single mode, and then compute the expected read position, envelope and pan gain for each
 * sample. Ramp materials turn a wrong read position into a wrong level, and constant materials
 * expose the envelope alone. Later tests also read the grain slots and the scheduler's ledger to
 * check when a grain ends and that its slot is given back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineTestSupport.h"

namespace
{
using namespace zorel::test;

// Rises from 0 to 1 with no slope at either end and passes 0.5 at 0.5. It does not clamp, so
// callers must keep x within 0 to 1.
double smoothstep (double x)
{
    return x * x * (3.0 - 2.0 * x);
}

// Models a table of 2048 points read without interpolation. A continuous Hann curve would differ
// by up to about 0.0015, far beyond the tolerance of 1e-5.
double hann (double windowPosition)
{
    // The product is formed in float and then truncated, since double arithmetic could pick the
    // neighbouring entry when the value falls close to a whole number.
    const int index = (int) ((float) windowPosition * 2047.0f);
    return 0.5 - 0.5 * std::cos (2.0 * M_PI * index / 2047.0);
}

// Textbook Catmull-Rom through y0..y3 at fraction f between y1 and y2.
double catmullRom (double y0, double y1, double y2, double y3, double f)
{
    // At f = 0 this gives y1 and at f = 1 it gives y2, so neighbouring segments join without a
    // jump.
    return 0.5 * ((2 * y1) + (-y0 + y2) * f + (2 * y0 - 5 * y1 + 4 * y2 - y3) * f * f + (-y0 + 3 * y1 - 3 * y2 + y3) * f * f * f);
}

// One grain per note (single mode) from the harness's spec.
juce::AudioBuffer<float> renderOneGrain (EngineHarness& h, MaterialAsset::Ptr material, int samples)
{
    // The layer comes from the spec, so the spec must be filled in before this helper is called.
    h.publish (h.spec.layer, std::move (material));
    h.settings (GrainScheduler::clock, true);
    h.noteOn (60);
    return h.render (samples, 128);
}

// Equal-power panning: pan -1 gives the full gain, 0 gives 0.7071 of it and 1 gives nothing.
float leftGain (float gain, float pan)
{
    return gain * (float) std::cos ((pan + 1.0) * M_PI / 4.0);
}

// The sine partner of leftGain; the squares of both sides add up to the squared gain at every pan.
float rightGain (float gain, float pan)
{
    return gain * (float) std::sin ((pan + 1.0) * M_PI / 4.0);
}

// Window shape 3 is Hann and 0 is rectangular. The render runs 100 samples past the grain, so the
// silence after its end is checked too.
TEST (GrainRendering, OneShotGrainsReadTheirMaterialThroughWindowAndPan)
{
    struct Case
    {
        const char* what;
        double position, speed;
        int direction, windowShape;
        float pan;
    };
    const Case cases[] = {
        { "forward, Hann, centre", 1000, 1.0, 1, 3, 0.0f },
        { "backward, Hann, centre", 3000, 1.0, -1, 3, 0.0f },
        { "forward, rectangular, right of centre", 1000, 1.0, 1, 0, 0.5f },
        { "half speed reads between samples", 1000, 0.5, 1, 0, -0.5f },
        { "double speed backward, hard left", 3000, 2.0, -1, 0, -1.0f },
    };
    const double length = 400.0;
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.spec = { .position = c.position, .speed = c.speed, .direction = c.direction, .length = length,
                   .windowShape = c.windowShape, .gain = 0.8f, .pan = c.pan };
        const auto out = renderOneGrain (h, rampAsset(), 500);

        for (int k = 0; k < 500; ++k)
        {
            // On a straight ramp interpolation lands on the line itself, so half speed needs no
            // special case: sample 3 reads position 1001.5 and expects 1.0015 before gains.
            const double x = c.position + c.direction * c.speed * k; // the ramp is 1e-3 per sample
            const double window = c.windowShape == 3 ? hann (k / length) : 1.0;
            const double expectL = k < length ? x * 1e-3 * window * leftGain (0.8f, c.pan) : 0.0;
            // The minus sign reflects the ramp's right channel, which mirrors the left; swapped or
            // merged channels would show at once.
            const double expectR = k < length ? -x * 1e-3 * window * rightGain (0.8f, c.pan) : 0.0;
            ASSERT_NEAR (out.getSample (0, k), expectL, 1e-5) << c.what << " sample " << k;
            ASSERT_NEAR (out.getSample (1, k), expectR, 1e-5) << c.what << " sample " << k;
        }
        EXPECT_FALSE (h.engine->grains[0].active) << c.what;
        EXPECT_EQ (h.engine->scheduler.getFreeCount(), 128) << c.what;
    }
}

// A sine has curvature, so unlike the ramp it tells four-point interpolation from a linear one.
TEST (GrainRendering, InterpolatesWithFourPointsAndReadsMonoOnBothSides)
{
    auto sine = makeAsset (1, 4096, [] (int, int k) { return (float) std::sin (2.0 * M_PI * k / 37.3); });
    EngineHarness h;
    h.spec = { .position = 500.25, .speed = 0.7, .length = 300.0 };
    // The pointer is copied into the helper, so this test still holds the asset when it reads the
    // buffer below.
    const auto out = renderOneGrain (h, sine, 300);
    const float* y = sine->buffer.getReadPointer (0);
    for (int k = 0; k < 300; ++k)
    {
        const double x = 500.25 + 0.7 * k;
        // Position 500.25 gives i = 500 and a fraction of 0.25, with samples 499 to 502 as the
        // four points.
        const int i = (int) std::floor (x);
        const double expected = catmullRom (y[i - 1], y[i], y[i + 1], y[i + 2], x - i) * leftGain (1.0f, 0.0f);
        ASSERT_NEAR (out.getSample (0, k), expected, 2e-6) << k;
        // Exact equality, because one mono read feeds both sides and the centre pan gives them the
        // same gain.
        ASSERT_EQ (out.getSample (0, k), out.getSample (1, k)) << k;
    }
}

// Fades are lengthened to half the grain or 128 samples, whichever is less, but a fade of 0 stays
// off. Where the two together exceed the grain, both shrink by the same factor.
TEST (GrainRendering, FadesLastAtLeastHalfTheGrainUpTo128SamplesAndShareAShortGrain)
{
    struct Case
    {
        const char* what;
        double length, fadeIn, fadeOut;
        std::vector<std::pair<int, double>> envelope; // (age, expected envelope)
    };
    const double s2 = smoothstep (0.2), s4 = smoothstep (0.4), s6 = smoothstep (0.6), s8 = smoothstep (0.8);
    // With 10 samples both fades take 5: age 1 is 1/5 into the fade-in and age 8 is 1/5 from the
    // end, as the fade-out reaches zero on the last sample, age 9. Fades of 300 + 300 on 400 are
    // scaled by 400/600 to 200, so age 100 sits at 0.5.
    const Case cases[] = {
        { "1-sample fades on 10 samples fade over 5", 10, 1, 1,
          { { 0, 0 }, { 1, s2 }, { 2, s4 }, { 3, s6 }, { 4, s8 }, { 5, s8 }, { 6, s6 }, { 7, s4 }, { 8, s2 }, { 9, 0 }, { 10, 0 } } },
        { "300 + 300 on 400 scale to 200 each", 400, 300, 300,
          { { 0, 0 }, { 100, 0.5 }, { 150, smoothstep (0.75) }, { 299, 0.5 }, { 399, 0.0 } } },
        { "no fades and window off: rectangular", 400, 0, 0, { { 0, 1.0 }, { 200, 1.0 }, { 399, 1.0 }, { 400, 0.0 } } },
        { "a long fade-in alone", 1000, 500, 0, { { 0, 0 }, { 250, 0.5 }, { 500, 1.0 }, { 999, 1.0 } } },
    };
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.spec = { .length = c.length, .fadeIn = c.fadeIn, .fadeOut = c.fadeOut };
        const auto out = renderOneGrain (h, constantAsset(), 1100);
        for (const auto& [age, env] : c.envelope)
            EXPECT_NEAR (out.getSample (0, age), env * leftGain (1.0f, 0.0f), 1e-6) << c.what << " age " << age;
    }
}

// The offset a crossfade loop (play style 1) reads at each step: through the
// bounds, then back by the bounds less the crossfade.
std::vector<double> loopOffsets (int direction, double start, double length, double crossfade, int steps)
{
    std::vector<double> offsets;
    double r = start;
    for (int k = 0; k < steps; ++k)
    {
        offsets.push_back (r);
        r += direction;
        // With length 1000 and crossfade 96 the step to 1000 lands on 96, since 1000 - 904 = 96.
        if (r >= length)
            r -= length - crossfade;
        // The backward mirror: the step to -1 lands on 903.
        if (r < 0)
            r += length - crossfade;
    }
    return offsets;
}

// Over 2500 samples the grain jumps twice, at steps 1000 and 1904, so the second pass is checked
// as well as the first.
TEST (GrainRendering, LoopingGrainsCrossfadeIntoTheSampleTheyJumpTo)
{
    const double b0 = 1000.0, len = 1000.0, xf = 96.0;
    for (const int direction : { 1, -1 })
    {
        EngineHarness h;
        // Backward playback begins on the last sample inside the bounds, because b0 + len is
        // already outside.
        h.spec = { .boundsStart = b0, .boundsLength = len, .position = direction > 0 ? b0 : b0 + len - 1,
                   .direction = direction, .playStyle = 1, .length = 2500.0 };
        const auto out = renderOneGrain (h, rampAsset(), 2500);
        const auto offsets = loopOffsets (direction, direction > 0 ? 0 : len - 1, len, xf, 2500);
        EXPECT_EQ (offsets[1000], direction > 0 ? 96.0 : 903.0) << "jumps back by 904";

        for (int k = 0; k < 2500; ++k)
        {
            const double r = offsets[(size_t) k];
            double value = b0 + r;
            // The last 96 offsets blend towards the same distance into the start of the bounds. At
            // the very end the blend would read b0 + 96, which is where the jump lands, so the
            // ramp continues without a step.
            if (direction > 0 && r >= len - xf)
                value += ((b0 + r - (len - xf)) - value) * smoothstep ((r - (len - xf)) / xf);
            // Going backward, the first 96 offsets blend towards the end of the bounds. Offset 0
            // reads b0 + 904 in full, and the jump continues from 903.
            if (direction < 0 && r <= xf)
                value += ((b0 + len - (xf - r)) - value) * smoothstep ((xf - r) / xf);
            ASSERT_NEAR (out.getSample (0, k), value * 1e-3 * leftGain (1.0f, 0.0f), 1e-5) << direction << " sample " << k;
        }
    }
}

// The crossfade is 25 samples on bounds of 100, and the speed of 3 makes the turning points fall
// between reads as well as on them.
TEST (GrainRendering, EdgeFadedGrainsBounceBetweenTheBounds)
{
    const double b0 = 1000.0, len = 100.0, xf = 25.0;
    EngineHarness h;
    h.spec = { .boundsStart = b0, .boundsLength = len, .position = b0, .speed = 3.0, .playStyle = 2, .length = 600.0 };
    const auto out = renderOneGrain (h, rampAsset(), 600);

    int reversals = 0;
    double previous = -1.0;
    int direction = 1;
    for (int k = 0; k < 600; ++k)
    {
        // The travelled distance is folded into a triangle: at step 40 it is 120, which folds back
        // to offset 80.
        const double unfolded = std::fmod (3.0 * k, 2.0 * len);
        const double r = unfolded <= len ? unfolded : 2.0 * len - unfolded;
        const double read = std::min (b0 + r, b0 + len - 1.0); // the last sample of the bounds
        // Silent at both edges and full from 25 samples inwards; offset 80 is 20 from the edge, so
        // the fade is smoothstep(0.8) = 0.896.
        const double fade = smoothstep (std::clamp (std::min (len - r, r) / xf, 0.0, 1.0));
        ASSERT_NEAR (out.getSample (0, k), read * 1e-3 * fade * leftGain (1.0f, 0.0f), 1e-5) << k;
        // A step against the current direction counts as one turn. The starting value of -1 keeps
        // the first sample, which has no predecessor, out of the count.
        if (previous >= 0.0 && (r - previous) * direction < 0.0)
        {
            ++reversals;
            direction = -direction;
        }
        previous = r;
    }
    // Turns fall at each multiple of 100 up to 1700. The last read is at 599 * 3 = 1797, just
    // short of the eighteenth.
    EXPECT_EQ (reversals, 17); // 1800 samples of travel over a 100-sample span
}

// The bounds end at 50, before the planned length of 200. Sample 50 must be exactly silent, and
// the ledger entry must be empty again so the slot can be reused.
TEST (GrainRendering, AOneShotGrainEndsWhereItLeavesItsBounds)
{
    EngineHarness h;
    h.spec = { .boundsStart = 0.0, .boundsLength = 50.0, .length = 200.0 };
    const auto out = renderOneGrain (h, constantAsset(), 100);
    EXPECT_NEAR (out.getSample (0, 49), leftGain (1.0f, 0.0f), 1e-6) << "the last sample inside still sounds";
    EXPECT_EQ (out.getSample (0, 50), 0.0f);
    EXPECT_FALSE (h.engine->grains[0].active);
    EXPECT_EQ (h.engine->scheduler.getLedger()[0], GrainScheduler::LedgerEntry {});
}

// The voice goes at note-off, but the grain plays out its length.
TEST (GrainRendering, GrainsOutliveTheirVoice)
{
    EngineHarness h;
    h.spec = { .length = 1000.0 };
    h.publish (0, constantAsset());
    h.settings (GrainScheduler::clock, true);
    h.noteOn (60);
    h.render (10);
    ASSERT_TRUE (h.noteOff (60));
    const auto out = h.render (1000);
    EXPECT_TRUE (h.engine->voices.empty());
    // Ten samples were already rendered, so index 989 is age 999, the last one of the grain.
    EXPECT_NEAR (out.getSample (0, 989), leftGain (1.0f, 0.0f), 1e-6);
    EXPECT_EQ (out.getSample (0, 990), 0.0f);
}

// The sound fades quickly, but the grain stays active until its planned length, so whatever is
// timed from its end is not moved.
TEST (GrainRendering, ALayerThatStopsBeingPlayableFadesItsGrainsOutAndKeepsTheirTiming)
{
    // Bypass and a solo elsewhere clear the playable flag; clearing the slot also
    // takes the asset. Either way the grain sounding holds its own asset.
    for (const bool cleared : { false, true })
    {
        EngineHarness h;
        h.spec = { .layer = 1, .length = 1000.0 };
        h.publish (0, constantAsset());
        h.publish (1, constantAsset());
        h.settings (GrainScheduler::clock, true);
        h.noteOn (60);
        h.render (100);
        // The final false clears the playable flag; passing the staged asset back changes the flag
        // alone, while nullptr removes the asset as well.
        h.publish (1, cleared ? nullptr : h.engine->getStagedAsset (1), false);
        const auto out = h.render (500);

        // 3 ms at 44.1 kHz is 133 samples, started at the full level.
        const float full = leftGain (1.0f, 0.0f);
        EXPECT_NEAR (out.getSample (0, 0), full, 1e-6) << cleared;
        float largestStep = 0.0f;
        for (int k = 1; k < 140; ++k)
            largestStep = std::max (largestStep, std::abs (out.getSample (0, k) - out.getSample (0, k - 1)));
        // A smoothstep over 133 samples has a steepest step of about 1.5 / 133 of the full level.
        // The limit of 1.6 allows that and rejects a hard cut.
        EXPECT_LT (largestStep, 1.6f * full / 133.0f) << cleared;
        EXPECT_GT (out.getSample (0, 66), 0.3f * full) << cleared;
        EXPECT_EQ (out.getMagnitude (133, 367), 0.0f) << cleared;

        EXPECT_TRUE (h.engine->grains[0].active);
        // 100 + 500 + 400 samples reach age 1000, the length in the spec.
        h.render (400);
        EXPECT_FALSE (h.engine->grains[0].active) << "ends at its length";

        // Playable again, a new grain sounds at once.
        h.publish (1, constantAsset());
        // Single mode launches once per note, so hearing a new grain takes a new note.
        h.noteOff (60);
        h.noteOn (60);
        EXPECT_GT (h.render (200).getMagnitude (0, 50, 150), 0.5f * full) << cleared;
    }
}

// The unified fragment shortens grains that are already playing, without cutting them off: the end
// moves forward and a release leads up to it.
TEST (GrainRendering, TheSharedFragmentReleasesLongerGrainsAndRestoresThem)
{
    struct Case
    {
        const char* what;
        float fragmentMs;
        double sectionTime, fadeOut;
        double end, releaseStart;
    };
    // At 44.1 kHz the minimum release is ceil(3 ms) = 133 samples; the first pass
    // that sees the grain comes at sample 64.
    const Case cases[] = {
        { "5 ms: released over 3 ms", 5.0f, 0.0, 0.0, 221.0, 88.0 },
        { "locked to half the section", 158.113876f, 999.0, 0.0, 500.0, 367.0 },
        { "releases over its own fade-out", 5.0f, 0.0, 300.0, 364.0, 64.0 },
    };
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.engine->parameters.fragmentUnified = true;
        h.engine->parameters.layers[0].fragment = c.fragmentMs;
        h.spec = { .length = 2000.0, .fadeOut = c.fadeOut, .sectionTime = c.sectionTime };
        const auto out = renderOneGrain (h, constantAsset(), 2100);

        // The slot's fields keep their values after the grain has ended, so they can still be read
        // here.
        const auto& g = h.engine->grains[0];
        EXPECT_EQ (g.length, c.end) << c.what;
        EXPECT_EQ (g.releaseStart, c.releaseStart) << c.what;
        const int last = (int) c.end - 1;
        EXPECT_GT (out.getSample (0, (int) c.releaseStart), 0.0f) << c.what;
        EXPECT_NEAR (out.getSample (0, last), 0.0f, 1e-6) << c.what;
        EXPECT_EQ (out.getSample (0, last + 1), 0.0f) << c.what;
        // The release reaches zero on the last sample, end - 1, so its middle lies at (88 + 220) /
        // 2 = 154 in the first case.
        const double halfway = 0.5 * (c.releaseStart + c.end - 1.0);
        if (c.fadeOut == 0.0)
        {
            EXPECT_NEAR (out.getSample (0, (int) halfway), 0.5 * leftGain (1.0f, 0.0f), 0.01) << c.what;
        }
    }

    // Switched off before the release began, the grain gets its planned length back.
    EngineHarness h;
    h.engine->parameters.fragmentUnified = true;
    h.engine->parameters.layers[0].fragment = 5.0f;
    h.spec = { .length = 2000.0 };
    // 70 samples are past the pass at 64 that plans the release, but still before the release
    // starts at 88.
    renderOneGrain (h, constantAsset(), 70);
    EXPECT_EQ (h.engine->grains[0].length, 221.0);
    // The ledger must carry the shortened length too, because the scheduler times launches from
    // it.
    EXPECT_EQ (h.engine->scheduler.getLedger()[0].expectedLength, 221.0);
    h.engine->parameters.fragmentUnified = false;
    const auto out = h.render (2000);
    EXPECT_EQ (h.engine->grains[0].length, 2000.0);
    // An infinite release start means that no release is planned.
    EXPECT_TRUE (std::isinf (h.engine->grains[0].releaseStart));
    EXPECT_NEAR (out.getSample (0, 1000), leftGain (1.0f, 0.0f), 1e-6);
    // After the first 70 samples, index 1930 is age 2000, the first sample past the restored
    // length.
    EXPECT_EQ (out.getSample (0, 1930), 0.0f);
}
} // namespace
