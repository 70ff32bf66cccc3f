#pragma once

// A component painted from its cached art and painted with the same art drawn
// directly, compared pixel by pixel.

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

    ArtDifference difference;
    if (cached.getBounds() != direct.getBounds())
        return { 255, cached.getWidth() * cached.getHeight(), {} };
    for (int y = 0; y < cached.getHeight(); ++y)
        for (int x = 0; x < cached.getWidth(); ++x)
        {
            const auto d = channelDistance (cached.getPixelAt (x, y), direct.getPixelAt (x, y));
            if (d > difference.worst)
            {
                difference.worst = d;
                difference.worstAt = { x, y };
            }
            difference.differing += d > 0 ? 1 : 0;
        }
    return difference;
}
} // namespace zorel::test
