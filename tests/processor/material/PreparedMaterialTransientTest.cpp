/*
 * Checks which attacks decoding finds in a recording and the frame it places each on. Every test
 * draws clicks into a silent buffer, passes it through a WAV file with decodeAudio and compares
 * the transients, turned back into frame numbers by framesOf, with exact expectations. The tests
 * share no state. All work at 48 kHz, so 48 frames are one millisecond and the time limits under
 * test become whole frame counts.
 */
#include <gtest/gtest.h>

#include "processor/material/PreparedMaterialFixtures.h"

namespace zorel
{
namespace
{
constexpr double rate = 48000.0;

// Writes 32-bit float so that the levels compared with thresholds reach the decoder without being
// rounded to integer steps. Decoding returns before the temporary folder goes out of scope.
std::shared_ptr<PreparedMaterial> decodeAudio (const juce::AudioBuffer<float>& audio)
{
    test::TempFolder temp;
    const auto file = temp / "audio.wav";
    EXPECT_TRUE (test::writeWav (file, audio, rate, 32, true));
    return test::decodeFile (file);
}

// Keeps the stored order, so comparing with a list of frames also checks that transients are
// sorted by position.
std::vector<int> framesOf (const PreparedMaterial& material)
{
    std::vector<int> frames;
    for (const auto& transient : material.transients)
        frames.push_back (test::frameOf (material, transient));
    return frames;
}

// Two hits 10 ms apart are one attack: the one that rose more, at its own onset.
TEST (PreparedMaterialTransients, HitsCloserThanTwentyFiveMillisecondsMergeIntoTheStrongerRise)
{
    const struct
    {
        float first, second;
        int expectedFrame;
    } cases[] = {
        { 0.5f, 1.0f, 10480 },
        { 1.0f, 0.5f, 10000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedFrame);
        auto audio = test::silence (1, 48000);
        test::addClick (audio, 10000, c.first);
        test::addClick (audio, 10480, c.second);
        const auto material = decodeAudio (audio);
        ASSERT_NE (material, nullptr);
        EXPECT_EQ (framesOf (*material), std::vector<int> { c.expectedFrame });
        EXPECT_NEAR (material->transients[0].strength, 1.0f, 1.0e-6f);
        EXPECT_DOUBLE_EQ (material->transients[0].position, c.expectedFrame / 47999.0);
    }
}

// A hit at a window start (frame 9,600) with something quieter leading into it:
// the onset is the first frame reaching 8 % of the hit, at most 4 ms earlier.
TEST (PreparedMaterialTransients, OnsetLooksBackUpToFourMillisecondsForEightPercentOfThePeak)
{
    constexpr int hit = 9600;
    // The ramp's sample j is 0.1 * j / 179, which first reaches 0.08 at j = 144, so the onset is
    // 180 - 144 = 36 frames early. The 9 % shelf starts 300 frames early, but the search stops at
    // 4 ms, which is 192 frames.
    const struct
    {
        const char* lead;
        int leadStart;
        float level;
        bool ramp;
        int expectedFrame;
    } cases[] = {
        { "ramp to 10 %, crossing 8 % 36 frames early", hit - 180, 0.1f, true, hit - 36 },
        { "shelf at 9 % from 6.25 ms early", hit - 300, 0.09f, false, hit - 192 },
        { "shelf at 5 %, below 8 %", hit - 300, 0.05f, false, hit },
        { "nothing", hit, 0.0f, false, hit },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lead);
        auto audio = test::silence (1, 48000);
        const int leadLength = hit - c.leadStart;
        for (int j = 0; j < leadLength; ++j)
            audio.setSample (0, c.leadStart + j, c.ramp ? c.level * (float) j / (float) (leadLength - 1) : c.level);
        test::addClick (audio, hit, 1.0f);

        const auto material = decodeAudio (audio);
        ASSERT_NE (material, nullptr);
        EXPECT_EQ (framesOf (*material), std::vector<int> { c.expectedFrame });
    }
}

TEST (PreparedMaterialTransients, AttacksBelowTwoPercentAreIgnored)
{
    for (const auto& [level, expected] : { std::pair { 0.019f, 1u }, std::pair { 0.025f, 2u } })
    {
        SCOPED_TRACE (level);
        auto audio = test::silence (1, 96000);
        test::addClick (audio, 10000, 1.0f);
        test::addClick (audio, 60000, level);
        const auto material = decodeAudio (audio);
        ASSERT_NE (material, nullptr);
        EXPECT_EQ (material->transients.size(), expected);
    }
}

// 600 clicks 30 ms apart, 88 of them soft: the 512 loud ones, whose rises are
// all greater, are kept, in position order.
TEST (PreparedMaterialTransients, MoreThanFiveHundredTwelveKeepTheGreatestRisesInOrder)
{
    constexpr int clicks = 600;
    constexpr int spacing = 1440;
    auto audio = test::silence (1, 1000 + clicks * spacing + 1000);
    std::vector<int> loud;
    for (int i = 0; i < clicks; ++i)
    {
        const int onset = 1000 + i * spacing;
        // Picks i = 2, 7, 12 and so on up to 437, which is 88 clicks and leaves 512 loud ones. The
        // 30 ms spacing exceeds the 25 ms within which hits merge.
        const bool soft = i % 5 == 2 && i < 440;
        test::addClick (audio, onset, soft ? 0.15f : 0.6f + 0.4f * (float) (i % 13) / 12.0f);
        if (! soft)
            loud.push_back (onset);
    }
    ASSERT_EQ (loud.size(), 512u);

    const auto material = decodeAudio (audio);
    ASSERT_NE (material, nullptr);
    EXPECT_EQ (framesOf (*material), loud);
}
} // namespace
} // namespace zorel
