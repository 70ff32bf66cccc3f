#include <gtest/gtest.h>

#include "editor/EditorScale.h"

namespace zorel::editorscale
{
namespace
{
TEST (EditorScale, RoundsHalvesToEven)
{
    EXPECT_EQ (roundHalfEven (685.5), 686);
    EXPECT_EQ (roundHalfEven (235.5), 236);
    EXPECT_EQ (roundHalfEven (1027.5), 1028);
    EXPECT_EQ (roundHalfEven (1142.5), 1142);
    EXPECT_EQ (roundHalfEven (513.75), 514);
}

struct ScaleCase
{
    int width, height, percent;
    bool open;
    double expected;
};

TEST (EditorScale, TheScaleInForceFollowsTheSettingOrTheWindowsOwnSize)
{
    const ScaleCase cases[] = {
        { 914, 685, 100, true, 1.0 },
        { 1371, 1028, 100, true, 1028.0 / 685.0 }, // the host's size, within a pixel of the aspect
        { 1000, 1028, 100, true, 1000.0 / 914.0 }, // too narrow for its height: the width decides
        { 314, 685, 100, false, 1.0 },
        { 686, 514, 75, true, 0.75 },
        { 236, 514, 75, false, 0.75 },
        { 1371, 1028, 150, true, 1.5 },
        { 914, 685, 150, true, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (scaleInForce (c.width, c.height, c.percent, c.open), c.expected, 1.0e-6)
            << c.width << " x " << c.height << " at " << c.percent << "%, open " << c.open;

    EXPECT_FLOAT_EQ (scaleInForce (914, 685, 100, true, 1.25f), 1.25f) << "an override wins";
}

struct LimitCase
{
    juce::Rectangle<float> available;
    bool open;
    double maxScale;
    int minWidth, minHeight, maxWidth, maxHeight;
};

TEST (EditorScale, LimitsFollowTheAvailableRoom)
{
    const LimitCase cases[] = {
        // A 1280 x 800 display less the chrome a host window takes. The smallest
        // width is the one the smallest height allows (514 x 914 / 685 = 685.8),
        // so the 75 % window, 686 x 514, passes a host's size check unchanged.
        { { 0, 0, 1264, 752 }, true, 752.0 / 685.0, 685, 514, 1003, 752 },
        { { 0, 0, 3840, 2160 }, true, 2.0, 685, 514, 1828, 1370 },
        { { 0, 0, 3840, 2160 }, false, 2.0, 235, 514, 628, 1370 },
        { {}, true, 2.0, 685, 514, 1828, 1370 }, // no display known
        // A display too small for 75 percent: the minimum gives way.
        { { 0, 0, 600, 400 }, true, 400.0 / 685.0, 533, 400, 534, 400 },
        { { 0, 0, 0.5f, 0.5f }, true, 1.0 / 914.0, 1, 1, 1, 1 },
    };
    for (const auto& c : cases)
    {
        const auto limits = scaleLimits (c.available, c.open);
        SCOPED_TRACE (c.available.toString() + (c.open ? " open" : " closed"));
        EXPECT_NEAR (limits.maxScale, c.maxScale, 1.0e-6);
        EXPECT_EQ (limits.minWidth, c.minWidth);
        EXPECT_EQ (limits.minHeight, c.minHeight);
        EXPECT_EQ (limits.maxWidth, c.maxWidth);
        EXPECT_EQ (limits.maxHeight, c.maxHeight);
        EXPECT_DOUBLE_EQ (limits.aspectRatio, (c.open ? 914.0 : 314.0) / 685.0);
    }
}

TEST (EditorScale, AStandaloneWindowMovesInsideTheUserArea)
{
    const juce::Rectangle<int> user (0, 25, 1280, 775);
    const juce::BorderSize<int> frame (28, 2, 2, 2);
    struct Case
    {
        juce::Rectangle<int> window;
        juce::Point<int> expected;
    } cases[] = {
        { { 100, 100, 914, 685 }, { 100, 100 } },    // inside: unchanged
        { { -50, 0, 914, 685 }, { 2, 53 } },         // off the left and top edges
        { { 900, 300, 914, 685 }, { 364, 113 } },    // off the right and bottom edges
        { { 400, 300, 1828, 1370 }, { 2, 53 } },     // larger than the area: sticks to left and top
    };
    for (const auto& c : cases)
        EXPECT_EQ (positionInsideUserArea (c.window, frame, user), c.expected) << c.window.toString();
}
} // namespace
} // namespace zorel::editorscale
