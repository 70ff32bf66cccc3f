#pragma once

#include "domain/ParameterValues.h"
#include "processor/ParameterPointerCache.h"

namespace zorel
{
// The block's parameter record, read through the cached pointers; a missing
// parameter takes its value for missing parameters. Allocation-free.
domain::ParameterValues readParameterValues (const ParameterPointerCache& pointers, double tempo) noexcept;
} // namespace zorel
