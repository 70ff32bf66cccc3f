#pragma once

// The effects rack's emblem toggles by effect index, for tests that press or
// drag them where the rack shows them.

#include "panels/effects/FxPanel.h"

namespace zorel::test
{
inline ZorelEffectGlyphToggleButton& toggleOf (FxPanel& rack, int effect)
{
    switch (effect)
    {
        case 0: return rack.filterPanel.enableToggle;
        case 1: return rack.eqPanel.enableToggle;
        case 2: return rack.delayPanel.enableToggle;
        case 3: return rack.spacePanel.enableToggle;
        default: return rack.compressorPanel.enableToggle;
    }
}
} // namespace zorel::test
