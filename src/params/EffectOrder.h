#pragma once

#include <array>
#include <juce_core/juce_core.h>

// The order of the five effect modules as one integer 0-119: the factorial-base
// (Lehmer) code with digit weights 24, 6, 2, 1 over filter 0, EQ 1, delay 2,
// space 3 and compressor 4. Decoding allocates nothing, so the audio thread uses it.
namespace zorel::params
{
constexpr int numEffects = 5;
constexpr int numEffectOrders = 120;

using EffectOrder = std::array<int, numEffects>;

EffectOrder decodeEffectOrder (int code) noexcept;
int encodeEffectOrder (const EffectOrder& order) noexcept;

const char* effectName (int module) noexcept;
juce::String formatFxOrder (int code, int maximumLength);
} // namespace zorel::params
