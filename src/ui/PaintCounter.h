#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// How often a component painted since the last reset, and the part of it that
// those paints covered (in its own coordinates): lets a test see what a repaint
// reached. Message thread only.
struct PaintCounter
{
    int count = 0;
    juce::Rectangle<int> area;

    void note (const juce::Graphics& g)
    {
        ++count;
        const auto clip = g.getClipBounds();
        area = area.isEmpty() ? clip : area.getUnion (clip);
    }

    void reset()
    {
        count = 0;
        area = {};
    }
};
} // namespace zorel
