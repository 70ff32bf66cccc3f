/*
 * Hands out block lengths: the maximum, raised to at least 1, or seeded random sizes up to it.
 */
#include "BlockSizes.h"

namespace zorel_render
{
BlockSizes::BlockSizes (int maximumBlockSize, std::optional<juce::int64> seed)
    : maximumSize (juce::jmax (1, maximumBlockSize))
{
    if (seed.has_value())
        random.emplace (*seed);
}

int BlockSizes::next()
{
    if (! random.has_value())
        return maximumSize;

    // The range excludes its end, hence the added 1.
    return random->nextInt (juce::Range<int> (1, maximumSize + 1));
}
} // namespace zorel_render
