#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zorel
{
class ZorelAudioProcessor;

class ZorelAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 914;
    static constexpr int designHeight = 685;

    explicit ZorelAudioProcessorEditor (ZorelAudioProcessor&);
    ~ZorelAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    ZorelAudioProcessor& zorelProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorelAudioProcessorEditor)
};
} // namespace zorel
