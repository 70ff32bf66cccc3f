#include <cstdint>
#include <cstring>

#include <zlib.h>

#include "editor/CustomFrontPlate.h"

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

namespace
{
uint32_t bigEndian32 (const uint8_t* p)
{
    return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | p[3];
}

// Gives every whole chunk of a PNG the checksum of what it now holds, up to
// the first chunk that runs past the end. A mutated PNG otherwise almost
// always fails a checksum and never reaches libpng.
void rewriteChunkChecksums (uint8_t* data, size_t size)
{
    static const uint8_t signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (size < sizeof (signature) || std::memcmp (data, signature, sizeof (signature)) != 0)
        return;
    for (size_t at = sizeof (signature); size - at >= 12;)
    {
        const auto length = bigEndian32 (data + at);
        if (length > size - at - 12)
            return;
        const auto crc = crc32 (crc32 (0, nullptr, 0), data + at + 4, (uInt) (4 + length));
        for (int i = 0; i < 4; ++i)
            data[at + 8 + length + (size_t) i] = (uint8_t) (crc >> (24 - 8 * i));
        at += 12 + length;
    }
}
} // namespace

// The bytes of a custom front plate, through the checks and decoders the
// editor uses when it opens.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto image = zorel::CustomFrontPlate::decode (data, size);
    if (image.isValid())
        image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1);
    return 0;
}

// libFuzzer's own mutations, then, most of the time, the PNG checksums made
// right again, so the decoder sees the mutated chunks; the rest keep the
// checksum check itself under test.
extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    size = LLVMFuzzerMutate (data, size, maxSize);
    if (seed % 8 != 0)
        rewriteChunkChecksums (data, size);
    return size;
}
