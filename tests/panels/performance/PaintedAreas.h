#pragma once

// Pictures of a panel painted as a window paints it, for comparing a cached
// drawing with the direct one and a partial repaint with the whole picture.

#include <cmath>

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/ui/Snapshots.h"
#include "ui/ZorelTheme.h"

namespace zorel::test
{
// Paints only `areas` of the component and its children as a window at `scale`
// does, over an opaque `backdrop` as a window has: unlike a component snapshot,
// whose image rounds each side on its own, the scale is the same both ways.
inline juce::Image paintAreas (juce::Component& c, float scale, const juce::RectangleList<int>& areas,
                               juce::Colour backdrop = zorelui::color::panelBottom)
{
    juce::Image canvas (juce::Image::RGB, static_cast<int> (std::ceil (static_cast<float> (c.getWidth()) * scale)),
                        static_cast<int> (std::ceil (static_cast<float> (c.getHeight()) * scale)), false);
    juce::Graphics g (canvas);
    g.fillAll (backdrop.withAlpha (1.0f));
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (areas);
    c.paintEntireComponent (g, false);
    return canvas;
}

// The largest channel difference between two pictures over an area of pixels,
// how many pixels differ and where.
struct PictureDifference
{
    int worst = 0, differing = 0;
    juce::Rectangle<int> where;
};

inline PictureDifference differenceOf (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> pixels)
{
    PictureDifference d;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            const auto c = channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y));
            if (c == 0)
                continue;
            d.worst = std::max (d.worst, c);
            ++d.differing;
            d.where = d.where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : d.where.getUnion ({ x, y, 1, 1 });
        }
    return d;
}
} // namespace zorel::test
