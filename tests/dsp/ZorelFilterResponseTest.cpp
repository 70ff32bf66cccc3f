/*
 * Plays sine tones through a freshly prepared filter, drops the settling stretch, fits the rest
 * for its amplitude and compares the gain with a closed-form curve. The measuring path runs from
 * sine through run to amplitudeAt, tied together by measuredGain. The curves for models 0 and 1
 * carry their own constants, so retuning the filter means updating them here too. The last test
 * compares raw samples instead of gains, since its subject is where blocks are split.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "domain/TargetDescriptors.h"
#include "dsp/ZorelFilter.h"

// Steady-state responses measured with tones through the filter, against the
// curves of the two models' small-signal transfer functions.
namespace
{
using zorel::dsp::ZorelFilter;
using Controls = ZorelFilter::Controls;
using Frame = ZorelFilter::ModulationFrame;
using cd = std::complex<double>;

constexpr double pi = juce::MathConstants<double>::pi;
constexpr int highPass = 0, bandPass = 1, lowPass = 2;

std::vector<float> sine (double hz, double amplitude, int length, double rate)
{
    std::vector<float> x ((size_t) length);
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * hz * n / rate));
    return x;
}

// Runs the signal through both channels in blocks of the given size; every block
// reads its frames from the start of blockFrames.
std::vector<float> run (ZorelFilter& filter, const std::vector<float>& input, const Controls& controls,
                        int blockSize, std::span<const Frame> blockFrames = {})
{
    std::vector<float> left (input), right (input);
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const size_t length = std::min ((size_t) blockSize, input.size() - start);
        float* channels[] { left.data() + start, right.data() + start };
        filter.process (juce::dsp::AudioBlock<float> (channels, 2, length), controls,
                        blockFrames.first (std::min (blockFrames.size(), length)));
    }
    EXPECT_EQ (left, right);
    return left;
}

// Amplitude of the component at hz from sample `from` on, by a least-squares fit
// of a sine and a cosine, which needs no whole number of periods.
double amplitudeAt (const std::vector<float>& y, double hz, double rate, size_t from)
{
    // Sums for the normal equations a*ss + b*sc = ys and a*sc + b*cc = yc, where a and b weigh the
    // sine and the cosine.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t n = from; n < y.size(); ++n)
    {
        const double s = std::sin (2.0 * pi * hz * (double) n / rate), c = std::cos (2.0 * pi * hz * (double) n / rate);
        ss += s * s, cc += c * c, sc += s * c, ys += y[n] * s, yc += y[n] * c;
    }
    // Cramer's rule gives a and b, whose hypotenuse is the amplitude whatever the phase. The
    // determinant vanishes at 0 Hz and at half the rate, where the sine is zero at every sample,
    // so hz must lie between them.
    const double det = ss * cc - sc * sc;
    return std::hypot ((ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det);
}

// Tests fill this by position, as in { 48000.0, 0.001 }, so the order of the fields matters.
struct Measurement
{
    double rate = 48000.0;
    double amplitude = 0.5;
    int blockSize = 97;
};

double measuredGain (const Controls& controls, double hz, const Measurement& m = {}, std::span<const Frame> frames = {})
{
    ZorelFilter filter;
    filter.prepare (m.rate, 128, controls.model);
    // The first 0.15 s must outlast the cutoff glide and the ringing, since the fit assumes a
    // steady tone. At 48 kHz that drops 7200 samples and measures 4800, which is one and a half
    // periods of the lowest tone, 15 Hz.
    const int settle = (int) (0.15 * m.rate), measure = (int) (0.1 * m.rate);
    const auto out = run (filter, sine (hz, m.amplitude, settle + measure, m.rate), controls, m.blockSize, frames);
    return amplitudeAt (out, hz, m.rate, (size_t) settle) / m.amplitude;
}

// The state-variable stage is the analog prototype under the bilinear transform
// prewarped at the cutoff.
cd svf (int mode, double q, double hz, double cutoff, double rate)
{
    // Frequency relative to the cutoff, both warped. At hz equal to cutoff s is j and d is j / q,
    // so low-pass and high-pass have gain q there, and band-pass, divided by q, has gain 1.
    const cd s (0.0, std::tan (pi * hz / rate) / std::tan (pi * cutoff / rate));
    const cd d = s * s + s / q + 1.0;
    return mode == highPass ? s * s / d : (mode == bandPass ? s / d / q : 1.0 / d);
}

double cleanCurve (int mode, bool steep, double resonance, double hz, double cutoff, double rate)
{
    // Q rises exponentially: resonance 0 gives 0.707, 0.6 about 3.87 and 1 gives 12.
    const double q = 0.707106769 * std::pow (16.9705639, resonance);
    cd h = svf (mode, q, hz, cutoff, rate);
    // The second stage keeps a fixed Q of 0.707, so resonance acts through the first alone.
    if (steep)
        h *= svf (mode, 0.70710677, hz, cutoff, rate);
    return std::abs (h);
}

// The ladder for inputs small enough that its tanh stages are linear: four
// one-pole sections with feedback from the last one, delayed by a sample.
double dirtyCurve (int mode, bool steep, double resonance, double drive, double hz, double cutoff, double rate)
{
    // One-pole coefficient by the exponential mapping, which stays between 0 and 1 for any
    // positive cutoff, even above half the rate. With g as its complement each section has a gain
    // of practically 1 at 0 Hz.
    const double a1 = std::exp (-2.0 * pi * cutoff / rate), g = 1.0 - a1;
    const cd zInv = std::polar (1.0, -2.0 * pi * hz / rate);
    const cd h1 = (g * 0.76923076923 + g * 0.23076923076 * zInv) / (1.0 - a1 * zInv);
    // Level compensation: the factor is about 1 at drive 1 and 0.406 at drive 4, so four times the
    // drive raises a small signal only about 1.62 times.
    const auto gainOf = [] (double d) { return std::pow (d, -2.642) * 0.6103 + 0.3903; };
    const double drive2 = drive * 0.04 + 0.96;
    // Some feedback remains at zero resonance: r runs from 0.1 to 1, and the loop gain below is
    // scaled by 4 * r.
    const double r = 0.1 + 0.9 * resonance;
    const double comp = mode == highPass ? 0.0 : 0.5;
    const cd poles = pow (h1, 4);
    // Input gain over one plus the loop gain. The comp term wins back part of the passband level
    // that feedback takes away, and the extra zInv is the one-sample delay in the loop.
    const cd a = gainOf (drive) * drive * (1.0 + 4.0 * r * comp) / (1.0 + 4.0 * r * gainOf (drive2) * drive2 * zInv * poles);
    cd taps;
    // Each response is a weighted sum of section outputs written as a product: (1 - h1)^2 is 1 - 2
    // * h1 + h1^2. At 0 Hz h1 is practically 1, so high-pass and band-pass vanish there.
    if (mode == lowPass)
        taps = steep ? poles : h1 * h1;
    else if (mode == highPass)
        taps = pow (1.0 - h1, steep ? 4 : 2);
    else
        taps = steep ? h1 * h1 * (1.0 - h1) * (1.0 - h1) : h1 * h1 * (h1 - 1.0);
    return std::abs (1.2 * a * taps);
}

// Within 0.05 dB, or within an absolute gain of 1e-5 where the curve is below -60 dB.
void expectGainNear (double measured, double expected, const std::string& where)
{
    // Far below the passband a tiny absolute error would be many decibels, hence the fixed
    // tolerance; elsewhere 0.05 dB allows about 0.6 percent.
    if (expected < 1.0e-3)
        EXPECT_NEAR (measured, expected, 1.0e-5) << where;
    else
        EXPECT_NEAR (20.0 * std::log10 (measured / expected), 0.0, 0.05) << where;
}

// Multiples of the cutoff. The largest must stay below half the rate: 9 * 2000 Hz is 18 kHz, under
// 22.05 kHz at the lowest rate used with them.
const double relativeFrequencies[] { 0.1, 0.3, 0.6, 0.9, 1.0, 1.2, 2.0, 4.0, 9.0 };

TEST (ZorelFilterResponse, CleanModesAndSlopesFollowTheStateVariableCurves)
{
    for (const double rate : { 44100.0, 96000.0 })
        for (const double cutoff : { 150.0, 2000.0 })
            for (const int mode : { highPass, bandPass, lowPass })
                for (const bool steep : { false, true })
                    for (const double resonance : { 0.0, 0.6 })
                        for (const double k : relativeFrequencies)
                        {
                            const double hz = k * cutoff;
                            const Controls c { true, 0, mode, steep, (float) cutoff, (float) resonance, 1.0f };
                            expectGainNear (measuredGain (c, hz, { rate }), cleanCurve (mode, steep, resonance, hz, cutoff, rate),
                                            "rate " + std::to_string (rate) + " cutoff " + std::to_string (cutoff) + " mode "
                                                + std::to_string (mode) + " steep " + std::to_string (steep) + " res "
                                                + std::to_string (resonance) + " at " + std::to_string (hz));
                        }
}

TEST (ZorelFilterResponse, DirtyModesAndSlopesFollowTheLadderCurves)
{
    // The curve holds only while tanh is close to its argument. At drive 4 and resonance 0.6 the
    // low-pass input factor is about 3.7, so a tone of 0.001 enters at 0.0037, where tanh is off
    // by a few parts in a million.
    const Measurement small { 48000.0, 0.001 };
    for (const double cutoff : { 150.0, 2000.0 })
        for (const int mode : { highPass, bandPass, lowPass })
            for (const bool steep : { false, true })
                for (const double resonance : { 0.0, 0.6 })
                    for (const double drive : { 1.0, 4.0 })
                        for (const double k : relativeFrequencies)
                        {
                            const double hz = k * cutoff;
                            const Controls c { true, 1, mode, steep, (float) cutoff, (float) resonance, (float) drive };
                            expectGainNear (measuredGain (c, hz, small), dirtyCurve (mode, steep, resonance, drive, hz, cutoff, small.rate),
                                            "cutoff " + std::to_string (cutoff) + " mode " + std::to_string (mode) + " steep "
                                                + std::to_string (steep) + " res " + std::to_string (resonance) + " drive "
                                                + std::to_string (drive) + " at " + std::to_string (hz));
                        }
}

TEST (ZorelFilterResponse, ResonanceSetsTheCleanQFromButterworthToTwelve)
{
    // At the cutoff a 12 dB low-pass stage has gain Q; band-pass is normalised to unity there.
    for (const double resonance : { 0.0, 0.25, 0.5, 0.75, 1.0 })
    {
        const double q = 0.707106769 * std::pow (16.9705639, resonance);
        EXPECT_NEAR (measuredGain ({ true, 0, lowPass, false, 1000.0f, (float) resonance, 1.0f }, 1000.0), q, q * 1.0e-3) << resonance;
        for (const bool steep : { false, true })
            EXPECT_NEAR (measuredGain ({ true, 0, bandPass, steep, 1000.0f, (float) resonance, 1.0f }, 1000.0), 1.0, 1.0e-3) << resonance;
    }
    EXPECT_NEAR (0.707106769 * std::pow (16.9705639, 1.0), 12.0, 1.0e-5);

    // The ladder's peak, which sits a little below the cutoff, grows with resonance
    // towards self-oscillation.
    double previous = 0.0;
    for (const double resonance : { 0.0, 0.3, 0.6, 0.9 })
    {
        double peak = 0.0;
        for (const double hz : { 500.0, 600.0, 700.0, 800.0, 900.0, 1000.0 })
            peak = std::max (peak, measuredGain ({ true, 1, lowPass, true, 1000.0f, (float) resonance, 1.0f }, hz, { 48000.0, 0.001 }));
        EXPECT_GT (peak, previous * 1.2) << resonance;
        previous = peak;
    }
}

TEST (ZorelFilterResponse, DriveSaturatesTheDirtyModelAndLeavesTheCleanOneAlone)
{
    // Distortion: what is left of a loud tone once its fundamental is fitted out.
    const auto distortion = [] (int model, float drive) {
        ZorelFilter filter;
        filter.prepare (48000.0, 128, model);
        const auto out = run (filter, sine (200.0, 0.8, 24000, 48000.0), { true, model, lowPass, true, 18000.0f, 0.0f, drive }, 64);
        // Samples 12000 to 23999 hold 50 whole periods of 240 samples, so the fundamental's mean
        // square is its amplitude squared over 2 and can be subtracted from the power.
        const double fundamental = amplitudeAt (out, 200.0, 48000.0, 12000);
        double total = 0.0;
        for (size_t n = 12000; n < out.size(); ++n)
            total += (double) out[n] * out[n];
        const double power = total / (double) (out.size() - 12000);
        // For an almost pure tone rounding can make the difference negative, and the clamp keeps
        // the root from turning into NaN.
        return std::sqrt (std::max (0.0, power - fundamental * fundamental / 2.0)) / fundamental;
    };

    double previous = 0.0;
    for (const float drive : { 1.0f, 2.0f, 4.0f, 8.0f })
    {
        const double d = distortion (1, drive);
        EXPECT_GT (d, previous * 1.3) << drive;
        previous = d;
    }
    EXPECT_GT (previous, 0.05);
    EXPECT_EQ (distortion (0, 1.0f), distortion (0, 8.0f));
    EXPECT_LT (distortion (0, 8.0f), 1.0e-4);
}

TEST (ZorelFilterResponse, CutoffAboveTheCleanLimitIsHeldThereButReachesTheLadderUnclamped)
{
    // The cutoff's own range ends at 18 kHz, above 0.49 of a 32 kHz rate.
    const double rate = 32000.0, limit = 0.49 * rate, asked = 18000.0;
    for (const double hz : { 3000.0, 10000.0, 15000.0 })
    {
        // The clean cutoff is expected at 15680 Hz, because the prewarping tangent turns negative
        // past half the rate. The ladder's exponential has no such bound, so its curve takes the
        // full 18 kHz.
        expectGainNear (measuredGain ({ true, 0, lowPass, false, (float) asked, 0.6f, 1.0f }, hz, { rate }),
                        cleanCurve (lowPass, false, 0.6, hz, limit, rate), "clean at " + std::to_string (hz));
        expectGainNear (measuredGain ({ true, 1, lowPass, false, (float) asked, 0.0f, 1.0f }, hz, { rate, 0.001 }),
                        dirtyCurve (lowPass, false, 0.0, 1.0, hz, asked, rate), "dirty at " + std::to_string (hz));
    }
    // The ladder at the limit would measure differently, so the check above can tell.
    EXPECT_GT (std::abs (20.0 * std::log10 (dirtyCurve (lowPass, false, 0.0, 1.0, 15000.0, asked, rate)
                                            / dirtyCurve (lowPass, false, 0.0, 1.0, 15000.0, limit, rate))),
               0.3);
}

TEST (ZorelFilterResponse, ModulationOffsetsMoveCutoffAndResonanceAlongTheirMappings)
{
    // The descriptor table and the frame number their targets differently: descriptors 64 and 65
    // belong to frame entries 0 and 1.
    const auto& cutoffMapping = zorel::domain::targetDescriptors[64].mapping;
    const auto& resonanceMapping = zorel::domain::targetDescriptors[65].mapping;
    Frame frame {};
    frame[0] = 0.15f;
    frame[1] = 0.4f;
    frame[44] = 0.9f; // an effect target the filter does not read
    const std::vector<Frame> frames (128, frame);

    // Modulation adds to the cutoff's logarithmic position between 20 Hz and 18 kHz: 500 Hz sits
    // at 0.473, and 0.15 more gives 0.623, about 1387 Hz.
    const double cutoff = cutoffMapping.evaluateModulation (500.0f, frame[0]);
    const double resonance = resonanceMapping.evaluateModulation (0.2f, frame[1]);
    // Pins the mapping to its formula first, since the expected curve below is built from the
    // mapping's own result.
    ASSERT_NEAR (cutoff, 20.0 * std::pow (900.0, std::log (500.0 / 20.0) / std::log (900.0) + 0.15), 0.5);
    for (const double hz : { 300.0, 1000.0, cutoff, 3000.0 })
        expectGainNear (measuredGain ({ true, 0, lowPass, true, 500.0f, 0.2f, 1.0f }, hz, { 48000.0, 0.5, 128 }, frames),
                        cleanCurve (lowPass, true, resonance, hz, cutoff, 48000.0), "at " + std::to_string (hz));
}

TEST (ZorelFilterResponse, OutputDoesNotDependOnBlockSizeOrWhereRunsOfFramesBreak)
{
    // A cutoff glide from the prepared 18 kHz is running at the start; blocks longer
    // than the prepared size are worked through in pieces.
    for (const int model : { 0, 1 })
    {
        const auto input = sine (330.0, 0.7, 6000, 48000.0);
        const Controls controls { true, model, bandPass, true, 700.0f, 0.5f, 3.0f };
        std::vector<std::vector<float>> outputs;
        for (const int blockSize : { 1, 7, 128, 1000 })
        {
            ZorelFilter filter;
            filter.prepare (48000.0, 128, model);
            outputs.push_back (run (filter, input, controls, blockSize));
        }
        // Compared exactly with the run in blocks of one sample, so glide and state must advance
        // the same way however the samples are grouped.
        for (size_t i = 1; i < outputs.size(); ++i)
            EXPECT_EQ (outputs[i], outputs[0]) << "model " << model << " block set " << i;

        // A change of frames inside a block acts like a block boundary.
        std::vector<Frame> frames (100);
        // Frames 40 to 99 end up with the same offsets, so the only break lies inside the
        // 100-sample block.
        frames[40][0] = frames[40][1] = -0.2f;
        for (size_t i = 41; i < frames.size(); ++i)
            frames[i] = frames[40];
        ZorelFilter whole, split;
        whole.prepare (48000.0, 128, model);
        split.prepare (48000.0, 128, model);
        const auto chunk = sine (330.0, 0.7, 100, 48000.0);
        const auto a = run (whole, chunk, controls, 100, frames);
        auto b = run (split, { chunk.begin(), chunk.begin() + 40 }, controls, 40, std::span (frames).first (40));
        // Must follow the first 40 samples on the same filter, whose state and glide it continues.
        const auto tail = run (split, { chunk.begin() + 40, chunk.end() }, controls, 60, std::span (frames).subspan (40));
        b.insert (b.end(), tail.begin(), tail.end());
        EXPECT_EQ (a, b) << "model " << model;
    }
}
} // namespace
