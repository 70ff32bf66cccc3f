#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

namespace zorel::dsp
{
// Effect slot 1: three bands on the stereo pair. Band 1 is a low shelf or a
// 12 dB high-pass, band 2 always a peaking band, band 3 a high shelf or a 12 dB
// low-pass. Frequencies, gains and Q glide over 20 ms and the band frequencies
// stay in order; a band's type change, its switch and the EQ's switch all fade.
class ZorelEq
{
public:
    static constexpr int numBands = 3;

    // One band's requested settings.
    struct Settings
    {
        float frequency = 1000.0f; // Hz
        float gainDb = 0.0f;
        float q = 1.0f;
        bool shelf = true; // bands 1 and 3: shelf, else high- or low-pass; band 2 ignores it
        bool enabled = true;
    };

    ZorelEq();

    // Takes the settings at once, without gliding to them.
    void prepare (double sampleRate, bool enabled, const std::array<Settings, numBands>& bands) noexcept;
    void reset (bool enabled, const std::array<Settings, numBands>& bands) noexcept;

    void setParameters (bool enabled, const std::array<Settings, numBands>& bands) noexcept;

    // Equalises the first two channels of the block in place (a mono block as one channel).
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // |H| of one biquad section at a frequency; the coefficients are taken as
    // normalised, so a0 is not read. NaN when the sample rate gives no angle.
    static double magnitude (double b0, double b1, double b2, double a0, double a1, double a2,
                             double frequency, double sampleRate) noexcept;

private:
    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using MultiplicativeSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    // A biquad in transposed direct form II for the stereo pair; a0 is stored as 1.
    struct CoefficientSet
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
        double s1[2] {};
        double s2[2] {};

        void clearState() noexcept
        {
            s1[0] = s1[1] = s2[0] = s2[1] = 0.0;
        }

        void apply (const double* x, double* y, int channels) noexcept
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                const double out = b0 * x[ch] + s1[ch];
                s1[ch] = b1 * x[ch] - a1 * out + s2[ch];
                s2[ch] = b2 * x[ch] - a2 * out;
                y[ch] = out;
            }
        }
    };

    struct Band
    {
        MultiplicativeSmoother frequencySmoother { 1000.0f };
        MultiplicativeSmoother qSmoother { 1.0f };
        LinearSmoother gainSmoother { 0.0f };
        LinearSmoother typeFade { 1.0f }; // from the active set to the other one
        LinearSmoother enabledMix { 1.0f };
        CoefficientSet sets[2];
        float lastFrequency = -1.0f;
        float lastGain = 0.0f;
        float lastQ = 0.0f;
        int activeSet = 0;
        int recomputeCountdown = 0;
        bool currentShelf = true;
        bool nextShelf = true;
        bool requestedShelf = true;
    };

    void setRampLengths() noexcept;
    void snapToSettings() noexcept;
    void clearBands() noexcept;
    void processBand (int index, float frequency, double* x, int channels) noexcept;
    void design (CoefficientSet& set, int index, bool shelf, float frequency, float gainDb, float q) const noexcept;

    std::array<Band, numBands> bands;
    LinearSmoother enabledMix { 0.0f };
    double sampleRate = 44100.0;
    bool resetPending = true;
};
} // namespace zorel::dsp
