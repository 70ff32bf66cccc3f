#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "BlockRunner.h"
#include "dsp/ZorelDelay.h"

namespace zorel::dsp
{
// Reads the delay's state so the tests can see what its output hides.
struct ZorelDelayProbe
{
    static double currentDelay (const ZorelDelay& d, int side) { return d.currentDelay[side]; }

    static std::vector<float> state (const ZorelDelay& d)
    {
        std::vector<float> all (d.left.buffer);
        all.insert (all.end(), d.right.buffer.begin(), d.right.buffer.end());
        for (int k = 0; k < 2; ++k)
            all.insert (all.end(), { d.lowPass[k], d.highPass[k], d.lowPassPrevious[k] });
        return all;
    }
};
} // namespace zorel::dsp

namespace
{
using zorel::test::Stereo;
using zorel::test::runInBlocks;
using zorel::dsp::ZorelDelay;
using zorel::dsp::ZorelDelayProbe;

using zorel::test::valueIndex;

struct Settings
{
    bool enabled = true;
    float indexLeft = 3, indexRight = 3;
    float msLeft = 500, msRight = 500;
    bool link = false, pingPong = false, sync = true;
    float feedback = 0, tone = 0, mix = 1;
    double tempo = 120;
};

void apply (ZorelDelay& delay, const Settings& s)
{
    std::array<float, zorel::domain::kNumExtraFxTargets> v {};
    v[(size_t) valueIndex ("fx_delay_enabled")] = s.enabled ? 1.0f : 0.0f;
    v[(size_t) valueIndex ("fx_delay_time_left")] = s.indexLeft;
    v[(size_t) valueIndex ("fx_delay_time_right")] = s.indexRight;
    v[(size_t) valueIndex ("fx_delay_link")] = s.link ? 1.0f : 0.0f;
    v[(size_t) valueIndex ("fx_delay_ping_pong")] = s.pingPong ? 1.0f : 0.0f;
    v[(size_t) valueIndex ("fx_delay_feedback")] = s.feedback;
    v[(size_t) valueIndex ("fx_delay_tone")] = s.tone;
    v[(size_t) valueIndex ("fx_delay_mix")] = s.mix;
    v[(size_t) valueIndex ("fx_delay_time_left_ms")] = s.msLeft;
    v[(size_t) valueIndex ("fx_delay_time_right_ms")] = s.msRight;
    delay.setParameters (v, s.sync, s.tempo);
}

// Runs the signal through in blocks of an awkward size, with the settings applied
// before every block as the effects chain does once per chunk.
Stereo run (ZorelDelay& delay, const Settings& s, const Stereo& in, int channels = 2, int blockSize = 441)
{
    return runInBlocks (in, channels, blockSize, [&] (juce::dsp::AudioBlock<float> block)
                        {
                            apply (delay, s);
                            delay.process (block);
                        });
}

// Lets the read positions glide onto the new times over silence.
void settle (ZorelDelay& delay, const Settings& s)
{
    run (delay, s, Stereo (40000));
}

Stereo impulse (size_t length, float left = 1.0f, float right = 1.0f)
{
    Stereo s (length);
    s.left[0] = left;
    s.right[0] = right;
    return s;
}

double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

TEST (ZorelDelay, NoteValuesAreStraightDottedAndTripletBeats)
{
    struct Case { int index; double beats; };
    const Case cases[] = { { 0, 8.0 }, { 3, 1.0 }, { 6, 0.125 }, { 7, 12.0 }, { 10, 1.5 },
                           { 14, 16.0 / 3.0 }, { 17, 2.0 / 3.0 }, { 20, 1.0 / 12.0 }, { -4, 8.0 }, { 99, 1.0 / 12.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (ZorelDelay::noteValueBeats (c.index), c.beats) << c.index;
}

// An impulse comes back, at full wet level, exactly where each side's time says.
TEST (ZorelDelay, EchoLandsWhereTheTimeSays)
{
    struct Case
    {
        const char* what;
        double rate;
        Settings settings;
        double expectedLeft, expectedRight;
    };
    const auto synced = [] (float l, float r, double tempo, bool link = false)
    {
        Settings s;
        s.indexLeft = l, s.indexRight = r, s.tempo = tempo, s.link = link;
        s.msLeft = 123, s.msRight = 321; // ignored while synced
        return s;
    };
    const auto free = [] (float l, float r, bool link = false)
    {
        Settings s;
        s.sync = false, s.msLeft = l, s.msRight = r, s.link = link;
        s.indexLeft = 5, s.indexRight = 6; // ignored while free
        return s;
    };
    const Case cases[] = {
        { "1/4 and 1/4D at 120 BPM", 44100, synced (3, 10, 120), 22050, 33075 },
        { "1/4T, linked to the left", 44100, synced (17, 3, 120, true), 14700, 14700 },
        { "1/8 and 1/16 at 48 kHz", 48000, synced (4, 5, 120), 12000, 6000 },
        { "2/1D at 300 BPM", 48000, synced (7, 3, 300), 115200, 9600 },
        { "2/1D at 20 BPM still fits", 48000, synced (7, 3, 20), 1728000, 144000 },
        { "tempo above 300 held at 300", 44100, synced (3, 3, 600), 8820, 8820 },
        { "index rounds to nearest", 44100, synced (2.6f, 3.4f, 120), 22050, 22050 },
        { "free 250 and 400 ms at 44.1 kHz", 44100, free (250, 400), 11025, 17640 },
        { "free 250 and 400 ms at 48 kHz", 48000, free (250, 400), 12000, 19200 },
        { "free times held to 5..5000 ms", 48000, free (3, 8000), 240, 240000 },
        { "free, linked to the left", 44100, free (250, 400, true), 11025, 11025 },
        { "1/16 at 44.1 kHz falls between samples", 44100, synced (5, 5, 120), 5512.5, 5512.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ZorelDelay delay;
        delay.prepare (c.rate);
        settle (delay, c.settings);
        const auto length = (size_t) std::max (c.expectedLeft, c.expectedRight) + 100;
        const auto out = run (delay, c.settings, impulse (length), 2, 4096);
        for (const auto& [channel, expected] : { std::pair { &out.left, c.expectedLeft }, std::pair { &out.right, c.expectedRight } })
        {
            const auto whole = (size_t) std::floor (expected);
            const auto fraction = (float) (expected - (double) whole);
            EXPECT_NEAR ((*channel)[whole], 1.0f - fraction, 1.0e-4f);
            EXPECT_NEAR ((*channel)[whole + 1], fraction, 1.0e-4f);
            // Nothing else but the (almost silent) dry impulse: no feedback is set.
            EXPECT_NEAR (energy (*channel, 1, whole) + energy (*channel, whole + 2, length), 0.0, 1.0e-10);
        }
    }
}

TEST (ZorelDelay, AMonoBlockEchoesOnItsOneChannel)
{
    ZorelDelay delay;
    delay.prepare (44100);
    Settings s;
    s.indexLeft = 4; // 1/8 at 120 BPM: 11025 samples
    settle (delay, s);
    const auto out = run (delay, s, impulse (12000), 1);
    EXPECT_NEAR (out.left[11025], 1.0f, 1.0e-4f);
}

TEST (ZorelDelay, PingPongAlternatesSidesFromTheLeft)
{
    struct Case { const char* what; float inLeft, inRight; bool pingPong; float firstLeft, firstRight; };
    const Case cases[] = {
        { "centred source bounces left first", 1, 1, true, 1, 0 },
        { "right-only source enters on the left at half level", 0, 1, true, 0.5f, 0 },
        { "without ping-pong each side repeats itself", 1, 1, false, 1, 1 },
    };
    constexpr size_t d = 11025; // 1/8 at 120 BPM
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ZorelDelay delay;
        delay.prepare (44100);
        Settings s;
        s.indexLeft = s.indexRight = 4;
        s.pingPong = c.pingPong;
        s.feedback = 0.5f;
        settle (delay, s);
        const auto out = run (delay, s, impulse (5 * d, c.inLeft, c.inRight));

        EXPECT_NEAR (out.left[d], c.firstLeft, 1.0e-4f);
        EXPECT_NEAR (out.right[d], c.firstRight, 1.0e-4f);
        for (size_t k = 2; k <= 4; ++k)
        {
            const double eLeft = energy (out.left, k * d - 5, k * d + 2000);
            const double eRight = energy (out.right, k * d - 5, k * d + 2000);
            if (! c.pingPong)
            {
                EXPECT_NEAR (eLeft, eRight, 1.0e-9 * eLeft) << k;
                continue;
            }
            const bool onLeft = (k % 2) == 1;
            const double on = onLeft ? eLeft : eRight, off = onLeft ? eRight : eLeft;
            EXPECT_GT (on, 1.0e-4) << "repeat " << k;
            EXPECT_LT (off, 1.0e-12 * on) << "repeat " << k;
        }
    }
}

// |H| at a frequency of the feedback path's one-pole low-pass and high-pass.
double toneGain (double rate, double lowPassHz, double highPassHz, double hz)
{
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
    const double a = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * lowPassHz / rate);
    const double c = std::exp (-juce::MathConstants<double>::twoPi * highPassHz / rate);
    return std::abs (a / (1.0 - (1.0 - a) * z1)) * std::abs (c * (1.0 - z1) / (1.0 - c * z1));
}

// Each repeat of a steady tone is the previous one times feedback and the tone
// filter's gain at that frequency.
TEST (ZorelDelay, RepeatsDecayGeometricallyByFeedbackThroughTheTone)
{
    struct Case { float feedback, tone; double hz; double lowPassHz, highPassHz; };
    const Case cases[] = {
        { 0.35f, 0, 1000, 18000, 20 },
        { 0.7f, 0, 1000, 18000, 20 },
        { 1.0f, 0, 1000, 18000, 20 }, // held at 0.92
        { 0.7f, -1, 4000, 1250, 20 },
        { 0.7f, 1, 300, 18000, 900 },
        { 0.7f, 0.5f, 300, 18000, 460 },
        { 0.7f, -0.5f, 4000, 9625, 20 },
    };
    constexpr double rate = 44100;
    constexpr size_t d = 22050, burst = 8000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "feedback " << c.feedback << " tone " << c.tone);
        ZorelDelay delay;
        delay.prepare (rate);
        Settings s;
        s.feedback = c.feedback;
        s.tone = c.tone;
        settle (delay, s);

        Stereo in (5 * d);
        for (size_t i = 0; i < burst; ++i)
            in.left[i] = in.right[i] = 0.01f * (float) std::sin (juce::MathConstants<double>::twoPi * c.hz * (double) i / rate);
        const auto out = run (delay, s, in);

        const double expected = std::min (c.feedback, 0.92f) * toneGain (rate, c.lowPassHz, c.highPassHz, c.hz);
        for (size_t k = 1; k <= 3; ++k)
        {
            const double now = energy (out.left, k * d + 2000, k * d + 7000);
            const double next = energy (out.left, (k + 1) * d + 2000, (k + 1) * d + 7000);
            EXPECT_NEAR (std::sqrt (next / now), expected, 0.01 * expected) << "repeat " << k;
            EXPECT_NEAR (energy (out.right, k * d, (k + 1) * d), energy (out.left, k * d, (k + 1) * d), 1.0e-6 * now);
        }
    }
}

TEST (ZorelDelay, ZeroFeedbackRepeatsOnce)
{
    ZorelDelay delay;
    delay.prepare (44100);
    Settings s;
    s.indexLeft = s.indexRight = 4;
    settle (delay, s);
    const auto out = run (delay, s, impulse (40000));
    EXPECT_NEAR (out.left[11025], 1.0f, 1.0e-4f);
    EXPECT_EQ (energy (out.left, 11030, 40000), 0.0);
}

// A bypassed delay leaves the audio bit for bit alone. At a mix of 0 it freezes its
// lines: the echo still due comes out once it runs again, late by the time it was
// bypassed. Switched off, it lets go of them: nothing old comes back.
TEST (ZorelDelay, BypassPassesAudioUntouchedAndFreezesTheLinesOnlyAtMixZero)
{
    struct Case { const char* what; Settings bypassed; float echo; };
    Settings mixZero, mixTiny, off;
    mixZero.mix = 0;
    mixTiny.mix = 0.00005f;
    off.enabled = false;
    const Case cases[] = { { "mix 0", mixZero, 1.0f }, { "mix below 0.0001", mixTiny, 1.0f }, { "switched off", off, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ZorelDelay delay;
        delay.prepare (44100);
        const Settings on;
        settle (delay, on);
        run (delay, on, impulse (11025));

        const auto noise = zorel::test::noise (10000, 7);
        const auto passed = run (delay, c.bypassed, noise);
        EXPECT_EQ (passed.left, noise.left);
        EXPECT_EQ (passed.right, noise.right);

        const auto resumed = run (delay, on, Stereo (12000));
        EXPECT_NEAR (resumed.left[11025], c.echo, 1.0e-4f);
        EXPECT_NEAR (resumed.right[11025], c.echo, 1.0e-4f);
        if (c.echo == 0.0f)
        {
            EXPECT_EQ (energy (resumed.left, 0, 12000), 0.0);
            EXPECT_EQ (energy (resumed.right, 0, 12000), 0.0);
        }
    }
}

// Switched off, the delay zeroes the lines it let go of at most 64 samples for
// every sample it is given, so no chunk pays for all 72 s of line; it goes on
// until they are clear, and zeroes only what it wrote: a short sound is gone in a
// chunk or two.
TEST (ZorelDelay, SwitchedOffItClearsItsLinesABoundedPieceAtATime)
{
    constexpr double rate = 8000; // lines of 288,800 samples, filled quickly
    constexpr int chunk = 100, perSample = 64;
    const auto lineLength = (size_t) (ZorelDelay::lineSeconds * rate);
    struct Case
    {
        size_t played;
        long leastHeld;
    };
    for (const auto c : { Case { lineLength + 1000, (long) (1.9 * (double) lineLength) }, Case { 1000, 1000 } })
    {
        SCOPED_TRACE (c.played);
        ZorelDelay delay;
        delay.prepare (rate);
        Settings on;
        on.feedback = 0.9f;
        run (delay, on, zorel::test::noise (c.played, 3));

        const auto held = [&delay]
        {
            const auto state = ZorelDelayProbe::state (delay);
            // The lines only, without the tone filter's six values behind them.
            return std::count_if (state.begin(), state.end() - 6, [] (float v) { return v != 0.0f; });
        };
        const auto full = held();
        ASSERT_GT (full, c.leastHeld);

        Settings off;
        off.enabled = false;
        const auto chunks = zorel::test::clearChunkByChunk ([&] { run (delay, off, Stereo (chunk), 2, chunk); },
                                                     [&] { return delay.isClearing(); }, held, (long) perSample * chunk);
        EXPECT_FALSE (delay.isClearing());
        EXPECT_EQ (held(), 0);
        EXPECT_LE (chunks, (int) (full / (perSample * chunk)) + 2);
    }
}

// Switched on again before its lines are clear, the delay plays from what it is
// given since, exactly as a delay that never held anything.
TEST (ZorelDelay, SwitchedOnBeforeItsLinesAreClearItEchoesOnlyWhatItIsGivenSince)
{
    constexpr double rate = 8000; // lines of 288,800 samples, filled quickly
    Settings on;
    on.feedback = 0.7f;
    on.mix = 0.5f;
    Settings off = on;
    off.enabled = false;

    ZorelDelay used, fresh;
    for (auto* d : { &used, &fresh })
    {
        d->prepare (rate);
        settle (*d, on);
    }
    run (used, on, zorel::test::noise ((size_t) (ZorelDelay::lineSeconds * rate) + 1000, 4));
    run (used, off, Stereo (441));
    ASSERT_TRUE (used.isClearing());

    // Long enough to hear the first repeats, too short to clear the lines.
    const auto noise = zorel::test::noise (6000, 5);
    const auto again = run (used, on, noise);
    const auto reference = run (fresh, on, noise);
    EXPECT_TRUE (used.isClearing());
    EXPECT_GT (energy (reference.left, 4000, 6000), 0.0);
    EXPECT_EQ (again.left, reference.left);
    EXPECT_EQ (again.right, reference.right);
}

TEST (ZorelDelay, UnpreparedDelayLeavesAudioAlone)
{
    ZorelDelay delay;
    const auto in = impulse (1000, 0.5f, -0.25f);
    const auto out = run (delay, Settings {}, in);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

TEST (ZorelDelay, ATimeChangeGlidesByAFixedShareOfTheDistance)
{
    ZorelDelay delay;
    delay.prepare (44100);
    Settings s;
    settle (delay, s);
    ASSERT_NEAR (ZorelDelayProbe::currentDelay (delay, 0), 22050.0, 1.0e-6);

    s.indexLeft = 4; // 11025 samples
    run (delay, s, Stereo (1000), 2, 1000);
    EXPECT_NEAR (ZorelDelayProbe::currentDelay (delay, 0), 11025.0 + 11025.0 * std::pow (1.0 - 0.0018, 1000), 1.0e-6);
    EXPECT_NEAR (ZorelDelayProbe::currentDelay (delay, 1), 22050.0, 1.0e-6);
}

TEST (ZorelDelay, TailEstimateCoversRepeatsDownTo80Decibels)
{
    struct Case { float feedback; double expected; };
    // 1/4 at 120 BPM: each repeat 0.5 s, plus 0.1 s.
    const Case cases[] = {
        { 0.0f, 0.6 },
        { 0.35f, 0.6 * 10 },  // ceil(ln 1e-4 / ln 0.35) = 9
        { 1.0f, 0.6 * 112 },  // held at 0.92
    };
    for (const auto& c : cases)
    {
        ZorelDelay delay;
        delay.prepare (44100);
        EXPECT_EQ (delay.getTailSeconds(), 0.0);
        Settings s;
        s.feedback = c.feedback;
        settle (delay, s);
        EXPECT_NEAR (delay.getTailSeconds(), c.expected, 1.0e-9) << c.feedback;

        Settings off = s;
        off.enabled = false;
        off.indexLeft = 0;
        apply (delay, off);
        EXPECT_NEAR (delay.getTailSeconds(), c.expected, 1.0e-9) << "a disabled delay keeps its estimate";
        delay.reset();
        EXPECT_EQ (delay.getTailSeconds(), 0.0);
    }
}

using zorel::test::hasSubnormal;

// Whatever the caller's floating-point mode, decaying feedback ends in zeros, not
// in denormals, and a non-finite input sample leaves nothing behind.
TEST (ZorelDelay, SilenceAfterLoudInputLeavesNoDenormals)
{
    // A low rate brings the decay into the denormal range in fewer samples.
    ZorelDelay delay;
    delay.prepare (2000);
    Settings s;
    s.sync = false;
    s.msLeft = 5;
    s.msRight = 7;
    s.feedback = 1.0f;
    s.mix = 0.5f;
    s.pingPong = true;
    settle (delay, s);
    juce::Random random (3);
    Stereo loud (4000);
    for (size_t i = 0; i < loud.left.size(); ++i)
        loud.left[i] = random.nextFloat() * 2 - 1, loud.right[i] = random.nextFloat() * 2 - 1;
    loud.left[100] = std::numeric_limits<float>::quiet_NaN();
    loud.right[200] = std::numeric_limits<float>::infinity();
    run (delay, s, loud);

    const auto out = run (delay, s, Stereo (200000));
    EXPECT_FALSE (hasSubnormal (ZorelDelayProbe::state (delay)));
    EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_EQ (out.left.back(), 0.0f);
    EXPECT_EQ (out.right.back(), 0.0f);
}
} // namespace
