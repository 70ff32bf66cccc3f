#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include "domain/ExtraFxTargets.h"

namespace zorel::test
{
// Where an effect reads a parameter in the chain's effect values.
inline int valueIndex (std::string_view id)
{
    const int index = domain::extraFxIndex (id);
    if (index < 0)
    {
        ADD_FAILURE() << "no effect target " << id;
        return 0;
    }
    return index;
}

inline bool hasSubnormal (const std::vector<float>& values)
{
    return std::any_of (values.begin(), values.end(), [] (float v) { return std::fpclassify (v) == FP_SUBNORMAL; });
}

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (size_t n, float l = 0.0f, float r = 0.0f) : left (n, l), right (n, r) {}
};

// Stereo white noise in [-0.5, 0.5), the same for the same seed.
inline Stereo noise (size_t n, int seed)
{
    Stereo out (n);
    juce::Random random (seed);
    for (size_t i = 0; i < n; ++i)
        out.left[i] = random.nextFloat() - 0.5f, out.right[i] = random.nextFloat() - 0.5f;
    return out;
}

// An effect switched off clears what its lines hold a bounded piece at a time:
// runs `runChunk` until `clearing()` ends (at most 1000 chunks), checking that no
// chunk takes `held()` down by more than `mostPerChunk`; returns the chunks run.
template <typename RunChunk, typename Clearing, typename Held>
int clearChunkByChunk (RunChunk&& runChunk, Clearing&& clearing, Held&& held, long mostPerChunk)
{
    auto before = held();
    int chunks = 0;
    do
    {
        runChunk();
        const auto now = held();
        EXPECT_LE (before - now, mostPerChunk) << "chunk " << chunks;
        before = now;
    } while (clearing() && ++chunks < 1000);
    return chunks;
}

// Feeds a signal through an effect in blocks of an awkward size, the way the
// effects chain hands it chunks; `processBlock` gets each block (settings are the
// caller's to apply before every block, as the chain does once per chunk).
template <typename ProcessBlock>
Stereo runInBlocks (const Stereo& in, int channels, int blockSize, ProcessBlock&& processBlock)
{
    Stereo out (in.left.size());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    for (size_t start = 0; start < in.left.size(); start += (size_t) blockSize)
    {
        const auto n = std::min ((size_t) blockSize, in.left.size() - start);
        for (size_t i = 0; i < n; ++i)
        {
            buffer.setSample (0, (int) i, in.left[start + i]);
            if (channels > 1)
                buffer.setSample (1, (int) i, in.right[start + i]);
        }
        processBlock (juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, n));
        for (size_t i = 0; i < n; ++i)
        {
            out.left[start + i] = buffer.getSample (0, (int) i);
            out.right[start + i] = channels > 1 ? buffer.getSample (1, (int) i) : 0.0f;
        }
    }
    return out;
}
} // namespace zorel::test
