#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zorel_render
{
// The sequence of block lengths a render uses: a fixed size, or sizes drawn from
// 1..maximum by a seeded generator so that a failing run can be repeated exactly.
class BlockSizes
{
public:
    BlockSizes (int maximumBlockSize, std::optional<juce::int64> seed);

    int next();
    int maximum() const noexcept { return maximumSize; }
    bool isVarying() const noexcept { return random.has_value(); }

private:
    int maximumSize;
    std::optional<juce::Random> random;
};
} // namespace zorel_render
