#pragma once

#include <array>

#include "dsp/ZorelEq.h"

namespace zorel::eqresponse
{
inline constexpr int numBands = dsp::ZorelEq::numBands;
inline constexpr float lowestFrequency = 20.0f;
inline constexpr float highestFrequency = 20000.0f;
// The curve shows levels within this many dB either side of 0.
inline constexpr double displayRangeDb = 18.0;

using Bands = std::array<dsp::ZorelEq::Settings, numBands>;

// What the parameters hold for one band, as stored (frequencies in any order).
struct StoredBand
{
    float frequency = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
    bool shelf = false; // ignored for band 2
    bool enabled = true;
};

// The bands as shown: frequencies put in order within 20..20000 Hz. Band 2's
// `shelf` is always set, so for every band it reads "bears gain".
Bands orderedBands (const std::array<StoredBand, numBands>& stored);

// The range a band's frequency may take between its neighbours.
struct FrequencyLimits
{
    float lower = lowestFrequency;
    float upper = highestFrequency;
    bool open() const noexcept { return upper > lower; }
};
FrequencyLimits limitsOf (const Bands& bands, int band);

// Whether the band's gain does anything: the bell always, bands 1 and 3 as shelves.
inline bool bearsGain (const Bands& bands, int band)
{
    return band == 1 || bands[(size_t) band].shelf;
}

// One normalised biquad section (a0 = 1).
struct Coefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
};

using BandCoefficients = std::array<Coefficients, numBands>;

// The section the display draws for a band at a sample rate: the cookbook's
// low shelf, peaking and high shelf, or the bilinear 12 dB high- and low-pass;
// a bypassed band is the identity.
Coefficients coefficientsOf (const Bands& bands, int band, double sampleRate);
BandCoefficients coefficientsOf (const Bands& bands, double sampleRate);

// The level of all three sections at a frequency, in dB, limited to the display's range.
double summedLevelDb (const BandCoefficients& sections, double frequency, double sampleRate);

// The frequency of a horizontal position 0..1 on the curve, and back.
double frequencyAt (double proportion);
double proportionOf (double frequency);
} // namespace zorel::eqresponse
