/*
 * Feeds a signal through a filter while its controls change, then judges the result by the largest
 * step between neighbouring samples and by the distance to filters that ran under other
 * conditions. Player keeps a filter and what it has put out; the length of that output is also its
 * place in the signal, so successive play calls form one uninterrupted performance and their order
 * is the scenario under test. Other cases cover switching off, reset, non-finite input, mono
 * blocks and a filter without preparation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/ZorelFilter.h"

// Changes of model, mode and slope while audio plays, switching the filter off,
// and input the recursive state must not keep.
namespace
{
using zorel::dsp::ZorelFilter;
using Controls = ZorelFilter::Controls;

constexpr double rate = 48000.0;
constexpr int highPass = 0, bandPass = 1, lowPass = 2;
constexpr int clean = 0, dirty = 1;

// At the default 150 Hz one period is 320 samples, so a window of that length catches the widest
// gap between two outputs whatever their phase.
std::vector<float> sine (int length, double hz = 150.0, double amplitude = 0.5)
{
    std::vector<float> x ((size_t) length);
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * n / rate));
    return x;
}

// Feeds successive stretches of one signal through a filter, each with its own
// controls, in blocks of 64; returns the left channel and checks the right matches.
class Player
{
public:
    explicit Player (int model, int maximumBlock = 64) { filter.prepare (rate, maximumBlock, model); }

    // The signal must hold at least output.size() + samples values. Clearing output between calls
    // rewinds to the signal's start while the filter keeps its state.
    void play (const std::vector<float>& signal, const Controls& controls, int samples)
    {
        for (int done = 0; done < samples;)
        {
            const int length = std::min (64, samples - done);
            std::vector<float> left (signal.begin() + (long) output.size(), signal.begin() + (long) output.size() + length);
            std::vector<float> right (left);
            float* channels[] { left.data(), right.data() };
            filter.process (juce::dsp::AudioBlock<float> (channels, 2, (size_t) length), controls, {});
            // Compares bytes, so matching NaNs count as equal. A failure leaves play early but not
            // the calling test.
            ASSERT_EQ (std::memcmp (left.data(), right.data(), left.size() * sizeof (float)), 0);
            output.insert (output.end(), left.begin(), left.end());
            done += length;
        }
    }

    ZorelFilter filter;
    std::vector<float> output;
};

float largestStep (const std::vector<float>& y, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t n = std::max<size_t> (from, 1); n < std::min (to, y.size()); ++n)
        largest = std::max (largest, std::abs (y[n] - y[n - 1]));
    return largest;
}

// A NaN difference leaves the result as it was, because std::max keeps its first argument when the
// comparison is false; finiteness has to be checked apart. An empty range gives 0.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t n = from; n < std::min ({ to, a.size(), b.size() }); ++n)
        largest = std::max (largest, std::abs (a[n] - b[n]));
    return largest;
}

// Fixes cutoff, resonance and drive, so two results differ only in model, mode and slope.
Controls with (int model, int mode, bool steep)
{
    return { true, model, mode, steep, 300.0f, 0.3f, 2.0f };
}

TEST (ZorelFilterSwitching, ModelModeAndSlopeChangesWhilePlayingMakeNoClick)
{
    // A 150 Hz tone at 0.5 steps by at most 0.015 per sample through any of these
    // settings; a click is a step far beyond that.
    constexpr float bound = 0.03f;
    struct Case
    {
        const char* name;
        Controls from, to;
    };
    const Case cases[] {
        { "clean low-pass to high-pass", with (clean, lowPass, true), with (clean, highPass, true) },
        { "clean low-pass to band-pass at 12 dB", with (clean, lowPass, false), with (clean, bandPass, false) },
        { "clean 24 dB to 12 dB", with (clean, lowPass, true), with (clean, lowPass, false) },
        { "clean 12 dB to 24 dB", with (clean, highPass, false), with (clean, highPass, true) },
        { "dirty low-pass to high-pass", with (dirty, lowPass, true), with (dirty, highPass, true) },
        { "dirty 12 dB to 24 dB", with (dirty, bandPass, false), with (dirty, bandPass, true) },
        { "clean to dirty", with (clean, lowPass, true), with (dirty, lowPass, true) },
        { "dirty to clean", with (dirty, highPass, false), with (clean, highPass, false) },
        { "model, mode and slope at once", with (clean, highPass, true), with (dirty, bandPass, false) },
    };
    // 9680 samples are 30.25 periods of 320, so the input is at its crest when the controls
    // change.
    const int half = 9680; // a quarter period past a zero crossing of the tone
    const auto signal = sine (2 * half);

    for (const auto& c : cases)
    {
        Player switched (c.from.model);
        switched.play (signal, c.from, half);
        switched.play (signal, c.to, half);
        // These two run the whole signal on one setting each, giving the output the switched
        // player must leave and the one it must arrive at.
        Player before (c.from.model), after (c.to.model);
        before.play (signal, c.from, 2 * half);
        after.play (signal, c.to, 2 * half);

        EXPECT_LE (largestStep (switched.output, half - 2000, half + 4000), bound) << c.name;
        // Jumping from one output to the other at the wrong moment would click.
        EXPECT_GT (largestDifference (before.output, after.output, half, half + 320), 3.0f * bound) << c.name;
        // And the change did happen.
        EXPECT_LT (largestDifference (switched.output, after.output, 2 * half - 2400, 2 * half), 1.0e-3f) << c.name;
    }
}

TEST (ZorelFilterSwitching, AShapeAskedForAndTakenBackWithinTheFadeNeverSwitches)
{
    const auto signal = sine (9600);
    const auto lowPass24 = with (clean, lowPass, true);
    Player wavering (clean), steady (clean);
    wavering.play (signal, lowPass24, 4800);
    wavering.play (signal, with (clean, highPass, true), 64);
    wavering.play (signal, lowPass24, 4736);
    steady.play (signal, lowPass24, 9600);

    EXPECT_LE (largestStep (wavering.output, 4700, 5200), 0.03f);
    EXPECT_GT (largestDifference (wavering.output, steady.output, 4800, 5000), 1.0e-3f); // it did dip
    // By sample 6000, 1136 after the request was withdrawn, the dip must be over and the output
    // back on the steady one.
    EXPECT_LT (largestDifference (wavering.output, steady.output, 6000, 9600), 1.0e-6f);
}

TEST (ZorelFilterSwitching, ModelCrossfadeTakes20msAndTheLadderStartsCleared)
{
    const int switchAt = 9600, fade = 960; // 20 ms at 48 kHz
    const auto signal = sine (3 * switchAt);
    const auto cleanLowPass = with (clean, lowPass, true), dirtyLowPass = with (dirty, lowPass, true);

    Player switched (clean), allDirty (dirty);
    switched.play (signal, cleanLowPass, switchAt);
    switched.play (signal, dirtyLowPass, switchAt);
    allDirty.play (signal, dirtyLowPass, 2 * switchAt);
    // Shortly before the fade ends the clean share must still be measurable; a fade much shorter
    // than 20 ms would already match here.
    EXPECT_GT (largestDifference (switched.output, allDirty.output, switchAt + fade - 80, switchAt + fade - 20), 1.0e-3f);
    // Past the fade only the cleared ladder's own start-up transient is left.
    EXPECT_LT (largestDifference (switched.output, allDirty.output, switchAt + fade, 2 * switchAt), 1.0e-4f);
    EXPECT_LT (largestDifference (switched.output, allDirty.output, switchAt + 2 * fade, 2 * switchAt), 1.0e-6f);

    // A ladder brought back after a loud stretch must not replay what it held then.
    Player returning (dirty), fresh (clean);
    // Both players switch to dirty at the same sample after a clean stretch, so a difference
    // points to what the ladder held from its first stretch.
    returning.play (signal, dirtyLowPass, switchAt);
    returning.play (signal, cleanLowPass, switchAt);
    returning.play (signal, dirtyLowPass, switchAt);
    fresh.play (signal, cleanLowPass, 2 * switchAt);
    fresh.play (signal, dirtyLowPass, switchAt);
    EXPECT_LT (largestDifference (returning.output, fresh.output, 2 * switchAt, 3 * switchAt), 1.0e-5f);
}

TEST (ZorelFilterSwitching, AModelChangeWhileDisabledTakesEffectAtOnce)
{
    const auto signal = sine (4800);
    Player switched (clean), prepared (dirty);
    auto off = with (dirty, lowPass, true);
    off.enabled = false;
    // One disabled block announces the new model. Clearing output afterwards replays the signal
    // from sample 0, so both players filter the same samples and can be compared exactly.
    switched.play (signal, off, 64);
    switched.output.clear();
    switched.play (signal, with (dirty, lowPass, true), 4800);
    prepared.play (signal, with (dirty, lowPass, true), 4800);
    EXPECT_EQ (switched.output, prepared.output);
}

TEST (ZorelFilterSwitching, ASlopeChangeClearsTheSecondStage)
{
    juce::ScopedNoDenormals noDenormals; // as in the audio callback, so a decayed state reaches 0
    juce::Random random (7);
    // 4800 samples of noise, then silence to the end: what sounds after the steep slope returns at
    // sample 52800 can only come from stored state.
    std::vector<float> signal (4800 + 48000 + 4800, 0.0f);
    for (size_t n = 0; n < 4800; ++n)
        signal[n] = random.nextFloat() - 0.5f;

    Player player (clean);
    player.play (signal, with (clean, lowPass, true), 4800);
    player.play (signal, with (clean, lowPass, false), 48000); // silence until the first stage is empty
    player.play (signal, with (clean, lowPass, true), 4800);
    // The window runs from sample 28800, when the first stage has had 24000 silent samples to
    // decay, past the return at 52800 to the end, so a second stage that woke with old content
    // would be heard.
    EXPECT_LT (largestDifference (player.output, std::vector<float> (signal.size(), 0.0f), 4800 + 24000, signal.size()), 1.0e-9f);
}

TEST (ZorelFilterSwitching, ADisabledFilterLeavesTheAudioUntouched)
{
    auto signal = sine (640);
    // Sample 400 lies in the disabled stretch, 320 to 639, so the NaN must come out as it went in.
    // The check below compares bytes because NaN is unequal to itself.
    signal[400] = std::numeric_limits<float>::quiet_NaN();
    Player player (dirty);
    player.play (signal, with (dirty, bandPass, true), 320);
    auto off = with (clean, highPass, false);
    off.enabled = false;
    player.play (signal, off, 320);
    EXPECT_EQ (std::memcmp (player.output.data() + 320, signal.data() + 320, 320 * sizeof (float)), 0);
    EXPECT_TRUE (std::isnan (player.output[400]));
}

TEST (ZorelFilterSwitching, SwitchedBackOnTheFilterStartsFromSilenceNotFromWhatItHeld)
{
    // Ringing at high resonance when switched off; silence in while off and after.
    for (const int model : { clean, dirty })
    {
        // The tone ends exactly where the filter goes off, at sample 4800, and 5440 zeros follow
        // for the off stretch and the one after it.
        auto signal = sine (4800, 300.0, 0.8);
        signal.resize (4800 + 640 + 4800, 0.0f);
        Player player (model);
        auto on = with (model, lowPass, true);
        on.resonance = 0.9f;
        player.play (signal, on, 4800);
        auto off = on;
        off.enabled = false;
        player.play (signal, off, 640);
        player.play (signal, on, 4800);
        // Finds the sample of largest magnitude and wants exactly 0; a tolerance would let a faint
        // leftover through.
        EXPECT_EQ (*std::max_element (player.output.begin() + 4800, player.output.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }), 0.0f)
            << "model " << model;
    }
}

// The first sound after preparation glides in from nothing the filter was built
// with: it is the first sound after a reset with the same settings.
TEST (ZorelFilterSwitching, AFreshlyPreparedFilterSoundsAsAResetOne)
{
    for (const int model : { clean, dirty })
        for (const int mode : { lowPass, highPass })
        {
            SCOPED_TRACE (testing::Message() << "model " << model << ", mode " << mode);
            const auto signal = sine (2400, 300.0, 0.8);
            auto on = with (model, mode, true);
            on.cutoff = 400.0f;
            on.resonance = 0.9f;
            on.drive = 4.0f;
            Player fresh (model), reset (model);
            fresh.play (signal, on, 2400);
            // Fills the states and moves the glide before the reset. Clearing output then restarts
            // the signal, so both players get the same 2400 samples.
            reset.play (signal, on, 640);
            reset.filter.reset();
            reset.output.clear();
            reset.play (signal, on, 2400);
            EXPECT_LT (largestDifference (fresh.output, reset.output, 0, 2400), 1.0e-6f);
        }
}

TEST (ZorelFilterSwitching, NonFiniteInputNeverLeavesNanInTheState)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Finite giants belong here too: squaring 1e30 overflows a float to infinity, and infinity
    // minus infinity gives NaN.
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e30f, -std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::max(), -1.0e30f };
    auto signal = sine (4800 + 64 + 24000);
    // The reference has zeros in place of the 64 bad samples, so it shows how the filter sounds
    // when only silence interrupts the tone.
    auto quiet = signal;
    for (size_t k = 0; k < 64; ++k)
    {
        signal[4800 + k] = bad[k % std::size (bad)];
        quiet[4800 + k] = 0.0f;
    }

    for (const int model : { clean, dirty })
        for (const int mode : { highPass, bandPass, lowPass })
            for (const bool steep : { false, true })
                for (const float cutoff : { 300.0f, 18000.0f })
                {
                    Controls controls { true, model, mode, steep, cutoff, 0.1f, 4.0f };
                    Player hit (model), spared (model);
                    hit.play (signal, controls, (int) signal.size());
                    spared.play (quiet, controls, (int) quiet.size());
                    const auto where = "model " + std::to_string (model) + " mode " + std::to_string (mode) + " steep "
                                       + std::to_string (steep) + " cutoff " + std::to_string (cutoff);
                    // Covers the bad stretch itself as well; largestDifference would pass over a
                    // NaN.
                    EXPECT_TRUE (std::all_of (hit.output.begin(), hit.output.end(), [] (float y) { return std::isfinite (y); })) << where;
                    // The last 4800 samples begin 19200 after the bad stretch, time enough for the
                    // states to converge if nothing non-finite stayed in them.
                    EXPECT_LT (largestDifference (hit.output, spared.output, signal.size() - 4800, signal.size()), 1.0e-5f) << where;
                }
}

TEST (ZorelFilterSwitching, MonoBlocksAreFilteredAndAnUnpreparedFilterPassesAudio)
{
    const auto signal = sine (512, 2000.0);
    const auto controls = with (dirty, lowPass, true);
    Player stereo (dirty);
    stereo.play (signal, controls, 512);

    ZorelFilter mono;
    mono.prepare (rate, 64, dirty);
    auto samples = signal;
    for (size_t start = 0; start < samples.size(); start += 64)
    {
        // Eight blocks of 64, the same split Player uses, so the results can be compared exactly.
        float* channel[] { samples.data() + start };
        mono.process (juce::dsp::AudioBlock<float> (channel, 1, 64), controls, {});
    }
    EXPECT_EQ (samples, stereo.output);

    ZorelFilter unprepared;
    auto untouched = signal;
    float* channels[] { untouched.data(), untouched.data() };
    // The block has one channel, so the second pointer is not used.
    unprepared.process (juce::dsp::AudioBlock<float> (channels, 1, untouched.size()), controls, {});
    EXPECT_EQ (untouched, signal);
}
} // namespace
