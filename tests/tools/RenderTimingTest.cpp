/*
 * Drives three helpers directly, without a plugin: BlockSizes for the length of each block,
 * TransportPlayHead for the musical time at a sample position and SignalStats for levels added up
 * block by block. Expected values are worked out by hand or compared between two instances with
 * the same seed.
 */
#include "BlockSizes.h"
#include "SignalStats.h"
#include "TransportPlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace zorel_render;

TEST (RenderBlockSizes, FixedSizesNeverChange)
{
    BlockSizes sizes (333, std::nullopt);
    EXPECT_FALSE (sizes.isVarying());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (sizes.next(), 333);
}

TEST (RenderBlockSizes, VaryingSizesCoverOneToTheMaximumAndRepeatFromTheirSeed)
{
    // A small maximum makes 2000 draws ample for meeting every size, and fixed seeds give the same
    // outcome on each run.
    constexpr int maximum = 8;
    BlockSizes first (maximum, 1234), again (maximum, 1234), other (maximum, 1235);
    EXPECT_TRUE (first.isVarying());

    std::set<int> seen;
    bool differsFromOtherSeed = false;

    for (int i = 0; i < 2000; ++i)
    {
        const auto size = first.next();
        EXPECT_EQ (size, again.next());
        // Once a difference is found, the short circuit stops drawing from `other`; one difference
        // is enough.
        differsFromOtherSeed = differsFromOtherSeed || size != other.next();
        EXPECT_GE (size, 1);
        EXPECT_LE (size, maximum);
        seen.insert (size);
    }

    EXPECT_EQ ((int) seen.size(), maximum) << "every size from 1 to the maximum occurs";
    EXPECT_TRUE (differsFromOtherSeed);

    BlockSizes single (1, 99);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (single.next(), 1);
}

TEST (RenderPlayHead, ReportsAPlayingTransportAtTheBlocksPosition)
{
    struct Case
    {
        double rate, bpm;
        juce::int64 sample;
        double ppq, barStart;
        juce::int64 bar;
    };

    // The fourth row, worked through: 441000 / 44100 is 10 seconds, which at 90 bpm is 15 quarter
    // notes. Three whole 4/4 bars fit, so the bar count is 3 and the last bar began at 12.
    const Case table[] = {
        { 48000.0, 120.0, 0, 0.0, 0.0, 0 },
        { 48000.0, 120.0, 96000, 4.0, 4.0, 1 },    // two seconds: one 4/4 bar
        { 48000.0, 120.0, 95999, 3.99996, 0.0, 0 }, // a sample before the bar line
        { 44100.0, 90.0, 441000, 15.0, 12.0, 3 },
        { 96000.0, 60.0, 48000, 0.5, 0.0, 0 },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE ("sample " + std::to_string (c.sample) + " at " + std::to_string (c.rate));
        TransportPlayHead playHead (c.rate, c.bpm);
        playHead.setSamplePosition (c.sample);
        const auto info = playHead.getPosition();
        ASSERT_TRUE (info.hasValue());

        EXPECT_TRUE (info->getIsPlaying());
        EXPECT_FALSE (info->getIsRecording());
        EXPECT_EQ (*info->getBpm(), c.bpm);
        EXPECT_EQ (*info->getTimeInSamples(), c.sample);
        EXPECT_DOUBLE_EQ (*info->getTimeInSeconds(), (double) c.sample / c.rate);
        // The tolerance is for the third row, where 3.99996 is a rounded 3.9999583.
        EXPECT_NEAR (*info->getPpqPosition(), c.ppq, 1.0e-4);
        EXPECT_DOUBLE_EQ (*info->getPpqPositionOfLastBarStart(), c.barStart);
        EXPECT_EQ (*info->getBarCount(), c.bar);
        EXPECT_EQ (info->getTimeSignature()->numerator, 4);
        EXPECT_EQ (info->getTimeSignature()->denominator, 4);
    }
}

TEST (RenderSignalStats, CountsNonFiniteSamplesApartFromTheLevels)
{
    juce::AudioBuffer<float> buffer (2, 4);
    const float left[] = { 0.5f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f };
    const float right[] = { std::numeric_limits<float>::infinity(), 0.5f, -0.5f, 9.0f };
    buffer.copyFrom (0, 0, left, 4);
    buffer.copyFrom (1, 0, right, 4);

    SignalStats stats;
    // Of the six samples inside the block, the NaN and the infinity are counted apart. The other
    // four give a peak of 1.0 and an rms of sqrt (1.75 / 4); the 9.0 would raise the peak if it
    // were read.
    stats.add (buffer, 3); // the last column is outside the block
    EXPECT_EQ (stats.nonFiniteSamples, 2);
    EXPECT_EQ (stats.finiteSamples, 4);
    EXPECT_DOUBLE_EQ (stats.peak, 1.0);
    EXPECT_DOUBLE_EQ (stats.rms(), std::sqrt ((0.25 + 1.0 + 0.25 + 0.25) / 4.0));
    EXPECT_TRUE (stats.summary().contains ("non-finite 2"));

    SignalStats silent;
    // With no samples the rms must be 0, not the NaN of 0 / 0.
    EXPECT_EQ (silent.rms(), 0.0);
    EXPECT_TRUE (silent.summary().contains ("-inf dBFS"));

    silent.merge (stats);
    EXPECT_EQ (silent.nonFiniteSamples, 2);
    EXPECT_DOUBLE_EQ (silent.peak, 1.0);
}
