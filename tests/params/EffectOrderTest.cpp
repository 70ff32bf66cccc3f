/*
 * Checks that codes 0 to 119 and the orders of five effects convert both ways without loss, how a
 * code reads as text, and what happens to codes and orders outside the valid set.
 */
#include <gtest/gtest.h>

#include <set>

#include "params/EffectOrder.h"

namespace zp = zorel::params;

TEST (EffectOrder, EveryCodeRoundTripsToADistinctPermutation)
{
    std::set<zp::EffectOrder> seen;
    for (int code = 0; code < zp::numEffectOrders; ++code)
    {
        const auto order = zp::decodeEffectOrder (code);
        auto sorted = order;
        std::sort (sorted.begin(), sorted.end());
        EXPECT_EQ (sorted, (zp::EffectOrder { 0, 1, 2, 3, 4 })) << code;
        EXPECT_EQ (zp::encodeEffectOrder (order), code);
        seen.insert (order);
    }
    // Five effects have 5! = 120 orders, so a full set shows that no two codes share one.
    EXPECT_EQ (seen.size(), 120u);
}

TEST (EffectOrder, TextsOfKnownCodes)
{
    // Codes follow factorial digits: 60 = 2 * 24 + 2 * 6 puts Delay first, then Space, the third
    // of those left. Codes outside the range are clamped, so -3 reads as 0 and 200 as 119.
    const std::pair<int, const char*> cases[] = {
        { 0, "Filter > EQ > Delay > Space > Compressor" },  { 1, "Filter > EQ > Delay > Compressor > Space" },
        { 6, "Filter > Delay > EQ > Space > Compressor" },  { 24, "EQ > Filter > Delay > Space > Compressor" },
        { 60, "Delay > Space > Filter > EQ > Compressor" }, { 119, "Compressor > Space > Delay > EQ > Filter" },
        { -3, "Filter > EQ > Delay > Space > Compressor" }, { 200, "Compressor > Space > Delay > EQ > Filter" },
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ (zp::formatFxOrder (code, 0), juce::String (text)) << code;
}

TEST (EffectOrder, EncodingSomethingThatIsNotAnOrderGivesTheDefault)
{
    // The first list repeats 0 and lacks 4, the second holds 9.
    EXPECT_EQ (zp::encodeEffectOrder ({ 0, 0, 1, 2, 3 }), 0);
    EXPECT_EQ (zp::encodeEffectOrder ({ 4, 3, 9, 1, 0 }), 0);
}
