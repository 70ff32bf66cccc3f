#include <malloc.h>

#include <gtest/gtest.h>

#include "processor/material/PreparedMaterialFixtures.h"

namespace zorel
{
namespace
{
// Bytes the heap has handed out and not had back, mapped blocks included.
size_t bytesInUse()
{
    const auto info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Answers true from its nth call on, as a superseded request does; counts calls.
struct CancelAt
{
    int nth = 0;
    std::shared_ptr<int> calls = std::make_shared<int> (0);

    std::function<bool()> predicate() const
    {
        return [n = nth, counter = calls] { return ++*counter >= n && n > 0; };
    }
};

int pollsOf (const juce::File& file)
{
    CancelAt counting;
    juce::String error;
    EXPECT_NE (PreparedMaterial::decode (file, error, counting.predicate()), nullptr) << error;
    return *counting.calls;
}

// 70,000 frames at 192 kHz: two read blocks, two peak blocks per channel, one
// zero-crossing block, 183 windows of 2 ms and 64 groups of overview buckets.
juce::File writeTwoBlockFile (const test::TempFolder& temp, const juce::String& name, float level)
{
    auto audio = test::silence (1, 70000);
    for (int onset : { 5000, 30000, 66000 })
        test::addClick (audio, onset, level, 192000.0);
    const auto file = temp / name;
    EXPECT_TRUE (test::writeWav (file, audio, 192000.0, 32, true));
    return file;
}

TEST (PreparedMaterialCancel, EveryStagePollsPerBlock)
{
    test::TempFolder temp;
    // start, 2 read blocks, after reading, 4 peak blocks, before the crossings,
    // 1 inside them, after them, 183 windows, 64 overview groups.
    EXPECT_EQ (pollsOf (writeTwoBlockFile (temp, "plain.wav", 0.5f)), 1 + 2 + 1 + 4 + 1 + 1 + 1 + 183 + 64);
    // A peak too small for a float gain adds the 4 blocks of the wide gain pass.
    EXPECT_EQ (pollsOf (writeTwoBlockFile (temp, "faint.wav", 1.0e-39f)), 258 + 4);
}

TEST (PreparedMaterialCancel, CancellingAtAnyPollGivesNothingAndKeepsNoAudio)
{
    test::TempFolder temp;
    for (const float level : { 0.5f, 1.0e-39f })
    {
        SCOPED_TRACE (level);
        const auto file = writeTwoBlockFile (temp, "clicks.wav", level);
        const int polls = pollsOf (file);
        const size_t baseline = bytesInUse();

        for (int nth = 1; nth <= polls; ++nth)
        {
            SCOPED_TRACE (nth);
            juce::String error = "untouched";
            const CancelAt cancel { nth };
            ASSERT_EQ (PreparedMaterial::decode (file, error, cancel.predicate()), nullptr);
            EXPECT_EQ (error, "untouched");
            // The zero-crossing builder answers a cancellation with an empty
            // index, which the poll after it confirms; no other stage goes on.
            EXPECT_LE (*cancel.calls, nth + 1) << "kept working after being cancelled";
            // The asset alone would hold 560 kB.
            EXPECT_LT (bytesInUse(), baseline + 64 * 1024);
        }
    }
}
} // namespace
} // namespace zorel
