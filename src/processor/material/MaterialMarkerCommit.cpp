#include <algorithm>

#include "domain/MarkerMap.h"
#include "params/ParameterIds.h"
#include "processor/material/MaterialUndoAction.h"
#include "processor/presets/PresetState.h"

// A marker edit from the workbench. The whole check and the step run under the
// material lock, so no load or undo can change the slot between them.
namespace zorel
{
bool ZorelAudioProcessor::commitMarkerEdit (int layer, const domain::MaterialMarkerState& state,
                                            const std::shared_ptr<const PreparedMaterial>& material,
                                            bool beginTransaction)
{
    const juce::ScopedLock lock (materialLock);
    if (layer < 0 || layer >= numSlots || ! juce::MessageManager::existsAndIsCurrentThread())
        return false;
    const auto k = (size_t) layer;
    const auto& slot = materialSlots[k];
    if (material == nullptr || slot.material != material || pendingMaterialEdits[k])
        return false;

    // The same limits and defaults as a stored state.
    domain::MaterialMarkerState normalised;
    if (! readMarkers (writeMarkers (state), normalised))
        return false;

    if (normalised.enabled && ! slot.markers.enabled)
    {
        const auto start = parameters.getRawParameterValue (params::materialRangeStart (layer))->load();
        const auto end = parameters.getRawParameterValue (params::materialRangeEnd (layer))->load();
        const auto probe = domain::resolveMarkerProbe (domain::markerMap (normalised), std::min (start, end),
                                                       std::max (start, end));
        if (probe.segment < 0)
            return false;
    }

    if (normalised == slot.markers)
        return true;

    maintainUndoHistory();
    parameters.copyState();
    MaterialEditState shape;
    shape.affected[k] = true;
    auto before = captureMaterialEditState (shape);
    auto after = before;
    after.slots[k].markers = std::move (normalised);
    if (beginTransaction)
        undoManager.beginNewTransaction ("Edit Material Markers");
    return undoManager.perform (MaterialUndoAction::markerEdit (*this, std::move (before), std::move (after)));
}
} // namespace zorel
