#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace zorel::domain
{
// A tempo division that a synced modulator can run at.
struct ModulationDivision
{
    std::string_view label;
    double beats; // length in quarter-note beats
};

inline constexpr int kNumModulationDivisions = 19;
inline constexpr int kDefaultModulationDivision = 6; // "1/4"

inline constexpr std::array<ModulationDivision, kNumModulationDivisions> modulationDivisions { {
    { "4 BARS", 16.0 },
    { "2 BARS", 8.0 },
    { "1/1", 4.0 },
    { "1/2", 2.0 },
    { "1/2D", 3.0 },
    { "1/2T", 4.0 / 3.0 },
    { "1/4", 1.0 },
    { "1/4D", 1.5 },
    { "1/4T", 2.0 / 3.0 },
    { "1/8", 0.5 },
    { "1/8D", 0.75 },
    { "1/8T", 1.0 / 3.0 },
    { "1/16", 0.25 },
    { "1/16D", 0.375 },
    { "1/16T", 1.0 / 6.0 },
    { "1/32", 0.125 },
    { "1/32T", 1.0 / 12.0 },
    { "1/64", 0.0625 },
    { "1/64T", 1.0 / 24.0 },
} };

// Cycles per second of a modulator synced to `division` (clamped to the table)
// at `tempo` beats per minute (clamped to 20-300).
constexpr double tempoSyncedRate (double tempo, int division) noexcept
{
    const auto& d = modulationDivisions[(size_t) std::clamp (division, 0, kNumModulationDivisions - 1)];
    return std::clamp (tempo, 20.0, 300.0) / (d.beats * 60.0);
}
} // namespace zorel::domain
