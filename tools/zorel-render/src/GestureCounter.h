#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <mutex>
#include <vector>

namespace zorel_render
{
// Counts the gestures a plug-in instance tells its host about (the VST3
// beginEdit and endEdit of each parameter) for as long as it lives; it must go
// before the instance does. A gesture that begins and never ends keeps a
// host's automation lane in touch or latch write.
class GestureCounter final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioPluginInstance& instance);
    ~GestureCounter() override;

    struct Counts
    {
        int begins = 0, ends = 0;
    };

    // One line per parameter that saw a gesture, "NAME: B begins, E ends", in
    // parameter order, and a last line saying whether every one balanced.
    juce::StringArray report() const;

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override;

    std::vector<juce::AudioProcessorParameter*> parameters;
    mutable std::mutex mutex;
    std::map<int, Counts> counts;
};
} // namespace zorel_render
