#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/ZorelTheme.h"

// The arithmetic behind the editor's scale: which scale a window size shows,
// how large the window may become on a display, and where a standalone window
// must move to stay inside the display's user area.
namespace zorel::editorscale
{
inline constexpr int openFrameWidth = zorelui::designWidth;
inline constexpr int closedFrameWidth = 314;
inline constexpr int frameHeight = zorelui::designHeight;
// With the control panel closed the frame moves this far, so the performance
// column starts at the window's left edge.
inline constexpr int closedFrameShift = -600;
inline constexpr float largestScale = 2.0f;
inline constexpr float smallestScale = 0.75f;

// Nearest integer, halves to even.
int roundHalfEven (double value) noexcept;

inline int frameWidth (bool controlPanelOpen) noexcept { return controlPanelOpen ? openFrameWidth : closedFrameWidth; }
inline int frameShift (bool controlPanelOpen) noexcept { return controlPanelOpen ? 0 : closedFrameShift; }

// The scale a window of this size shows: the override while one is set, the
// setting when the window has exactly its size, else the height's scale when the
// width agrees with it within a pixel, else whichever of the two is smaller.
float scaleInForce (int width, int height, int scalePercent, bool controlPanelOpen, float scaleOverride = 0.0f) noexcept;

struct Limits
{
    float maxScale = largestScale;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    double aspectRatio = 0.0;
};

// The window's size limits in the room available for it; an empty room leaves
// the largest scale at 2.
Limits scaleLimits (juce::Rectangle<float> available, bool controlPanelOpen) noexcept;

// Where a window (its content bounds) goes so that its outer frame lies inside
// the user area; a window larger than the area sticks to its left and top edges.
juce::Point<int> positionInsideUserArea (juce::Rectangle<int> window, juce::BorderSize<int> frame,
                                         juce::Rectangle<int> userArea) noexcept;
} // namespace zorel::editorscale
