#include "ui/OpaqueDescendants.h"

#include <cmath>

namespace zorel::zorelui
{
namespace
{
// Whole pixels inside a rectangle.
juce::Rectangle<int> innerPixels (juce::Rectangle<float> r)
{
    const auto left = static_cast<int> (std::ceil (r.getX()));
    const auto top = static_cast<int> (std::ceil (r.getY()));
    const auto right = static_cast<int> (std::floor (r.getRight()));
    const auto bottom = static_cast<int> (std::floor (r.getBottom()));
    return right > left && bottom > top ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom)
                                        : juce::Rectangle<int> {};
}

// A rotated or sheared child covers less than its mapped bounds.
bool keepsAxes (const juce::Component& c)
{
    const auto t = c.getTransform();
    return t.mat01 == 0.0f && t.mat10 == 0.0f;
}

// `shown` is the part of `parent` that shows, in root coordinates. Where root
// units are not device pixels, a margin of one unit keeps partly covered pixels.
void excludeBelow (juce::Graphics& g, const juce::Component& root, const juce::Component& parent,
                   juce::Rectangle<float> shown, int margin)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible() || child->getAlpha() < 1.0f || ! keepsAxes (*child))
            continue;
        const auto area = root.getLocalArea (child, child->getLocalBounds().toFloat()).getIntersection (shown);
        if (area.isEmpty())
            continue;
        if (child->isOpaque())
        {
            if (const auto pixels = innerPixels (area).reduced (margin); ! pixels.isEmpty())
                g.excludeClipRegion (pixels);
            continue;
        }
        excludeBelow (g, root, *child, area, margin);
    }
}
} // namespace

void excludeOpaqueDescendants (juce::Graphics& g, const juce::Component& root)
{
    const auto margin = g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f ? 0 : 1;
    excludeBelow (g, root, root, root.getLocalBounds().toFloat(), margin);
}
} // namespace zorel::zorelui
