#pragma once

#include <type_traits>

namespace zorel::domain
{
// The two per-voice controls that shape a grain scheduler's timing, each 0..1.
struct SchedulerControls
{
    float density = 0.5f;
    float character = 0.5f;
};

static_assert (std::is_trivially_copyable_v<SchedulerControls>);
} // namespace zorel::domain
