/*
 * Accumulates peak, sum of squares and sample counts over any number of blocks, and works out RMS
 * and decibels only when asked.
 */
#include "SignalStats.h"

#include <cmath>

namespace zorel_render
{
void SignalStats::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto value = (double) samples[i];

            if (! std::isfinite (value))
            {
                ++nonFiniteSamples;
                continue;
            }

            // Samples 0.5, NaN and -1.0 give a peak of 1.0, a sum of 1.25, two finite samples and
            // so an RMS of about 0.79.
            peak = std::max (peak, std::abs (value));
            sumOfSquares += value * value;
            ++finiteSamples;
        }
    }
}

void SignalStats::merge (const SignalStats& other)
{
    peak = std::max (peak, other.peak);
    // Sums and counts are added rather than RMS values averaged, so parts of different length
    // weigh correctly.
    sumOfSquares += other.sumOfSquares;
    finiteSamples += other.finiteSamples;
    nonFiniteSamples += other.nonFiniteSamples;
}

double SignalStats::rms() const
{
    // With no finite samples this returns 0 instead of dividing by zero.
    return finiteSamples > 0 ? std::sqrt (sumOfSquares / (double) finiteSamples) : 0.0;
}

juce::String SignalStats::summary() const
{
    const auto dB = [] (double level)
    {
        // Zero has no finite decibel value and is written as text; a level of 0.5 reads -6.02
        // dBFS.
        return level > 0.0 ? juce::String (juce::Decibels::gainToDecibels (level, -999.0), 2) + " dBFS"
                           : juce::String ("-inf dBFS");
    };

    return "peak " + juce::String (peak, 6) + " (" + dB (peak) + "), rms " + juce::String (rms(), 6) + " ("
         + dB (rms()) + "), non-finite " + juce::String (nonFiniteSamples);
}
} // namespace zorel_render
