#pragma once

#include <vector>

#include <juce_core/juce_core.h>

namespace zorel
{
// 2 GiB of decoded stereo float audio: two files of the longest one layer takes
// (PreparedMaterialReader::maxFrames).
inline constexpr juce::int64 maxMaterialTotalBytes = juce::int64 { 1 } << 31;

// A layer a preparation leaves as it is, as taken on the thread that starts the
// preparation: the file it names and what its material holds in memory
// (nothing when an earlier kept layer holds the same material). The file may
// have changed or gone since it was decoded, so the memory is what it costs.
struct KeptLayer
{
    juce::File file;
    juce::int64 bytes = 0;
};

// The layers a preparation keeps and the total they share with the ones it
// brings. A plain copy, so that it can travel to the worker with the request.
struct MaterialBudget
{
    std::vector<KeptLayer> kept;
    juce::int64 totalBytes = maxMaterialTotalBytes;
};
} // namespace zorel
