/*
 * Converts between window sizes in whole pixels and the scale of the design frame, whose width
 * depends on whether the control panel is open. One direction reads the scale off a given size,
 * the other turns the room on a display into size limits, and both round with the same helper so
 * that they agree on the pixels a scale gives. A separate step moves a window into the user area
 * without resizing it.
 */
#include "editor/EditorScale.h"

#include <cfenv>
#include <cmath>

namespace zorel::editorscale
{
int roundHalfEven (double value) noexcept
{
    // nearbyint follows the current rounding mode, so the mode is set for this call and put back
    // after it. The closed width of 314 at 125 % is 392.5 and gives 392.
    const auto previous = std::fegetround();
    std::fesetround (FE_TONEAREST);
    const auto rounded = std::nearbyint (value);
    std::fesetround (previous);
    return static_cast<int> (rounded);
}

float scaleInForce (int width, int height, int scalePercent, bool controlPanelOpen, float scaleOverride) noexcept
{
    if (scaleOverride > 0.0f)
        return scaleOverride;

    const auto w = static_cast<double> (frameWidth (controlPanelOpen));
    const auto setting = static_cast<double> (scalePercent) / 100.0;
    // An exact match returns the setting itself, since the quotient of rounded pixels can miss it:
    // no whole frame height makes 514 / frameHeight exactly 0.75.
    if (width == roundHalfEven (w * setting) && height == roundHalfEven (frameHeight * setting))
        return static_cast<float> (setting);

    const auto byHeight = static_cast<double> (height) / frameHeight;
    if (std::abs (static_cast<double> (width) - w * byHeight) <= 1.0)
        return static_cast<float> (byHeight);
    // The smaller scale keeps the frame inside both sides. With the panel closed and a height at
    // scale 1.5, the width should be 471; a width of 400 gives 400 / 314, about 1.27.
    return static_cast<float> (std::min (byHeight, static_cast<double> (width) / w));
}

Limits scaleLimits (juce::Rectangle<float> available, bool controlPanelOpen) noexcept
{
    const auto w = static_cast<double> (frameWidth (controlPanelOpen));
    Limits limits;
    double maxScale = largestScale;
    if (available.getWidth() > 0.0f && available.getHeight() > 0.0f)
    {
        const auto byHeight = std::max (std::floor (static_cast<double> (available.getHeight())), 1.0) / frameHeight;
        const auto byWidth = std::min (std::max (std::floor (static_cast<double> (available.getWidth())), 1.0) / w,
                                       static_cast<double> (largestScale));
        maxScale = std::min (byHeight, byWidth);
    }

    // In a room too small for the smallest scale the minimum drops to the maximum, so the two
    // never cross: room for 0.6 makes both 0.6.
    const auto minScale = std::min (maxScale, static_cast<double> (smallestScale));
    const auto atLeastTwo = [] (int size) { return size < 2 ? 1 : size; };
    limits.maxScale = static_cast<float> (maxScale);
    limits.minWidth = roundHalfEven (minScale * w);
    limits.minHeight = roundHalfEven (minScale * frameHeight);
    limits.maxWidth = atLeastTwo (std::max (limits.minWidth, roundHalfEven (w * maxScale)));
    limits.maxHeight = atLeastTwo (std::max (limits.minHeight, roundHalfEven (frameHeight * maxScale)));
    limits.aspectRatio = w / frameHeight;
    // A host's size check clamps the width it derives from the height to these
    // limits and then derives the height from that width, rounding up: were the
    // smallest box wider than its height allows, the window of the smallest
    // scale (686 x 514 at 75 %) would come back a pixel taller than the scale
    // draws, at a scale that no other way to it gives.
    limits.minWidth = std::min (limits.minWidth,
                                static_cast<int> (std::floor (static_cast<double> (limits.minHeight) * limits.aspectRatio)));
    // Raised only after the narrowing above, whose floor can reach 0 when the frame is taller than
    // wide.
    limits.minWidth = atLeastTwo (limits.minWidth);
    limits.minHeight = atLeastTwo (limits.minHeight);
    return limits;
}

namespace
{
// Works on one axis, on the outer frame, and returns the content's position. Position 1900, size
// 300 and borders of 5 in an area 0..1920 put the frame at 1895, pull it back to 1610 and return
// 1615.
int placeInside (int position, int size, int before, int after, int areaStart, int areaEnd)
{
    auto outer = position - before;
    if (outer < areaStart)
        outer = areaStart;
    else
        outer = std::min (outer, std::max (areaStart, areaEnd - (size + before + after)));
    return outer + before;
}
} // namespace

juce::Point<int> positionInsideUserArea (juce::Rectangle<int> window, juce::BorderSize<int> frame,
                                         juce::Rectangle<int> userArea) noexcept
{
    return { placeInside (window.getX(), window.getWidth(), frame.getLeft(), frame.getRight(), userArea.getX(),
                          userArea.getRight()),
             placeInside (window.getY(), window.getHeight(), frame.getTop(), frame.getBottom(), userArea.getY(),
                          userArea.getBottom()) };
}
} // namespace zorel::editorscale
