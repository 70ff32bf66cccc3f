#pragma once

#include <algorithm>

#include "domain/ModulationDivisions.h"
#include "domain/ModulatorConfig.h"

namespace zorel::engine
{
// Cycles per second of a clocked source: the tempo division when synced, else
// the free rate kept inside the range the editor offers.
inline double modulatorRate (bool sync, float hz, int division, double tempo) noexcept
{
    if (sync)
        return domain::tempoSyncedRate (tempo, division);
    return std::clamp (static_cast<double> (hz), 0.01, 40.0);
}

inline double modulatorRate (const domain::ShapeConfig& shape, double tempo) noexcept
{
    return modulatorRate (shape.sync, shape.hz, shape.division, tempo);
}

inline double modulatorRate (const domain::RandomConfig& random, double tempo) noexcept
{
    return modulatorRate (random.sync, random.hz, random.division, tempo);
}
} // namespace zorel::engine
