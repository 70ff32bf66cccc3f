#pragma once

#include <cstdint>
#include <string_view>

namespace zorel::domain
{
inline constexpr std::uint64_t fnv1a64OffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t fnv1a64Prime = 0x100000001b3ull;

// The standard 64-bit FNV-1a hash of the bytes of `text`. Passing the result of
// an earlier call as `hash` continues it, so a concatenation can be hashed
// piece by piece without building the joined text.
constexpr std::uint64_t fnv1a64 (std::string_view text, std::uint64_t hash = fnv1a64OffsetBasis) noexcept
{
    for (const char c : text)
    {
        hash ^= static_cast<std::uint8_t> (c);
        hash *= fnv1a64Prime;
    }
    return hash;
}
} // namespace zorel::domain
