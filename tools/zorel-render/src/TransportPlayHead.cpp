/*
 * Derives the whole transport position from one sample count, which the renderer sets before each
 * block.
 */
#include "TransportPlayHead.h"

#include <cmath>

namespace zorel_render
{
TransportPlayHead::TransportPlayHead (double rate, double tempo) : sampleRate (rate), bpm (tempo) {}

juce::Optional<juce::AudioPlayHead::PositionInfo> TransportPlayHead::getPosition() const
{
    constexpr int beatsPerBar = 4;

    const auto seconds = (double) position / sampleRate;
    const auto ppq = seconds * bpm / 60.0;
    // Bars count from zero. At 48000 Hz and 120 bpm, sample 120000 is 2.5 s, or 5 quarter notes:
    // bar 1, which started at quarter note 4.
    const auto bar = (juce::int64) std::floor (ppq / beatsPerBar);

    PositionInfo info;
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { beatsPerBar, 4 });
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart ((double) (bar * beatsPerBar));
    info.setBarCount (bar);
    info.setEditOriginTime (0.0);
    info.setIsPlaying (true);
    info.setIsRecording (false);
    info.setIsLooping (false);
    return info;
}
} // namespace zorel_render
