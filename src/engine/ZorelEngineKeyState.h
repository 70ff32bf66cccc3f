#pragma once

#include <array>
#include <type_traits>

namespace zorel::engine
{
// Which keys are held (on any MIDI channel) and the last note played, as the
// editor's keyboard shows them.
struct keyStateRecord
{
    std::array<bool, 128> held {};
    int lastNote = -1;
    float lastVelocity = 0.0f;
};

static_assert (std::is_trivially_copyable_v<keyStateRecord>);
} // namespace zorel::engine
