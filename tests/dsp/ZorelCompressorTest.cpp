#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "BlockRunner.h"
#include "dsp/ZorelCompressor.h"

namespace zorel::dsp
{
// Reads the compressor's detector state so the tests can see what its output hides.
struct ZorelCompressorProbe
{
    static double peakRelease (const ZorelCompressor& c) { return c.peakPath.release; }

    static std::vector<double> detectorState (const ZorelCompressor& c)
    {
        std::vector<double> all { c.meanSquare[0], c.meanSquare[1] };
        for (const auto* f : { &c.peakPath, &c.gluePath })
            all.insert (all.end(), { f->average, f->release, f->attack, f->out });
        for (size_t k = 0; k < c.windowCount; ++k)
            all.push_back (c.peakWindow[(c.windowHead + k) % c.peakWindow.size()].value);
        return all;
    }
};
} // namespace zorel::dsp

namespace
{
using zorel::test::Stereo;
using zorel::test::runInBlocks;
using zorel::dsp::ZorelCompressor;
using zorel::dsp::ZorelCompressorProbe;

constexpr int peak = 0, glue = 1;

struct Settings
{
    bool enabled = true;
    float inputDb = 0, thresholdDb = -12, ratio = 4, attackMs = 1, releaseMs = 50;
    bool autoGain = false;
    int mode = peak;
};

void apply (ZorelCompressor& c, const Settings& s)
{
    c.setParameters (s.enabled, s.inputDb, s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.autoGain, s.mode);
}

ZorelCompressor prepared (double rate, const Settings& s)
{
    ZorelCompressor c;
    c.prepare (rate);
    apply (c, s);
    c.reset();
    return c;
}

// Runs the signal through in chunks, settings applied before each as the effects
// chain does; the meters are kept as the largest of all chunks, as the shared
// meters are raised.
struct Run
{
    Stereo out;
    ZorelCompressor::MeterValues meters;
};

Run run (ZorelCompressor& c, const Settings& s, const Stereo& in, bool metersEnabled = false, int channels = 2, int blockSize = 480)
{
    ZorelCompressor::MeterValues meters;
    auto out = runInBlocks (in, channels, blockSize, [&] (juce::dsp::AudioBlock<float> block)
                            {
                                apply (c, s);
                                c.process (block, metersEnabled);
                                const auto m = c.getMeterValues();
                                meters.inputLeft = std::max (meters.inputLeft, m.inputLeft);
                                meters.inputRight = std::max (meters.inputRight, m.inputRight);
                                meters.gainReductionDb = std::max (meters.gainReductionDb, m.gainReductionDb);
                            });
    return { std::move (out), meters };
}

// A 1 kHz sine at 48 kHz: its peaks fall on samples, so the peak detector and
// the RMS detector both see the amplitude.
Stereo sine (size_t length, double levelDb)
{
    Stereo s (length);
    const auto amplitude = std::pow (10.0, levelDb / 20.0);
    for (size_t i = 0; i < length; ++i)
        s.left[i] = s.right[i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * (double) i / 48.0));
    return s;
}

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

// Steady-state gain in dB of a steady sine at levelDb.
double steadyGainDb (const Settings& s, double levelDb)
{
    auto c = prepared (48000, s);
    const auto in = sine (48000, levelDb);
    const auto out = run (c, s, in).out;
    return 20.0 * std::log10 (rms (out.left, 43200, 48000) / rms (in.left, 43200, 48000));
}

TEST (ZorelCompressor, StaticCurveFollowsThresholdRatioAndKnee)
{
    struct Case { int mode; float thresholdDb, ratio, inputDb; double levelDb, expectedGainDb; };
    const Case cases[] = {
        // Peak: 6 dB knee, slope 0.75.
        { peak, -12, 4, 0, -30, 0.0 },
        { peak, -12, 4, 0, -15, 0.0 },            // knee starts 3 dB below
        { peak, -12, 4, 0, -13, -0.25 },          // 0.75 × 2² / 12
        { peak, -12, 4, 0, -12, -0.5625 },        // 0.75 × 3² / 12
        { peak, -12, 4, 0, -10, -1.5625 },        // 0.75 × 5² / 12
        { peak, -12, 4, 0, -9, -2.25 },           // knee ends 3 dB above
        { peak, -12, 4, 0, 0, -9.0 },
        { peak, -6, 2, 0, -3, -1.5 },
        // Glue: 12 dB knee.
        { glue, -12, 4, 0, -18, 0.0 },
        { glue, -12, 4, 0, -15, -0.28125 },       // 0.75 × 3² / 24
        { glue, -12, 4, 0, -12, -1.125 },         // 0.75 × 6² / 24
        { glue, -12, 4, 0, -9, -2.53125 },        // 0.75 × 9² / 24
        { glue, -12, 4, 0, -6, -4.5 },
        { glue, -24, 20, 0, 0, -22.8 },
        // Ratio 1 never reduces.
        { peak, -24, 1, 0, 0, 0.0 },
        { glue, -24, 1, 0, 0, 0.0 },
        // The input gain comes first: -18 dB with +6 dB sits at the threshold.
        { peak, -12, 4, 6, -18, 6.0 - 0.5625 },
        { glue, -12, 4, -6, -6, -6.0 - 1.125 },
    };
    for (const auto& c : cases)
    {
        Settings s;
        s.mode = c.mode;
        s.thresholdDb = c.thresholdDb;
        s.ratio = c.ratio;
        s.inputDb = c.inputDb;
        EXPECT_NEAR (steadyGainDb (s, c.levelDb), c.expectedGainDb, 0.03)
            << (c.mode == peak ? "Peak" : "Glue") << " threshold " << c.thresholdDb << " ratio " << c.ratio
            << " input " << c.inputDb << " level " << c.levelDb;
    }
}

// Auto gain makes up half the reduction a full-scale signal would get.
TEST (ZorelCompressor, AutoGainMakesUpHalfTheFullScaleReduction)
{
    struct Case { int mode; float thresholdDb, ratio; double levelDb, expectedGainDb; };
    const Case cases[] = {
        { peak, 0, 4, -60, 0.28125 },     // 0.75 × 3² / 12 = 0.5625, halved
        { peak, -1, 4, -60, 0.5 },        // 0.75 × 4² / 12 = 1
        { glue, 0, 4, -60, 0.5625 },      // 0.75 × 6² / 24 = 1.125
        { glue, -24, 20, -60, 11.4 },     // 0.95 × 24 = 22.8
        { peak, -24, 20, -60, 11.4 },
        { peak, -12, 1, -60, 0.0 },
        { peak, -12, 4, 0, 4.5 - 9.0 },   // full scale: half made up
    };
    for (const auto& c : cases)
    {
        Settings s;
        s.mode = c.mode;
        s.thresholdDb = c.thresholdDb;
        s.ratio = c.ratio;
        s.autoGain = true;
        EXPECT_NEAR (steadyGainDb (s, c.levelDb), c.expectedGainDb, 0.03)
            << (c.mode == peak ? "Peak" : "Glue") << " threshold " << c.thresholdDb << " ratio " << c.ratio;
        s.autoGain = false;
        EXPECT_NEAR (steadyGainDb (s, -60), 0.0, 1.0e-4) << "without auto gain nothing is made up";
    }
}

// The meters are measured only when asked for, which the chain does only while an
// editor exists; each chunk starts them from zero.
TEST (ZorelCompressor, MetersAreMeasuredOnlyWhenAsked)
{
    Settings s;
    s.inputDb = 6;
    Stereo loud (9600, 0.5f, -0.25f); // steady: peak 0.5 / 0.25, Peak reduction at +0 / -6 dBFS after the gain
    const double gain = std::pow (10.0, 6.0 / 20.0);
    const double expectedReduction = 0.75 * (20.0 * std::log10 (0.5 * gain) + 12.0);

    struct Case { const char* what; bool enabled, meters; double left, right, reduction; };
    const Case cases[] = {
        { "no editor", true, false, 0, 0, 0 },
        { "editor", true, true, 0.5 * gain, 0.25 * gain, expectedReduction },
        { "switched off, no editor", false, false, 0, 0, 0 },
        { "switched off, editor: input meters still move", false, true, 0.5 * gain, 0.25 * gain, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Settings t = s;
        t.enabled = c.enabled;
        auto comp = prepared (48000, t);
        const auto result = run (comp, t, loud, c.meters);
        EXPECT_NEAR (result.meters.inputLeft, c.left, 1.0e-5);
        EXPECT_NEAR (result.meters.inputRight, c.right, 1.0e-5);
        EXPECT_NEAR (result.meters.gainReductionDb, c.reduction, 0.01);

        // A silent chunk afterwards reads zero again.
        run (comp, t, Stereo (480), c.meters);
        const auto after = comp.getMeterValues();
        EXPECT_EQ (after.inputLeft, 0.0f);
        EXPECT_EQ (after.inputRight, 0.0f);
        EXPECT_EQ (after.gainReductionDb, 0.0f);
    }
}

// With a steady level the gain is output over input at every sample.
std::vector<double> gains (const Run& r, float level)
{
    std::vector<double> g;
    for (float x : r.out.left)
        g.push_back (x / level);
    return g;
}

double largestStep (const std::vector<double>& g, size_t from, size_t to)
{
    double step = 0.0;
    for (size_t i = from + 1; i < to; ++i)
        step = std::max (step, std::abs (g[i] - g[i - 1]));
    return step;
}

TEST (ZorelCompressor, SwitchingModeCrossfadesTheReductionOver20Milliseconds)
{
    // At the threshold Peak is mid-knee; Glue reads a steady level 3 dB higher
    // (the RMS of a sine with this peak would equal it) and sits at the knee's top.
    const float level = std::pow (10.0f, -12.0f / 20.0f);
    Settings s;
    auto c = prepared (48000, s);
    run (c, s, Stereo (48000, level, level));
    s.mode = glue;
    const auto g = gains (run (c, s, Stereo (48000, level, level)), level);

    const double glueOver = 20.0 * std::log10 (std::sqrt (2.0)); // 3.01 dB, just past the 6 dB half knee
    const double from = std::pow (10.0, -0.5625 / 20.0);
    const double to = std::pow (10.0, -0.75 * (glueOver + 6.0) * (glueOver + 6.0) / 24.0 / 20.0);
    EXPECT_NEAR (g[0], from, 1.0e-3);
    EXPECT_NEAR (g.back(), to, 1.0e-4);
    // Part of the way after 10 ms, there after 20 ms, in steps a ramp can take.
    EXPECT_GT ((from - g[480]) / (from - to), 0.3);
    EXPECT_LT ((from - g[480]) / (from - to), 0.7);
    EXPECT_NEAR (g[1100], to, 0.01 * (from - to));
    EXPECT_LT (largestStep (g, 0, g.size()), 3.0 * (from - to) / 960.0);
}

TEST (ZorelCompressor, SwitchingOffFadesOutThenPassesAudioUntouched)
{
    constexpr float level = 0.5f;
    Settings s;
    auto c = prepared (48000, s);
    run (c, s, Stereo (48000, level, level));
    s.enabled = false;
    juce::Random random (9);
    Stereo in (9600, level, level);
    for (size_t i = 2000; i < in.left.size(); ++i)
        in.left[i] = random.nextFloat() - 0.5f, in.right[i] = random.nextFloat() - 0.5f;
    const auto result = run (c, s, in);
    const auto g = gains (result, level);

    const double compressed = std::pow (10.0, -0.75 * (20.0 * std::log10 (level) + 12.0) / 20.0);
    EXPECT_NEAR (g[0], compressed, 1.0e-3);
    EXPECT_LT (largestStep (g, 0, 960), 2.0 * (1.0 - compressed) / 960.0);
    EXPECT_EQ (g[960], 1.0);
    for (size_t i = 960; i < in.left.size(); ++i)
    {
        ASSERT_EQ (result.out.left[i], in.left[i]) << i;
        ASSERT_EQ (result.out.right[i], in.right[i]) << i;
    }
    for (double v : ZorelCompressorProbe::detectorState (c))
        EXPECT_EQ (v, 0.0) << "bypass clears the detectors";
}

TEST (ZorelCompressor, AClickHoldsThePeakDetectorFor20Milliseconds)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto n = (size_t) std::nearbyint (0.02 * rate);
        Settings s;
        auto c = prepared (rate, s);
        Stereo click (1);
        click.left[0] = click.right[0] = 1.0f;
        run (c, s, click);
        const double held = ZorelCompressorProbe::peakRelease (c);
        EXPECT_NEAR (held, 9.0, 1.0e-9); // full scale, 12 dB over, slope 0.75

        run (c, s, Stereo (n - 1), false, 2, 1);
        EXPECT_EQ (ZorelCompressorProbe::peakRelease (c), held) << rate;
        run (c, s, Stereo (1), false, 2, 1);
        EXPECT_LT (ZorelCompressorProbe::peakRelease (c), held) << rate;
    }
}

// A mono block is detected from its one channel and meters it on both sides,
// compressing or switched off, exactly as a stereo block carrying it twice.
TEST (ZorelCompressor, AMonoBlockIsCompressedAndMeteredFromItsOneChannel)
{
    const auto in = sine (9600, -3);
    for (const bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "compressing" : "switched off");
        Settings s;
        s.enabled = enabled;
        s.inputDb = 3;
        auto stereoComp = prepared (48000, s);
        auto monoComp = prepared (48000, s);
        const auto stereo = run (stereoComp, s, in, true);
        const auto mono = run (monoComp, s, in, true, 1);

        EXPECT_EQ (mono.out.left, stereo.out.left);
        EXPECT_EQ (mono.meters.inputLeft, stereo.meters.inputLeft);
        EXPECT_EQ (mono.meters.inputRight, mono.meters.inputLeft);
        EXPECT_EQ (mono.meters.gainReductionDb, stereo.meters.gainReductionDb);
        EXPECT_NEAR (mono.meters.inputLeft, 1.0, 1.0e-3);
        if (enabled)
            EXPECT_GT (mono.meters.gainReductionDb, 5.0f);
        else
            EXPECT_EQ (mono.out.left, in.left);
    }
}

// Switched off, the input meters follow an input gain change along its ramp and
// settle on it, and the ramp runs on while nothing is metered.
TEST (ZorelCompressor, SwitchedOffTheInputMetersFollowTheGainAlongItsRamp)
{
    Settings s;
    s.enabled = false;
    auto c = prepared (48000, s);
    const Stereo steady (480, 0.5f, 0.25f);
    run (c, s, steady, true);
    EXPECT_FLOAT_EQ (c.getMeterValues().inputLeft, 0.5f);

    s.inputDb = 6;
    const double target = std::pow (10.0, 6.0 / 20.0);
    const double halfway = 1.0 + (target - 1.0) * 0.5; // 480 of the ramp's 960 samples
    const float expected[] = { (float) (0.5 * halfway), (float) (0.5 * target), (float) (0.5 * target) };
    for (const float left : expected)
    {
        const auto result = run (c, s, steady, true);
        EXPECT_NEAR (result.meters.inputLeft, left, 1.0e-5);
        EXPECT_NEAR (result.meters.inputRight, 0.5f * left, 1.0e-5);
        EXPECT_EQ (result.out.left, steady.left) << "the audio passes untouched";
    }

    // Without an editor the ramp still runs, so switched on again the detectors
    // see the new gain at once.
    s.inputDb = 0;
    run (c, s, Stereo (960), false);
    s.enabled = true;
    EXPECT_NEAR (run (c, s, steady, true).meters.inputLeft, 0.5f, 1.0e-6);
}

TEST (ZorelCompressor, UnpreparedCompressorLeavesAudioAlone)
{
    ZorelCompressor c;
    Settings s;
    Stereo in (1000, 0.9f, -0.9f);
    const auto result = run (c, s, in, true);
    EXPECT_EQ (result.out.left, in.left);
    EXPECT_EQ (result.out.right, in.right);
}

// Whatever the caller's floating-point mode, the detectors decay to zeros, not to
// denormals; non-finite samples and settings leave nothing behind.
TEST (ZorelCompressor, SilenceAfterLoudInputLeavesNoDenormals)
{
    // A low rate brings the decay into the denormal range in fewer samples.
    Settings s;
    s.releaseMs = 10;
    auto c = prepared (1000, s);
    juce::Random random (3);
    Stereo loud (2000);
    for (size_t i = 0; i < loud.left.size(); ++i)
        loud.left[i] = random.nextFloat() * 2 - 1, loud.right[i] = random.nextFloat() * 2 - 1;
    loud.left[500] = std::numeric_limits<float>::quiet_NaN();
    loud.right[900] = std::numeric_limits<float>::infinity();
    run (c, s, loud);
    Settings broken = s;
    broken.thresholdDb = std::numeric_limits<float>::quiet_NaN();
    broken.inputDb = std::numeric_limits<float>::quiet_NaN();
    run (c, broken, loud);

    const auto result = run (c, s, Stereo (300000)).out;
    for (double v : ZorelCompressorProbe::detectorState (c))
        EXPECT_NE (std::fpclassify (v), FP_SUBNORMAL);
    EXPECT_EQ (ZorelCompressorProbe::peakRelease (c), 0.0);
    EXPECT_EQ (result.left.back(), 0.0f);

    // And it still compresses as set.
    const auto after = run (c, s, Stereo (2000, 0.5f, 0.5f)).out;
    EXPECT_NEAR (after.left.back() / 0.5f, std::pow (10.0, -0.75 * (20.0 * std::log10 (0.5) + 12.0) / 20.0), 1.0e-4);
}
} // namespace
