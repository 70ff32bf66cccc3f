#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "domain/MaterialMarkerState.h"
#include "processor/material/MaterialSlotState.h"

// How the live sound becomes the entries of a preset state tree. Capture must
// succeed on whatever the live state holds, so what it writes is first brought
// inside the limits the validator enforces.
namespace zorel
{
// The marker state as a stored tree may hold it: finite positions inside [0, 1),
// one marker per position (the first of equal ones), the first 512 markers and
// the first 512 distinct suppressed positions in ascending order, the threshold
// within 0-1 and the minimum length within 25-1000 ms.
domain::MaterialMarkerState writableMarkers (const domain::MaterialMarkerState& live);

// The "material" entry of one slot: its media reference by library key when the
// source lies in the library, else by absolute path; a slot whose media is
// unavailable keeps the reference it had. "markers" only when not the default.
juce::ValueTree capturedMaterialEntry (int index, const MaterialSlotState& slot);
} // namespace zorel
