/*
 * Turns an integer code into an ordering of the effect modules and back. Both directions keep a
 * shrinking list of the modules not yet placed: each digit of the code is a position in that list,
 * and taking a module out closes the gap it leaves. The text function decodes first, then joins
 * the module names.
 */
#include "params/EffectOrder.h"

namespace zorel::params
{
namespace
{
constexpr int digitWeights[numEffects - 1] = { 24, 6, 2, 1 };
}

EffectOrder decodeEffectOrder (int code) noexcept
{
    int remaining[numEffects] = { 0, 1, 2, 3, 4 };
    int count = numEffects;
    // Codes outside the range are clamped here, which keeps the first position at 4 or less and so
    // inside the list.
    int rest = juce::jlimit (0, numEffectOrders - 1, code);
    EffectOrder order {};

    for (int digit = 0; digit < numEffects - 1; ++digit)
    {
        // Code 31 gives position 1 with rest 7, position 1 with rest 1, position 0 with rest 1,
        // then position 1: the order is 1, 2, 0, 4, 3.
        const int position = rest / digitWeights[digit];
        rest %= digitWeights[digit];
        order[(size_t) digit] = remaining[position];
        for (int i = position; i < count - 1; ++i)
            remaining[i] = remaining[i + 1];
        --count;
    }

    order[numEffects - 1] = remaining[0];
    return order;
}

int encodeEffectOrder (const EffectOrder& order) noexcept
{
    int remaining[numEffects] = { 0, 1, 2, 3, 4 };
    int count = numEffects;
    int code = 0;

    for (int digit = 0; digit < numEffects - 1; ++digit)
    {
        int position = 0;
        while (position < count && remaining[position] != order[(size_t) digit])
            ++position;
        if (position == count)
            return 0; // not a permutation: fall back to the default order
        code += position * digitWeights[digit];
        for (int i = position; i < count - 1; ++i)
            remaining[i] = remaining[i + 1];
        --count;
    }

    return code;
}

const char* effectName (int module) noexcept
{
    static const char* const names[numEffects] = { "Filter", "EQ", "Delay", "Space", "Compressor" };
    return juce::isPositiveAndBelow (module, numEffects) ? names[module] : "";
}

juce::String formatFxOrder (int code, int /*maximumLength*/)
{
    const auto order = decodeEffectOrder (code);
    juce::StringArray names;
    for (int module : order)
        names.add (effectName (module));
    return names.joinIntoString (" > ");
}
} // namespace zorel::params
