#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "BlockRunner.h"
#include "dsp/ZorelSpaceReverb.h"

namespace zorel::dsp
{
// Reads the reverb's state so the tests can see what its output hides.
struct ZorelSpaceReverbProbe
{
    static std::vector<float> floatState (const ZorelSpaceReverb& r)
    {
        std::vector<float> all;
        for (const auto& step : r.steps)
            for (const auto& line : step.lines)
                all.insert (all.end(), line.buffer.begin(), line.buffer.end());
        for (const auto& line : r.tank)
            all.insert (all.end(), line.buffer.begin(), line.buffer.end());
        for (const auto* state : { r.lowPass, r.highPass, r.lowPassPrevious })
            all.insert (all.end(), state, state + ZorelSpaceReverb::numChannels);
        return all;
    }

    static double duckEnvelope (const ZorelSpaceReverb& r) { return r.duckEnvelope; }
    static const ZorelSpaceReverb::DiffusionStep& step (const ZorelSpaceReverb& r, int k) { return r.steps[(size_t) k]; }
    static float tankTarget (const ZorelSpaceReverb& r, int i) { return r.tankTarget[i]; }
};
} // namespace zorel::dsp

namespace
{
using zorel::test::Stereo;
using zorel::test::runInBlocks;
using zorel::dsp::ZorelSpaceReverb;
using zorel::dsp::ZorelSpaceReverbProbe;

using zorel::test::valueIndex;

struct Settings
{
    bool enabled = true;
    float size = 0.5f, color = 0, mix = 1, duck = 0;
};

void apply (ZorelSpaceReverb& reverb, const Settings& s)
{
    std::array<float, zorel::domain::kNumExtraFxTargets> v {};
    v[(size_t) valueIndex ("fx_space_enabled")] = s.enabled ? 1.0f : 0.0f;
    v[(size_t) valueIndex ("fx_space_size")] = s.size;
    v[(size_t) valueIndex ("fx_space_color")] = s.color;
    v[(size_t) valueIndex ("fx_space_mix")] = s.mix;
    v[(size_t) valueIndex ("fx_space_duck")] = s.duck;
    reverb.setParameters (v);
}

Stereo run (ZorelSpaceReverb& reverb, const Settings& s, const Stereo& in, int channels = 2, int blockSize = 512)
{
    return runInBlocks (in, channels, blockSize, [&] (juce::dsp::AudioBlock<float> block)
                        {
                            apply (reverb, s);
                            reverb.process (block);
                        });
}

// Seconds to fall by 60 dB, from a least-squares line through the energy of
// 20 ms windows between two times.
double measuredDecaySeconds (const Stereo& out, double rate, double fromSeconds, double toSeconds)
{
    const auto window = (size_t) (0.2 * rate);
    std::vector<double> t, db;
    for (size_t start = (size_t) (fromSeconds * rate); start + window <= (size_t) (toSeconds * rate); start += window)
    {
        double e = 0.0;
        for (size_t i = start; i < start + window; ++i)
            e += (double) out.left[i] * out.left[i] + (double) out.right[i] * out.right[i];
        t.push_back ((double) start / rate);
        db.push_back (10.0 * std::log10 (e + 1.0e-300));
    }
    const double n = (double) t.size();
    double sumT = 0, sumDb = 0, sumTT = 0, sumTDb = 0;
    for (size_t i = 0; i < t.size(); ++i)
        sumT += t[i], sumDb += db[i], sumTT += t[i] * t[i], sumTDb += t[i] * db[i];
    const double slope = (n * sumTDb - sumT * sumDb) / (n * sumTT - sumT * sumT);
    return -60.0 / slope;
}

// The decay bends: modes that live in the shorter lines fade first. Measured over
// the same span of loop passes at every size, it follows 3 × 11.666667^size seconds.
TEST (ZorelSpaceReverb, DecayTimeFollowsTheSize)
{
    struct Case { float size; double expectedSeconds; };
    const Case cases[] = { { 0.0f, 3.0 }, { 0.5f, 10.247 }, { 1.0f, 35.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "size " << c.size);
        constexpr double rate = 22050; // half the work of 44.1 kHz; the decay is the same
        ZorelSpaceReverb reverb;
        reverb.prepare (rate);
        Settings s;
        s.size = c.size;
        run (reverb, s, Stereo (8192));

        const double loopSeconds = (90.0 + 670.0 * c.size) * 1.63475 * 0.001;
        Stereo in ((size_t) (18 * loopSeconds * rate) + 1);
        in.left[0] = in.right[0] = 1.0f;
        const auto out = run (reverb, s, in);
        const double measured = measuredDecaySeconds (out, rate, 2 * loopSeconds, 18 * loopSeconds);
        EXPECT_NEAR (measured, c.expectedSeconds, 0.1 * c.expectedSeconds);
    }
}

double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

// The wet signal ducks by amount × 24 dB × env / (env + 0.125) under the input's
// level and comes back once the input falls silent.
TEST (ZorelSpaceReverb, DuckAttenuatesTheWetSignalWhileInputIsPresent)
{
    struct Case { const char* what; float amount, level; bool steady; double from, to, expectedDb; };
    const Case cases[] = {
        { "full duck, full-scale input", 1, 1.0f, true, 0.1, 0.5, 24.0 / 1.125 },
        { "full duck, half-scale input", 1, 0.5f, true, 0.1, 0.5, 24.0 * 0.5 / 0.625 },
        { "half duck, full-scale input", 0.5f, 1.0f, true, 0.1, 0.5, 12.0 / 1.125 },
        { "no duck", 0, 1.0f, true, 0.1, 0.5, 0.0 },
        { "full duck, tail after an impulse", 1, 1.0f, false, 1.0, 1.5, 0.0 },
    };
    constexpr double rate = 44100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Stereo in ((size_t) (c.to * rate));
        if (c.steady)
            std::fill (in.left.begin(), in.left.end(), c.level), std::fill (in.right.begin(), in.right.end(), -c.level);
        else
            in.left[0] = in.right[0] = c.level;

        const auto wetEnergy = [&] (float duck)
        {
            ZorelSpaceReverb reverb;
            reverb.prepare (rate);
            Settings s;
            s.mix = 0.5f;
            s.duck = duck;
            run (reverb, s, Stereo (4096));
            const auto out = run (reverb, s, in);
            const float dry = std::cos (0.5f * juce::MathConstants<float>::halfPi);
            Stereo wet (out.left.size());
            for (size_t i = 0; i < out.left.size(); ++i)
                wet.left[i] = out.left[i] - in.left[i] * dry, wet.right[i] = out.right[i] - in.right[i] * dry;
            const auto from = (size_t) (c.from * rate), to = (size_t) (c.to * rate);
            return energy (wet.left, from, to) + energy (wet.right, from, to);
        };
        const double attenuationDb = 10.0 * std::log10 (wetEnergy (0.0f) / wetEnergy (c.amount));
        EXPECT_NEAR (attenuationDb, c.expectedDb, 0.05);
    }
}

// A bypassed reverb passes the audio bit for bit. At a mix of 0 it holds its tail:
// once it runs again it continues exactly as if it had never stopped. Switched
// off, it lets go of it: switched on again, it is silent until it is fed.
TEST (ZorelSpaceReverb, BypassPassesAudioUntouchedAndFreezesTheTailOnlyAtMixZero)
{
    struct Case { const char* what; Settings bypassed; };
    Settings mixZero, mixTiny, off;
    mixZero.mix = 0;
    mixTiny.mix = 0.00005f;
    off.enabled = false;
    const Case cases[] = { { "mix 0", mixZero }, { "mix below 0.0001", mixTiny }, { "switched off", off } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Settings on;
        ZorelSpaceReverb paused, reference;
        Stereo first (8820);
        first.left[0] = 1.0f;
        first.right[0] = 0.5f;
        for (auto* r : { &paused, &reference })
        {
            r->prepare (44100);
            run (*r, on, first);
        }
        const double tail = paused.getTailSeconds();

        const auto noise = zorel::test::noise (10000, 11);
        const auto passed = run (paused, c.bypassed, noise);
        EXPECT_EQ (passed.left, noise.left);
        EXPECT_EQ (passed.right, noise.right);
        EXPECT_EQ (paused.getTailSeconds(), tail);

        const auto resumed = run (paused, on, Stereo (20000));
        const auto continued = run (reference, on, Stereo (20000));
        EXPECT_GT (energy (continued.left, 0, 20000), 1.0e-6);
        if (! c.bypassed.enabled)
        {
            EXPECT_EQ (energy (resumed.left, 0, 20000), 0.0);
            EXPECT_EQ (energy (resumed.right, 0, 20000), 0.0);
            continue;
        }
        EXPECT_EQ (resumed.left, continued.left);
        EXPECT_EQ (resumed.right, continued.right);
    }
}

// Switched off, the reverb zeroes the lines it let go of at most 64 samples for
// every sample it is given, and goes on until they are clear; it zeroes only what
// it wrote, so a short sound is gone in a chunk or two.
TEST (ZorelSpaceReverb, SwitchedOffItClearsItsLinesABoundedPieceAtATime)
{
    constexpr double rate = 8000;
    constexpr int chunk = 100, perSample = 64;
    struct Case
    {
        size_t played;
        long leastHeld;
    };
    for (const auto c : { Case { 3 * (size_t) rate, (long) (8 * 2.5 * rate) }, Case { 2000, 8 * 1000 } })
    {
        SCOPED_TRACE (c.played);
        ZorelSpaceReverb reverb;
        reverb.prepare (rate);
        const Settings on;
        run (reverb, on, zorel::test::noise (c.played, 3));

        const auto held = [&reverb]
        {
            const auto state = ZorelSpaceReverbProbe::floatState (reverb);
            return std::count_if (state.begin(), state.end() - 3 * ZorelSpaceReverb::numChannels,
                                  [] (float v) { return v != 0.0f; });
        };
        const auto full = held();
        ASSERT_GT (full, c.leastHeld);

        Settings off;
        off.enabled = false;
        const auto chunks = zorel::test::clearChunkByChunk ([&] { run (reverb, off, Stereo (chunk), 2, chunk); },
                                                     [&] { return reverb.isClearing(); }, held, (long) perSample * chunk);
        EXPECT_FALSE (reverb.isClearing());
        EXPECT_EQ (held(), 0);
        EXPECT_LE (chunks, (int) (full / (perSample * chunk)) + 2);
    }
}

// Switched on again before its lines are clear, the reverb plays from what it is
// given since, exactly as a reverb that never held anything.
TEST (ZorelSpaceReverb, SwitchedOnBeforeItsLinesAreClearItRingsOnlyWithWhatItIsGivenSince)
{
    Settings on;
    on.mix = 0.5f;
    Settings off = on;
    off.enabled = false;
    const auto noise = zorel::test::noise (30000, 5);

    ZorelSpaceReverb used, fresh;
    for (auto* r : { &used, &fresh })
        r->prepare (44100);
    run (used, on, noise);
    run (fresh, on, Stereo (30000));
    run (used, off, Stereo (2205));
    ASSERT_TRUE (used.isClearing());

    // Its lines are clear early on: both ways of reading are heard.
    const auto again = run (used, on, noise);
    const auto reference = run (fresh, on, noise);
    EXPECT_FALSE (used.isClearing());
    EXPECT_EQ (again.left, reference.left);
    EXPECT_EQ (again.right, reference.right);
}

TEST (ZorelSpaceReverb, AMonoBlockIsTheLeftSideOfAStereoOne)
{
    juce::Random random (5);
    Stereo leftOnly (30000);
    for (size_t i = 0; i < 2000; ++i)
        leftOnly.left[i] = random.nextFloat() - 0.5f;

    ZorelSpaceReverb mono, stereo;
    mono.prepare (48000);
    stereo.prepare (48000);
    const Settings s; // the shortest tank line is 425 ms
    const auto fromMono = run (mono, s, leftOnly, 1);
    const auto fromStereo = run (stereo, s, leftOnly, 2);
    EXPECT_EQ (fromMono.left, fromStereo.left);
    EXPECT_GT (energy (fromMono.left, 20000, 30000), 1.0e-4);
}

TEST (ZorelSpaceReverb, UnpreparedReverbLeavesAudioAlone)
{
    ZorelSpaceReverb reverb;
    Stereo in (1000);
    in.left[3] = 0.5f;
    in.right[7] = -0.25f;
    const auto out = run (reverb, Settings {}, in);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST (ZorelSpaceReverb, SizeSetsTheTankDelays)
{
    struct Case { float size; double ms[8]; };
    const Case cases[] = {
        { 0.0f, { 90, 102.33, 116.19, 132.03, 150.21, 170.91, 194.31, 221.04 } },
        { 1.0f, { 760, 864.12, 981.16, 1114.92, 1268.44, 1443.24, 1640.84, 1866.56 } },
    };
    for (const auto& c : cases)
    {
        ZorelSpaceReverb reverb;
        reverb.prepare (48000);
        Settings s;
        s.size = c.size;
        apply (reverb, s);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (ZorelSpaceReverbProbe::tankTarget (reverb, i) / 48.0, c.ms[i], 0.01) << c.size << " line " << i;
    }
}

// Colour -1 closes a low-pass on the repeats, +1 opens a high-pass: the tail of
// an impulse loses its top or its bottom compared with colour 0.
TEST (ZorelSpaceReverb, ColourDarkensOrThinsTheRepeats)
{
    const auto tail = [] (float color)
    {
        ZorelSpaceReverb reverb;
        reverb.prepare (44100);
        Settings s;
        s.size = 0;
        s.color = color;
        run (reverb, s, Stereo (8192));
        Stereo in (44100);
        in.left[0] = in.right[0] = 1.0f;
        const auto out = run (reverb, s, in);
        return std::vector<float> (out.left.begin() + 22050, out.left.end());
    };
    // Share of the energy in the first difference (the top) and in a 64-sample
    // running mean (the bottom).
    const auto shares = [] (const std::vector<float>& x)
    {
        std::vector<double> prefix (x.size() + 1, 0.0);
        for (size_t i = 0; i < x.size(); ++i)
            prefix[i + 1] = prefix[i] + x[i];
        double all = 0, top = 0, bottom = 0;
        for (size_t i = 64; i < x.size(); ++i)
        {
            const double mean = (prefix[i + 1] - prefix[i - 63]) / 64;
            all += (double) x[i] * x[i];
            top += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
            bottom += mean * mean;
        }
        return std::pair { top / all, bottom / all };
    };
    const auto neutral = shares (tail (0.0f)), dark = shares (tail (-1.0f)), thin = shares (tail (1.0f));
    EXPECT_LT (dark.first, 0.1 * neutral.first);
    EXPECT_LT (thin.second, 0.1 * neutral.second);
}

TEST (ZorelSpaceReverb, DiffusionMixesByANaturalOrderHadamardMatrix)
{
    ZorelSpaceReverb::DiffusionStep step;
    for (int i = 0; i < 8; ++i)
    {
        step.lines[(size_t) i].buffer.assign (3, 0.0f); // reads the sample just written
        step.delays[i] = 2;
        step.gains[i] = (i % 3) == 0 ? -1.0f : 1.0f;
    }
    for (int j = 0; j < 8; ++j)
    {
        std::array<float, 8> unit {};
        unit[(size_t) j] = 1.0f;
        const auto column = step.process (unit);
        for (int i = 0; i < 8; ++i)
        {
            const float sign = (std::popcount ((unsigned) (i & j)) % 2) == 0 ? 1.0f : -1.0f;
            EXPECT_NEAR (column[(size_t) i], step.gains[i] * sign / std::sqrt (8.0f), 1.0e-6f) << i << ", " << j;
        }
    }
}

TEST (ZorelSpaceReverb, DiffusionDelaysAreFixedPerSampleRate)
{
    ZorelSpaceReverb a, b, other;
    a.prepare (44100);
    b.prepare (44100);
    other.prepare (96000);
    bool anyDifferent = false;
    for (int k = 0; k < 4; ++k)
    {
        const auto& sa = ZorelSpaceReverbProbe::step (a, k);
        const auto& sb = ZorelSpaceReverbProbe::step (b, k);
        const int length = (int) (44100 * 42.0 * std::pow (0.55, k) * 0.001);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (sa.delays[i], sb.delays[i]);
            EXPECT_EQ (sa.gains[i], sb.gains[i]);
            EXPECT_EQ (std::abs (sa.gains[i]), 1.0f);
            // Line i draws its delay from the i-th eighth of the stage's longest delay.
            EXPECT_GE (sa.delays[i], std::max (1, i * length / 8)) << k << ", " << i;
            EXPECT_LE (sa.delays[i], (i + 1) * length / 8) << k << ", " << i;
            EXPECT_EQ (sa.lines[(size_t) i].buffer.size(), (size_t) sa.delays[i] + 1);
            anyDifferent |= ZorelSpaceReverbProbe::step (other, k).delays[i] * 44100 / 96000 != sa.delays[i];
        }
    }
    EXPECT_TRUE (anyDifferent);
}

TEST (ZorelSpaceReverb, TailEstimateCoversTheDecayDownTo80Decibels)
{
    ZorelSpaceReverb reverb;
    reverb.prepare (44100);
    EXPECT_EQ (reverb.getTailSeconds(), 0.0);
    Settings s;
    s.size = 0;
    run (reverb, s, Stereo (44100));
    // Longest line 221.04 ms + 0.1 s, 28 + 1 passes at a feedback of 0.7123,
    // plus the diffusion's 84.8 ms. In single precision the glide onto the line's
    // new length stops a sample or two short, which the estimate follows.
    EXPECT_NEAR (reverb.getTailSeconds(), 0.32104 * 29 + 0.0847928, 2.0e-3);

    Settings off = s;
    off.mix = 0;
    off.size = 1;
    apply (reverb, off);
    EXPECT_NEAR (reverb.getTailSeconds(), 0.32104 * 29 + 0.0847928, 2.0e-3) << "a bypassed reverb keeps its estimate";
    reverb.reset();
    EXPECT_EQ (reverb.getTailSeconds(), 0.0);
}

using zorel::test::hasSubnormal;

// Whatever the caller's floating-point mode, the decaying tank, the damping and
// the duck follower end in zeros, not in denormals, and a non-finite input sample
// leaves nothing behind.
TEST (ZorelSpaceReverb, SilenceAfterLoudInputLeavesNoDenormals)
{
    // A low rate brings the decay into the denormal range in fewer samples.
    ZorelSpaceReverb reverb;
    reverb.prepare (1000);
    Settings s;
    s.size = 0;
    s.duck = 1;
    run (reverb, s, Stereo (1000));
    juce::Random random (3);
    Stereo loud (2000);
    for (size_t i = 0; i < loud.left.size(); ++i)
        loud.left[i] = random.nextFloat() * 2 - 1, loud.right[i] = random.nextFloat() * 2 - 1;
    loud.left[500] = std::numeric_limits<float>::quiet_NaN();
    loud.right[900] = -std::numeric_limits<float>::infinity();
    run (reverb, s, loud);

    const auto out = run (reverb, s, Stereo (200000));
    EXPECT_FALSE (hasSubnormal (ZorelSpaceReverbProbe::floatState (reverb)));
    EXPECT_NE (std::fpclassify (ZorelSpaceReverbProbe::duckEnvelope (reverb)), FP_SUBNORMAL);
    EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_TRUE (std::all_of (out.right.begin(), out.right.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_EQ (out.left.back(), 0.0f);
    EXPECT_EQ (out.right.back(), 0.0f);
}
} // namespace
