#pragma once

#include <cstdint>
#include <vector>

#include <juce_dsp/juce_dsp.h>

namespace zorel::dsp
{
// Effect slot 4: a stereo-linked compressor with input gain and optional automatic
// make-up. "Peak" (mode 0) follows a 20 ms sliding peak with a 6 dB soft knee,
// "Glue" (mode 1) an RMS level with a 12 dB knee; both paths always run so a mode
// change crossfades them. The release moves between half and twice the set time
// depending on how long the reduction has been held.
//
// prepare() allocates; everything else is for the audio thread and allocates nothing.
class ZorelCompressor
{
public:
    // What the last processed chunk showed: input peaks after the input gain
    // (linear) and the largest gain reduction (dB). All 0 unless meters were asked for.
    struct MeterValues
    {
        float inputLeft = 0.0f;
        float inputRight = 0.0f;
        float gainReductionDb = 0.0f;
    };

    // Rate-dependent sizes and coefficients; clears the detectors. Follow it with
    // setParameters() and reset() so the first chunk starts on the settings, not
    // on a ramp towards them.
    void prepare (double sampleRate);
    // Clears the detectors and meters and snaps every smoothed setting to its target.
    void reset() noexcept;

    // Once per chunk; each setting ramps to its new value over 20 ms.
    void setParameters (bool enabled,
                        float inputGainDb,
                        float thresholdDb,
                        float ratio,
                        float attackMs,
                        float releaseMs,
                        bool autoGain,
                        int mode) noexcept;

    // In place; a mono block is detected and compressed from its one channel.
    // The meter values are measured only when metersEnabled is set.
    void process (const juce::dsp::AudioBlock<float>& block, bool metersEnabled) noexcept;

    MeterValues getMeterValues() const noexcept { return { meterInputLeft, meterInputRight, meterGainReduction }; }

private:
    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct WindowEntry
    {
        double value;
        std::uint64_t index;
    };

    struct Followers
    {
        double average = 0.0, release = 0.0, attack = 0.0, out = 0.0;
    };

    bool isBypassed() const noexcept { return ! wetMix.isSmoothing() && wetMix.getCurrentValue() == 0.0f; }
    double slidingPeak (double peak) noexcept;
    double follow (Followers& f, double reduction, double attack, double fastRelease, double slowRelease) const noexcept;
    void clearDetectors() noexcept;
    void bypass (const juce::dsp::AudioBlock<float>& block, bool metersEnabled) noexcept;

    template <typename Function>
    void forEachSmoother (Function&& function) noexcept
    {
        for (auto* s : { &inputGain, &makeupGain, &wetMix, &threshold, &slope, &attackCoefficient,
                         &fastReleaseCoefficient, &slowReleaseCoefficient, &glueMix })
            function (*s);
    }

    double sampleRate = 44100.0;
    double rmsCoefficient = 0.0;
    double slowCoefficient = 0.0;
    double fastCoefficient = 0.0;
    std::vector<WindowEntry> peakWindow;
    size_t windowHead = 0;
    size_t windowCount = 0;
    size_t windowClock = 0;
    double meanSquare[2] {};
    Followers peakPath;
    Followers gluePath;
    Smoothed inputGain { 1.0f };
    Smoothed makeupGain { 1.0f };
    Smoothed wetMix { 0.0f };
    Smoothed threshold { 0.0f };
    Smoothed slope { 0.0f };
    Smoothed attackCoefficient { 0.0f };
    Smoothed fastReleaseCoefficient { 0.0f };
    Smoothed slowReleaseCoefficient { 0.0f };
    Smoothed glueMix { 0.0f };
    float meterInputLeft = 0.0f;
    float meterInputRight = 0.0f;
    float meterGainReduction = 0.0f;

    friend struct ZorelCompressorProbe;
};
} // namespace zorel::dsp
