/*
 * Turns stored EQ parameters into the curve a display draws. The bands are first put in frequency
 * order, then turned into normalised biquads for a sample rate, and the sections' magnitudes are
 * combined into one level per frequency. No state is kept, so a caller can compute the sections
 * once and evaluate many frequencies with them.
 */
#include "panels/effects/EqResponse.h"

#include <cmath>

namespace zorel::eqresponse
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
// The natural log of the span 20000 / 20, so that proportionOf() inverts frequencyAt().
const double ln1000 = std::log (1000.0);
} // namespace

Bands orderedBands (const std::array<StoredBand, numBands>& stored)
{
    // Band 2 is clamped first and its neighbours give way to it: stored 5000, 1000 and 300 Hz all
    // become 1000.
    const float f2 = juce::jlimit (lowestFrequency, highestFrequency, stored[1].frequency);
    const float f1 = stored[0].frequency < lowestFrequency ? lowestFrequency : std::min (f2, stored[0].frequency);
    const float f3 = stored[2].frequency < f2 ? f2 : std::min (highestFrequency, stored[2].frequency);
    const float frequencies[numBands] = { f1, f2, f3 };

    Bands bands;
    for (size_t b = 0; b < bands.size(); ++b)
    {
        bands[b].frequency = frequencies[b];
        bands[b].gainDb = stored[b].gainDb;
        bands[b].q = stored[b].q;
        bands[b].enabled = stored[b].enabled;
        bands[b].shelf = b == 1 || stored[b].shelf;
    }
    return bands;
}

FrequencyLimits limitsOf (const Bands& bands, int band)
{
    FrequencyLimits limits;
    if (band > 0)
        limits.lower = bands[(size_t) band - 1].frequency;
    if (band < numBands - 1)
        limits.upper = bands[(size_t) band + 1].frequency;
    return limits;
}

Coefficients coefficientsOf (const Bands& bands, int band, double sampleRate)
{
    const auto& settings = bands[(size_t) band];
    if (! settings.enabled)
        return {};

    // Stays below half the sample rate, where the tangent further down would blow up: at 44100 Hz
    // the ceiling is 19845 Hz.
    const double f = std::min ((double) settings.frequency, 0.45 * sampleRate);
    const double q = juce::jlimit (0.25, 12.0, (double) settings.q);
    const double g = juce::jlimit (-displayRangeDb, displayRangeDb, (double) settings.gainDb);

    Coefficients c;
    if (band == 1 || settings.shelf)
    {
        // This equals 10^(g / 40). The bell's gain at its centre is a * a, so +12 dB gives a =
        // 1.995 and a peak of 3.98.
        const double a = std::sqrt (std::max (1.0e-15, std::pow (10.0, g / 20.0)));
        const double w0 = 2.0 * pi * std::max (2.0, f) / sampleRate;
        const double cosW = std::cos (w0);
        const double alpha = std::sin (w0) / (2.0 * q);
        const double shelfTerm = 2.0 * std::sqrt (a) * alpha;

        if (band == 1)
            c = { 1.0 + alpha * a, -2.0 * cosW, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cosW, 1.0 - alpha / a };
        else if (band == 0)
            c = { a * ((a + 1.0) - (a - 1.0) * cosW + shelfTerm), 2.0 * a * ((a - 1.0) - (a + 1.0) * cosW),
                  a * ((a + 1.0) - (a - 1.0) * cosW - shelfTerm), (a + 1.0) + (a - 1.0) * cosW + shelfTerm,
                  -2.0 * ((a - 1.0) + (a + 1.0) * cosW), (a + 1.0) + (a - 1.0) * cosW - shelfTerm };
        else
            c = { a * ((a + 1.0) + (a - 1.0) * cosW + shelfTerm), -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW),
                  a * ((a + 1.0) + (a - 1.0) * cosW - shelfTerm), (a + 1.0) - (a - 1.0) * cosW + shelfTerm,
                  2.0 * ((a - 1.0) - (a + 1.0) * cosW), (a + 1.0) - (a - 1.0) * cosW - shelfTerm };
    }
    else
    {
        // High-pass for band 1, low-pass for band 3; neither has a gain.
        const double k = std::tan (pi * f / sampleRate);
        // Multiplying by n already makes a0 1. At the corner frequency the magnitude equals q, so
        // q 0.707 lies 3 dB down.
        const double n = 1.0 / (1.0 + k / q + k * k);
        const double a1 = 2.0 * (k * k - 1.0) * n;
        const double a2 = (1.0 - k / q + k * k) * n;
        if (band == 0)
            c = { n, -2.0 * n, n, 1.0, a1, a2 };
        else
            c = { k * k * n, 2.0 * k * k * n, k * k * n, 1.0, a1, a2 };
    }

    // The shelf and bell forms still carry their own a0, which is divided out here.
    return { c.b0 / c.a0, c.b1 / c.a0, c.b2 / c.a0, 1.0, c.a1 / c.a0, c.a2 / c.a0 };
}

BandCoefficients coefficientsOf (const Bands& bands, double sampleRate)
{
    BandCoefficients sections;
    for (int b = 0; b < numBands; ++b)
        sections[(size_t) b] = coefficientsOf (bands, b, sampleRate);
    return sections;
}

double summedLevelDb (const BandCoefficients& sections, double frequency, double sampleRate)
{
    // Sections in series multiply, which adds their decibels: +6 dB and -6 dB cancel to 0.
    double m = 1.0;
    for (const auto& c : sections)
        m *= dsp::ZorelEq::magnitude (c.b0, c.b1, c.b2, c.a0, c.a1, c.a2, frequency, sampleRate);
    // Also catches a magnitude that is not a number.
    const double level = m > 0.0 ? std::max (-120.0, 20.0 * std::log10 (m)) : -120.0;
    return juce::jlimit (-displayRangeDb, displayRangeDb, level);
}

double frequencyAt (double proportion)
{
    // Equal steps are equal ratios: 0 gives 20 Hz, 0.5 about 632 Hz and 1 gives 20000 Hz.
    return lowestFrequency * std::pow (1000.0, proportion);
}

double proportionOf (double frequency)
{
    // The frequency must be above zero; one outside 20..20000 Hz gives a result outside 0..1.
    return std::log (frequency / lowestFrequency) / ln1000;
}
} // namespace zorel::eqresponse
