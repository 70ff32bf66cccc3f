#include <cstdint>

#include <juce_data_structures/juce_data_structures.h>

#include "processor/presets/OutsideXml.h"

// The first byte picks the kind, the rest is the text.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto kind = static_cast<zorel::OutsideXmlKind> (data[0] % 4);
    juce::String refusal;
    if (auto xml = zorel::OutsideXml::parse (data + 1, size - 1, kind, refusal))
        juce::ValueTree::fromXml (*xml);
    return 0;
}
