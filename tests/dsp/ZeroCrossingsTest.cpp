/*
 * Tests the two halves of zero-crossing lookup: building an ascending index of sign changes from
 * an audio buffer, and finding the entry nearest a target position. The builder also takes a
 * callback that can cancel it. The search is tested on a small hand-written index, so its cases do
 * not depend on the builder.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/ZeroCrossings.h"

namespace
{
using zorel::dsp::buildZeroCrossingIndex;
using zorel::dsp::findNearestZeroCrossing;

juce::AudioBuffer<float> sine (int length, int period, int channels = 2)
{
    juce::AudioBuffer<float> b (channels, length);
    // The half-sample offset keeps every sample clear of zero for the even periods used here.
    for (int ch = 0; ch < channels; ++ch)
        for (int k = 0; k < length; ++k)
            b.setSample (ch, k, (float) std::sin (2.0 * M_PI * (k + 0.5) / period));
    return b;
}

TEST (ZeroCrossingIndex, ASineOfPeriod100CrossesEvery50Samples)
{
    const auto index = buildZeroCrossingIndex (sine (1000, 100), {});
    // Sampled half a sample off the zeros, so rounding cannot move a crossing:
    // each one is the first sample after the sign change.
    ASSERT_EQ (index.size(), 19u);
    // Twenty half periods fit in 1000 samples, giving 19 boundaries: 50, 100, up to 950.
    for (size_t i = 0; i < index.size(); ++i)
        EXPECT_EQ (index[i], 50 * (int) (i + 1)) << i;
}

TEST (ZeroCrossingIndex, UsesTheChannelMeanAndIgnoresRunsOfZeros)
{
    juce::AudioBuffer<float> b (2, 6);
    // At sample 1 the left channel stays positive, so only the mean, (1 - 3) / 2 = -1, reveals
    // that crossing.
    const float left[] = { 1, 1, -1, 0, 0, 1 };
    const float right[] = { 1, -3, -1, 0, 0, 1 };
    for (int k = 0; k < 6; ++k)
    {
        b.setSample (0, k, left[k]);
        b.setSample (1, k, right[k]);
    }
    // means: 1, -1, -1, 0, 0, 1 -> crossings at 1 (to negative) and 5 (to positive, after zeros)
    EXPECT_EQ (buildZeroCrossingIndex (b, {}), (std::vector<int> { 1, 5 }));
    // A lone sample has no earlier sign to differ from.
    juce::AudioBuffer<float> single (1, 1);
    EXPECT_TRUE (buildZeroCrossingIndex (single, {}).empty());
}

TEST (ZeroCrossingIndex, CancellingGivesAnEmptyIndexNotAPartialOne)
{
    int asked = 0;
    // The callback cancels on its second call; a count of exactly 2 shows that it is polled during
    // the work and not again after it returns true.
    const auto index = buildZeroCrossingIndex (sine (200000, 100, 1), [&asked] { return ++asked >= 2; });
    EXPECT_TRUE (index.empty());
    EXPECT_EQ (asked, 2);
}

TEST (NearestZeroCrossing, SearchCases)
{
    const std::vector<int> index { 100, 200, 300 };
    // Both limits and the radius must hold for a crossing to qualify; -1 means none did.
    struct Case { int target, low, high, radius, expected; const char* what; };
    const Case cases[] = {
        { 150, 0, 1000, 100, 200, "exact middle: the later one" },
        { 140, 0, 1000, 100, 100, "closer earlier one" },
        { 160, 0, 1000, 100, 200, "closer later one" },
        { 200, 0, 1000, 0, 200, "radius 0 on a crossing" },
        { 201, 0, 1000, 0, -1, "radius 0 off a crossing" },
        { 200, 0, 150, 0, -1, "on a crossing outside [low, high]" },
        { 150, 0, 1000, 10, -1, "nothing within the radius" },
        { 160, 0, 199, 100, 100, "later one beyond high" },
        { 5000, 0, 10000, 10000, 300, "past the last" },
        { -50, -100, 1000, 200, 100, "before the first" },
    };
    // For example, target 160 with high 199 rules out 200, though it is only 40 away, and falls
    // back to 100, which is 60 away and within the radius.
    for (const auto& c : cases)
        EXPECT_EQ (findNearestZeroCrossing (index, c.target, c.low, c.high, c.radius), c.expected) << c.what;
    EXPECT_EQ (findNearestZeroCrossing ({}, 10, 0, 100, 100), -1);
}
} // namespace
