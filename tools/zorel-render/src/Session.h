#pragma once

#include "Options.h"

namespace zorel_render
{
// Does everything the options ask for, cycle after cycle, and returns the exit
// code. Throws ToolError when something cannot be done.
int runSessions (const Options& options);
} // namespace zorel_render
