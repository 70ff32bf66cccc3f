/*
 * Hands out zero-filled byte vectors and counts them in one process-wide atomic; relaxed order is
 * enough because the count guards no other memory.
 */
#include "editor/PlateBuffers.h"

#include <atomic>

namespace zorel
{
namespace
{
std::atomic<std::uint64_t> buffersMade { 0 };
} // namespace

std::vector<unsigned char> PlateBuffers::make (std::size_t bytes)
{
    buffersMade.fetch_add (1, std::memory_order_relaxed);
    return std::vector<unsigned char> (bytes);
}

std::uint64_t PlateBuffers::made() noexcept
{
    return buffersMade.load (std::memory_order_relaxed);
}
} // namespace zorel
