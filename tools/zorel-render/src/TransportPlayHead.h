#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zorel_render
{
// A transport that plays from bar 1 at a constant tempo in 4/4, which is what a
// tempo-synced plug-in needs to see during an offline bounce.
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    TransportPlayHead (double sampleRate, double bpm);

    void setSamplePosition (juce::int64 samplePosition) noexcept { position = samplePosition; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate, bpm;
    juce::int64 position = 0;
};
} // namespace zorel_render
