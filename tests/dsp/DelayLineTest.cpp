#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "dsp/DelayLine.h"

namespace
{
using zorel::dsp::DelayLine;

// What the line must sound like: a line that zeroes itself at once when let go of.
struct InstantLine
{
    std::vector<float> samples;
    int writeIndex = 0;

    void forget() { std::fill (samples.begin(), samples.end(), 0.0f); }
    void write (float v)
    {
        samples[(size_t) writeIndex] = v;
        writeIndex = (writeIndex + 1) % (int) samples.size();
    }
};

// Random writes, let-goes and clearing budgets, on lines short enough that they
// wrap and are let go of again while still clearing. Whatever the line does in
// memory, every read is the instant line's; once it stops clearing its memory is
// the instant line's too; and no clearing zeroes more than its budget or more
// than was written since the line was last zero.
TEST (DelayLine, ReadsAsALineZeroedAtOnceAndZeroesNoMoreThanWasWritten)
{
    struct Case
    {
        int length;
        int longestRun; // of writes between other steps
        unsigned seed;
    };
    for (const Case c : { Case { 1, 3, 1 }, Case { 7, 5, 2 }, Case { 16, 40, 3 }, Case { 64, 20, 4 }, Case { 300, 700, 5 } })
    {
        SCOPED_TRACE (c.length);
        DelayLine line;
        line.resize (c.length);
        InstantLine expected { std::vector<float> ((size_t) c.length, 0.0f) };
        std::mt19937 random (c.seed);
        std::uniform_int_distribution<int> step (0, 9), run (1, c.longestRun), budget (0, c.length + 2);
        float next = 1.0f;

        for (int k = 0; k < 3000; ++k)
        {
            const int kind = step (random);
            if (kind < 6)
            {
                for (int n = run (random); n > 0; --n, next += 1.0f)
                {
                    line.write (next);
                    expected.write (next);
                }
            }
            else if (kind < 8)
            {
                line.forget();
                expected.forget();
            }
            else
            {
                const int b = budget (random);
                const int zeroedBefore = (int) std::count (line.buffer.begin(), line.buffer.end(), 0.0f);
                const int done = line.clearSome (b);
                EXPECT_LE (done, b);
                EXPECT_EQ ((int) std::count (line.buffer.begin(), line.buffer.end(), 0.0f) - zeroedBefore, done);
            }

            ASSERT_EQ (line.writeIndex, expected.writeIndex);
            for (int i = 0; i < c.length; ++i)
                ASSERT_EQ (line.at (i), expected.samples[(size_t) i]) << "step " << k << ", slot " << i;
            if (! line.isClearing())
            {
                ASSERT_EQ (line.buffer, expected.samples) << "step " << k;
            }
        }
    }
}

// A line that was never written, or zeroed since, has nothing to let go of.
TEST (DelayLine, ALineThatHoldsNothingIsNotClearedAgain)
{
    DelayLine line;
    line.resize (100);
    line.forget();
    EXPECT_FALSE (line.isClearing());

    for (int i = 0; i < 10; ++i)
        line.write (1.0f);
    line.forget();
    EXPECT_EQ (line.clearSome (1000), 10);
    EXPECT_FALSE (line.isClearing());
    line.forget();
    EXPECT_FALSE (line.isClearing());
}
} // namespace
