/*
 * Checks a three-band stereo equaliser by comparing the audio it produces with filter formulas
 * written out here. On the expected side, section() turns one band's settings into normalised
 * coefficients and curve() multiplies the bands' gains together. On the measured side,
 * impulseResponse() plays an impulse through run(), and responseAt() reads the gain at one
 * frequency out of the result. The other tests compare whole outputs, exactly where two setups
 * must act alike and within a bound where a change is smoothed. Wherever audio is played,
 * prepare() comes first, and filter state carries over from one run() to the next on the same
 * object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/ZorelEq.h"

namespace
{
using zorel::dsp::ZorelEq;
using Settings = ZorelEq::Settings;
using Bands = std::array<Settings, 3>;
using Coefficients = std::array<double, 6>;

constexpr double pi = juce::MathConstants<double>::pi;

// Neutral settings that tests change one band at a time. The outer bands need both 0 dB and the
// shelf flag: with the flag off they would be pass filters, which cut whatever the gain says.
Bands flat()
{
    return { { { 80.0f, 0.0f, 0.70710677f, true, true }, { 1000.0f, 0.0f, 1.0f, true, true }, { 8000.0f, 0.0f, 0.70710677f, true, true } } };
}

// The band's section from the cookbook, written out here on its own; the pass
// filters use the form with K = tan(pi f / fs) for both.
Coefficients section (int band, const Settings& s, double rate)
{
    // A disabled band is the identity section, b0 = a0 = 1 and the rest 0, so it multiplies the
    // curve by exactly 1.
    if (! s.enabled)
        return { 1, 0, 0, 1, 0, 0 };
    // Only the range is held here, for example to 19845 Hz at a rate of 44100. The order between
    // bands is not applied, so callers have to pass frequencies that already ascend.
    const double f = std::clamp ((double) s.frequency, 20.0, 0.45 * rate);
    const double q = std::clamp ((double) s.q, 0.25, 12.0);
    // Dividing by 40 rather than 20 makes A the square root of the linear gain. At +12 dB A is
    // about 1.995, and the bell's centre gain is A * A, about 3.98.
    const double A = std::pow (10.0, std::clamp ((double) s.gainDb, -18.0, 18.0) / 40.0);
    const double w = 2.0 * pi * f / rate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q), beta = 2.0 * std::sqrt (A) * alpha;
    Coefficients k;
    // Band 1 is tested before the shelf flag is looked at, so the flag has no effect on the middle
    // band.
    if (band == 1)
        k = { 1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A };
    else if (band == 0 && s.shelf)
        k = { A * ((A + 1) - (A - 1) * c + beta), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - beta),
              (A + 1) + (A - 1) * c + beta, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - beta };
    else if (s.shelf)
        k = { A * ((A + 1) + (A - 1) * c + beta), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - beta),
              (A + 1) - (A - 1) * c + beta, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - beta };
    else
    {
        const double K = std::tan (pi * f / rate), n = 1.0 / (1.0 + K / q + K * K);
        // High-pass and low-pass share one denominator and differ only in the numerator: 1, -2, 1
        // puts its zeros at 0 Hz, and K * K times 1, 2, 1 puts them at Nyquist. The gain appears
        // in neither.
        const double top = band == 0 ? 1.0 : K * K;
        k = { top * n, (band == 0 ? -2.0 : 2.0) * top * n, top * n, 1.0, 2 * (K * K - 1) * n, (1 - K / q + K * K) * n };
    }
    // Copied first because the loop also divides k[3] itself. Dividing by k[3] directly would turn
    // it into 1 halfway and leave a1 and a2 unscaled.
    const double a0 = k[3];
    for (auto& x : k)
        x /= a0;
    return k;
}

// The bands run in series, so their gains multiply.
double curve (const Bands& bands, double hz, double rate)
{
    double m = 1.0;
    for (int b = 0; b < 3; ++b)
    {
        const auto k = section (b, bands[(size_t) b], rate);
        m *= ZorelEq::magnitude (k[0], k[1], k[2], k[3], k[4], k[5], hz, rate);
    }
    return m;
}

// Stereo in blocks of 100; returns the left channel and checks the right matches.
std::vector<float> run (ZorelEq& eq, std::vector<float> left)
{
    // The signal was passed by value and is processed in place, so the caller's copy stays as it
    // was. Giving both channels the same input lets the byte comparison below catch any state
    // shared or mixed up between them.
    auto right = left;
    for (size_t start = 0; start < left.size(); start += 100)
    {
        // The last block is shorter when the length is no multiple of 100: 14400 samples make 144
        // full blocks, while 9680 make 96 and one of 80.
        const size_t length = std::min<size_t> (100, left.size() - start);
        float* channels[] { left.data() + start, right.data() + start };
        eq.process (juce::dsp::AudioBlock<float> (channels, 2, length));
    }
    EXPECT_EQ (std::memcmp (left.data(), right.data(), left.size() * sizeof (float)), 0);
    return left;
}

// The bands go straight into prepare() because the result is read as the response of a fixed
// filter; settings that still moved during the impulse would spoil that.
std::vector<float> impulseResponse (const Bands& bands, double rate, double seconds = 1.0)
{
    ZorelEq eq;
    eq.prepare (rate, true, bands);
    std::vector<float> impulse ((size_t) (seconds * rate), 0.0f);
    impulse[0] = 1.0f;
    return run (eq, impulse);
}

// Evaluates the Fourier sum at a single frequency, turning z by one sample's phase per step
// instead of calling sine and cosine each time. The response has to die away within h, since a
// tail cut off is missing from the sum.
double responseAt (const std::vector<float>& h, double hz, double rate)
{
    std::complex<double> sum;
    const auto step = std::polar (1.0, -2.0 * pi * hz / rate);
    std::complex<double> z = 1.0;
    for (const float x : h)
    {
        sum += (double) x * z;
        z *= step;
    }
    return std::abs (sum);
}

std::vector<float> sine (int length, double hz, double amplitude, double rate = 48000.0)
{
    std::vector<float> x ((size_t) length);
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * hz * n / rate));
    return x;
}

// Starts at sample 1 at the earliest, because each step reads the sample before it.
float largestStep (const std::vector<float>& y, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t n = std::max<size_t> (from, 1); n < std::min (to, y.size()); ++n)
        largest = std::max (largest, std::abs (y[n] - y[n - 1]));
    return largest;
}

// Stops at the end of the shorter signal. Compared with a vector of zeros, it gives the peak level
// of the other one.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t n = from; n < std::min ({ to, a.size(), b.size() }); ++n)
        largest = std::max (largest, std::abs (a[n] - b[n]));
    return largest;
}

TEST (ZorelEq, APeakOf12dBAt1kHzMeasures12dBThere)
{
    auto bands = flat();
    bands[1] = { 1000.0f, 12.0f, 1.0f, false, true };
    ZorelEq eq;
    eq.prepare (48000.0, true, bands);
    const auto out = run (eq, sine (14400, 1000.0, 0.1));

    // Least-squares fit of the 1 kHz tone over the last 100 ms.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    // Skips the first 200 ms so the filter's transient has died away; the 4800 samples left hold
    // exactly 100 periods of the tone.
    for (size_t n = 9600; n < out.size(); ++n)
    {
        const double s = std::sin (2.0 * pi * 1000.0 * (double) n / 48000.0), c = std::cos (2.0 * pi * 1000.0 * (double) n / 48000.0);
        ss += s * s, cc += c * c, sc += s * c, ys += out[n] * s, yc += out[n] * c;
    }
    // Solves the two normal equations for the sine and cosine parts. Taking their hypotenuse makes
    // the result independent of any phase shift in the filter.
    const double det = ss * cc - sc * sc;
    const double amplitude = std::hypot ((ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det);
    EXPECT_NEAR (20.0 * std::log10 (amplitude / 0.1), 12.0, 0.01);

    const auto k = section (1, bands[1], 48000.0);
    EXPECT_NEAR (ZorelEq::magnitude (k[0], k[1], k[2], k[3], k[4], k[5], 1000.0, 48000.0), std::pow (10.0, 12.0 / 20.0), 1.0e-9);
    EXPECT_NEAR (curve (bands, 1000.0, 48000.0), std::pow (10.0, 12.0 / 20.0), 1.0e-3); // the flat shelves add nothing
}

TEST (ZorelEq, MagnitudeAgreesWithTheMeasuredResponseAcrossTheAudioBand)
{
    struct Case
    {
        const char* name;
        Bands bands;
    };
    const Case cases[] {
        { "shelves and a narrow cut", { { { 100.0f, 6.0f, 0.7f, true, true }, { 2000.0f, -9.0f, 4.0f, true, true }, { 8000.0f, 4.0f, 0.7f, true, true } } } },
        { "pass filters around a wide boost", { { { 200.0f, 9.0f, 2.0f, false, true }, { 1000.0f, 3.0f, 0.5f, true, true }, { 5000.0f, -6.0f, 0.5f, false, true } } } },
        { "extremes", { { { 20.0f, 18.0f, 0.25f, true, true }, { 20.0f, -18.0f, 12.0f, true, true }, { 20000.0f, 18.0f, 0.25f, true, true } } } },
        { "a band switched off", { { { 300.0f, 12.0f, 1.0f, true, false }, { 700.0f, 18.0f, 12.0f, true, true }, { 3000.0f, 0.0f, 8.0f, false, true } } } },
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            const auto h = impulseResponse (c.bands, rate);
            // 49 points spaced evenly in pitch from 20 Hz to 20 kHz; i = 24, for example, gives
            // about 632 Hz.
            for (int i = 0; i <= 48; ++i)
            {
                const double hz = 20.0 * std::pow (1000.0, i / 48.0);
                const double measured = responseAt (h, hz, rate), expected = curve (c.bands, hz, rate);
                const auto where = std::string (c.name) + " at " + std::to_string (hz) + " Hz, rate " + std::to_string (rate);
                // Below -60 dB a tiny absolute error becomes a large one in decibels, so deep cuts
                // are compared by absolute difference.
                if (expected < 1.0e-3)
                    EXPECT_NEAR (measured, expected, 1.0e-6) << where;
                else
                    EXPECT_NEAR (20.0 * std::log10 (measured / expected), 0.0, 0.01) << where;
            }
        }
}

TEST (ZorelEq, BandFrequenciesStayOrderedAndBelowTheRateLimit)
{
    struct Case
    {
        const char* name;
        double rate;
        std::array<float, 3> asked, effective;
    };
    // Band 2 is held to the range first, then band 1 to at most band 2 and band 3 to at least band
    // 2. Asking for 25000, 30000 and 100 Hz thus gives 20000 three times: band 2 drops to the
    // limit and pulls band 3 up with it.
    const Case cases[] {
        { "band 1 above band 2", 48000.0, { 5000.0f, 1000.0f, 8000.0f }, { 1000.0f, 1000.0f, 8000.0f } },
        { "band 3 below band 2", 48000.0, { 80.0f, 1000.0f, 300.0f }, { 80.0f, 1000.0f, 1000.0f } },
        { "band 2 above the range", 96000.0, { 25000.0f, 30000.0f, 100.0f }, { 20000.0f, 20000.0f, 20000.0f } },
        { "band 2 below the range", 48000.0, { 5.0f, 10.0f, 15.0f }, { 20.0f, 20.0f, 20.0f } },
        { "0.45 of 44.1 kHz", 44100.0, { 80.0f, 19900.0f, 20000.0f }, { 80.0f, 19845.0f, 19845.0f } },
    };
    for (const auto& c : cases)
    {
        auto asked = flat(), effective = flat();
        for (size_t b = 0; b < 3; ++b)
        {
            // With the shelf flag off the outer bands are pass filters and band 2 has 6 dB of
            // gain, so a wrong frequency in any band changes the output. The 0 Hz is replaced just
            // below.
            asked[b] = effective[b] = { 0.0f, 6.0f, 2.0f, false, true };
            asked[b].frequency = c.asked[b];
            effective[b].frequency = c.effective[b];
        }
        EXPECT_EQ (impulseResponse (asked, c.rate, 0.2), impulseResponse (effective, c.rate, 0.2)) << c.name;
    }
}

TEST (ZorelEq, TheShelfSwitchTurnsBands1And3IntoPassFiltersAndBand2IgnoresIt)
{
    for (const size_t b : { 0u, 2u })
    {
        auto boosted = flat(), cut = flat();
        boosted[b] = { b == 0 ? 300.0f : 3000.0f, 12.0f, 2.0f, false, true };
        cut[b] = boosted[b];
        cut[b].gainDb = -12.0f;
        // The two setups differ only in gain, +12 against -12 dB, so equal output shows that a
        // pass filter ignores it.
        EXPECT_EQ (impulseResponse (boosted, 48000.0, 0.2), impulseResponse (cut, 48000.0, 0.2)) << b;
        // A resonant pass filter: gain Q at its cutoff.
        EXPECT_NEAR (curve (boosted, boosted[b].frequency, 48000.0), 2.0, 0.01) << b;
    }
    auto shelf = flat(), bell = flat();
    shelf[1] = { 700.0f, 9.0f, 3.0f, true, true };
    bell[1] = { 700.0f, 9.0f, 3.0f, false, true };
    EXPECT_EQ (impulseResponse (shelf, 48000.0, 0.2), impulseResponse (bell, 48000.0, 0.2));
}

TEST (ZorelEq, GlidesTypeChangesAndSwitchesWhilePlayingMakeNoClick)
{
    auto boost = flat();
    boost[1] = { 150.0f, 18.0f, 1.0f, true, true };
    auto cutBoost = boost;
    cutBoost[1].gainDb = -18.0f;
    auto movedBoost = boost;
    movedBoost[1].frequency = 2000.0f;
    auto bandOff = boost;
    bandOff[1].enabled = false;
    auto lowShelf = flat(), highPass = flat();
    lowShelf[0] = { 300.0f, 18.0f, 0.7f, true, true };
    highPass[0] = { 300.0f, 18.0f, 0.7f, false, true };
    auto highShelf = flat(), lowPass = flat();
    // Band 3 may not go below band 2, so with flat()'s 1000 Hz in the middle the 100 Hz asked for
    // below would be raised to 1000.
    highShelf[0].frequency = lowPass[0].frequency = 20.0f;
    highShelf[1].frequency = lowPass[1].frequency = 60.0f; // flat, and out of band 3's way
    highShelf[2] = { 100.0f, 12.0f, 0.7f, true, true };
    lowPass[2] = { 100.0f, 12.0f, 0.7f, false, true };

    struct Case
    {
        const char* name;
        bool enabledBefore;
        Bands before;
        bool enabledAfter;
        Bands after;
    };
    const Case cases[] {
        { "gain +18 to -18 dB", true, boost, true, cutBoost },
        { "frequency 150 Hz to 2 kHz", true, boost, true, movedBoost },
        { "band switched off", true, boost, true, bandOff },
        { "low shelf to high-pass", true, lowShelf, true, highPass },
        { "high-pass to low shelf", true, highPass, true, lowShelf },
        { "high shelf to low-pass", true, highShelf, true, lowPass },
        { "EQ switched off", true, boost, false, boost },
        { "EQ switched on", false, boost, true, boost },
    };
    // One period of 150 Hz is 320 samples, so 9680 is 30.25 periods and the change falls on a peak
    // of the input.
    const int half = 9680; // a quarter period past a zero crossing of the tone
    const auto signal = sine (2 * half, 150.0, 0.05);
    // Plays both halves through one equaliser, so the second starts with the state the first left.
    // Passing the same settings twice gives a reference without a change.
    const auto played = [&] (bool firstOn, const Bands& first, bool secondOn, const Bands& second) {
        ZorelEq eq;
        eq.prepare (48000.0, firstOn, first);
        auto out = run (eq, { signal.begin(), signal.begin() + half });
        eq.setParameters (secondOn, second);
        const auto rest = run (eq, { signal.begin() + half, signal.end() });
        out.insert (out.end(), rest.begin(), rest.end());
        return out;
    };

    for (const auto& c : cases)
    {
        const auto switched = played (c.enabledBefore, c.before, c.enabledAfter, c.after);
        const auto before = played (c.enabledBefore, c.before, c.enabledBefore, c.before);
        const auto after = played (c.enabledAfter, c.after, c.enabledAfter, c.after);
        // A 150 Hz tone steps by under 2% of its level per sample; twice that is a click.
        const float level = std::max (largestDifference (before, std::vector<float> (before.size()), half - 1000, half),
                                      largestDifference (after, std::vector<float> (after.size()), half, half + 3000));
        const float bound = 0.04f * level;
        EXPECT_LE (largestStep (switched, half - 1000, half + 3000), bound) << c.name;
        // Jumping from one output to the other here would click.
        EXPECT_GT (std::abs (after[half] - before[half - 1]), 3.0f * bound) << c.name;
        // Only the last 50 ms are compared, which leaves the transition about 150 ms to finish.
        EXPECT_LT (largestDifference (switched, after, 2 * half - 2400, 2 * half), 1.0e-4f) << c.name;
    }
}

TEST (ZorelEq, SwitchedOffItPassesAudioAndSwitchedOnItStartsClearedAtTheNewSettings)
{
    juce::Random random (3);
    std::vector<float> noise (9600);
    for (auto& x : noise)
        x = random.nextFloat() - 0.5f;
    auto first = flat(), second = flat();
    first[1] = { 200.0f, 18.0f, 8.0f, true, true };
    second[0] = { 500.0f, 0.0f, 4.0f, false, true };
    second[2] = { 2000.0f, -12.0f, 1.0f, true, true };

    ZorelEq reused;
    reused.prepare (48000.0, true, first);
    run (reused, noise);
    reused.setParameters (false, first);
    run (reused, noise); // fades out, then leaves the audio alone
    // The earlier run absorbs the fade, so from here the output has to equal the input exactly.
    EXPECT_EQ (run (reused, noise), noise);

    reused.setParameters (false, second);
    reused.setParameters (true, second);
    ZorelEq fresh;
    // Prepared switched off and then switched on, so that it goes through the same switch-on as
    // the reused one. Exact equality then fails if old filter state or a glide from the first
    // settings remains.
    fresh.prepare (48000.0, false, second);
    fresh.setParameters (true, second);
    EXPECT_EQ (run (reused, noise), run (fresh, noise));
}

TEST (ZorelEq, NonFiniteInputNeverLeavesNanInTheState)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Finite input cannot overflow the double-precision state, only these can poison it.
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), inf, -inf };
    // 100 ms of tone, 100 samples to be overwritten, then a full second for the sharp resonances
    // to settle again.
    auto signal = sine (4800 + 100 + 48000, 440.0, 0.3);
    auto quiet = signal;
    for (size_t k = 0; k < 100; ++k)
    {
        signal[4800 + k] = bad[k % std::size (bad)];
        // The reference gets silence where the other gets bad samples. The outputs may differ for
        // a while but have to converge.
        quiet[4800 + k] = 0.0f;
    }
    auto bands = flat();
    bands[0] = { 100.0f, 0.0f, 12.0f, false, true };
    bands[1] = { 440.0f, 18.0f, 12.0f, true, true };
    bands[2] = { 5000.0f, 0.0f, 6.0f, false, true };

    ZorelEq hit, spared;
    hit.prepare (48000.0, true, bands);
    spared.prepare (48000.0, true, bands);
    const auto out = run (hit, signal);
    // This check has to stay beside the next one: std::max keeps its first argument when the
    // second is NaN, so largestDifference() would pass over NaN samples.
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float y) { return std::isfinite (y); }));
    EXPECT_LT (largestDifference (out, run (spared, quiet), out.size() - 4800, out.size()), 1.0e-6f);
}

TEST (ZorelEq, MagnitudeHoldsTheFrequencyBelowNyquistAndIgnoresA0)
{
    const auto k = section (1, { 3000.0f, 6.0f, 2.0f, true, true }, 48000.0);
    const double at = ZorelEq::magnitude (k[0], k[1], k[2], k[3], k[4], k[5], 0.49 * 48000.0, 48000.0);
    // 40000 Hz is held to 0.49 of the rate, 23520 Hz, so both calls give the same value.
    EXPECT_EQ (ZorelEq::magnitude (k[0], k[1], k[2], k[3], k[4], k[5], 40000.0, 48000.0), at);
    // Replacing a0 by 7 changes nothing, so the coefficients have to be divided by a0 beforehand,
    // as section() does.
    EXPECT_EQ (ZorelEq::magnitude (k[0], k[1], k[2], 7.0, k[4], k[5], 0.49 * 48000.0, 48000.0), at);
    // Without this, a function returning a constant would satisfy the two checks above.
    EXPECT_NE (ZorelEq::magnitude (k[0], k[1], k[2], k[3], k[4], k[5], 20000.0, 48000.0), at);
    EXPECT_TRUE (std::isnan (ZorelEq::magnitude (k[0], k[1], k[2], k[3], k[4], k[5], 1000.0, 0.0)));
    EXPECT_TRUE (std::isnan (ZorelEq::magnitude (k[0], k[1], k[2], k[3], k[4], k[5], std::numeric_limits<double>::quiet_NaN(), 48000.0)));
}
} // namespace
