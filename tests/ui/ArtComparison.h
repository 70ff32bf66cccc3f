#pragma once

#include <algorithm>

#include "support/ui/Snapshots.h"

namespace zorel::test
{
// How far a cached drawing strays from the direct one, pixel by pixel.
struct ArtDifference
{
    int worst = 0;     // the largest channel difference of any pixel
    int differing = 0; // pixels that differ at all
};

inline ArtDifference compareArt (const juce::Image& a, const juce::Image& b)
{
    ArtDifference d;
    if (a.getBounds() != b.getBounds())
        return { 255, a.getWidth() * a.getHeight() };
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto distance = channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y));
            d.worst = std::max (d.worst, distance);
            d.differing += distance > 0 ? 1 : 0;
        }
    return d;
}
} // namespace zorel::test
