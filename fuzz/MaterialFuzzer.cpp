#include <cstdint>

#include "FuzzSandbox.h"
#include "processor/material/PreparedMaterial.h"

// The first byte picks the extension, and with it the decoder; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const extensions[] = { "wav", "aiff", "flac", "ogg", "mp3" };
    const auto file = zorel::fuzz::writeInput (juce::String ("input.") + extensions[data[0] % 5], data + 1, size - 1);

    juce::String error;
    zorel::PreparedMaterial::decode (file, error, [] { return false; });
    return 0;
}
