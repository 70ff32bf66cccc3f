#pragma once

// A cached drawing compared pixel by pixel with the same art drawn directly.

#include <algorithm>
#include <initializer_list>

#include "support/ui/Snapshots.h"
#include "ui/DeviceScaleArt.h"

namespace zorel::test
{
struct ArtDifference
{
    int worst = 0; // largest channel difference of any pixel
    int differing = 0; // pixels that differ at all
    juce::Point<int> worstAt; // a pixel that differs by `worst`, for failure messages
};

// How far picture `a` strays from picture `b`, pixel by pixel.
inline ArtDifference compareArt (const juce::Image& a, const juce::Image& b)
{
    ArtDifference difference;
    if (a.getBounds() != b.getBounds())
        return { 255, a.getWidth() * a.getHeight(), {} };
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto d = channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y));
            if (d > difference.worst)
            {
                difference.worst = d;
                difference.worstAt = { x, y };
            }
            difference.differing += d > 0 ? 1 : 0;
        }
    return difference;
}

// Renders `component` (with its children) at `scale` from the cached `arts`,
// then with them drawn directly, writes both pictures as <name>-cached and
// <name>-direct, and leaves the arts cached.
inline ArtDifference compareCachedWithDirect (juce::Component& component, std::initializer_list<DeviceScaleArtImage*> arts,
                                              float scale, const juce::String& name)
{
    for (auto* art : arts)
        art->setDrawnDirectly (false);
    const auto cached = renderComponent (component, scale);
    for (auto* art : arts)
        art->setDrawnDirectly (true);
    const auto direct = renderComponent (component, scale);
    for (auto* art : arts)
        art->setDrawnDirectly (false);
    writeSnapshot (cached, name + "-cached");
    writeSnapshot (direct, name + "-direct");
    return compareArt (cached, direct);
}
} // namespace zorel::test
