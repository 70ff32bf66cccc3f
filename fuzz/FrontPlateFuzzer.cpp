#include <cstdint>

#include "editor/CustomFrontPlate.h"

// The bytes of a custom front plate, through the checks and decoders the
// editor uses when it opens.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto image = zorel::CustomFrontPlate::decode (data, size);
    if (image.isValid())
        image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1);
    return 0;
}
