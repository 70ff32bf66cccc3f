/*
 * Feeds the fuzzer's bytes to the settings loader as a file named settings.xml.
 */
#include <cstdint>

#include "FuzzSandbox.h"
#include "processor/presets/ZorelSettings.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zorel::fuzz::sandbox();
    zorel::ZorelSettings::load (zorel::fuzz::writeInput ("settings.xml", data, size));
    return 0;
}
