#include <cstdint>

#include "FuzzSandbox.h"
#include "processor/PluginProcessor.h"

// A host hands the processor any block it stored; the block's magic and length
// are put in front of the input so that the fuzzer works on the text.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zorel::fuzz::sandbox();
    static auto* processor = new zorel::ZorelAudioProcessor();

    juce::MemoryOutputStream block;
    block.write ("VC2!", 4);
    block.writeInt ((int) size);
    block.write (data, size);
    processor->setStateInformation (block.getData(), (int) block.getDataSize());
    return 0;
}
