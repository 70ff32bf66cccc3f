#include <cstdint>

#include "FuzzSandbox.h"
#include "processor/PluginProcessor.h"
#include "processor/presets/PresetFile.h"

// A ".zrpreset" from anywhere: read as a loader reads it, then validated.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zorel::fuzz::sandbox();
    static auto* processor = new zorel::ZorelAudioProcessor();

    juce::String error;
    const auto tree = zorel::readPresetFile (zorel::fuzz::writeInput ("input.zrpreset", data, size), error);
    if (tree.isValid())
        processor->canonicalPresetState (tree, error);
    return 0;
}
