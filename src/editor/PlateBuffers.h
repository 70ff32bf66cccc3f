#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorel
{
// Every buffer a custom front plate is read into or decoded into is made here,
// once the checks that bound it have passed. The count lets a test see that a
// refused file never got one, and that a plate shared by several windows was
// decoded once.
struct PlateBuffers
{
    static std::vector<unsigned char> make (std::size_t bytes);

    // The buffers made so far in this process. Any thread.
    static std::uint64_t made() noexcept;
};
} // namespace zorel
