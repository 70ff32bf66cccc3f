/*
 * Takes snapshots of layers and puts them back, as undo steps and layer pastes need. A shape tells
 * the capture which layers and which of their parts to take, and the restore writes back what the
 * state carries before it publishes the bank. Parameter values are stored by position and routes
 * by source and layer-relative parameter, so a state taken from one layer can be restored into
 * another.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>

#include "domain/TargetDescriptors.h"
#include "params/ParameterIds.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationTargetList.h"

namespace zorel
{
namespace
{
// Capture and restore both go by position in this list: entry 5 of a saved array is the tune
// value, for whichever layer. Changing the order changes the meaning of arrays already captured.
std::array<juce::String, numLayerMaterialParameters> materialParameterIds (int layer)
{
    return { params::materialRangeStart (layer), params::materialRangeEnd (layer), params::materialProbe (layer),
             params::materialMagnify (layer),    params::materialGain (layer),     params::materialTune (layer),
             params::materialRoot (layer),       params::materialPlayStyle (layer), params::materialShape (layer),
             params::materialFadeIn (layer),     params::materialFadeOut (layer),  params::materialPan (layer),
             params::materialDirection (layer),  params::materialFragment (layer) };
}

const juce::Identifier versionProperty { "version" };
const juce::Identifier sourceProperty { "source" };
const juce::Identifier parameterProperty { "parameter" };

// A stored route's source in today's slot numbering; older layer copies counted
// the modules from 0 (version 1) or after the two macro axes (version 2).
std::optional<domain::ModulatorId> storedSourceSlot (int stored, int version)
{
    if (stored < 0)
        return std::nullopt;
    // A stored 0 of version 1 becomes 6, and so does a stored 2 of version 2, whose 0 and 1 stay
    // as they are. Other versions pass unchanged.
    if (version == 1)
        stored += 6;
    else if (version == 2 && stored > 1)
        stored += 4;
    return domain::toModulatorId (stored);
}
} // namespace

LayerMaterialParameters ZorelAudioProcessor::captureMaterialParameters (int layer) const
{
    const juce::ScopedLock lock (materialLock);
    // An identifier without a parameter leaves its entry at zero.
    LayerMaterialParameters values {};
    const auto ids = materialParameterIds (layer);
    for (size_t k = 0; k < ids.size(); ++k)
        if (const auto* raw = parameters.getRawParameterValue (ids[k]))
            values[k] = raw->load();
    return values;
}

ZorelAudioProcessor::MaterialEditState ZorelAudioProcessor::captureMaterialEditState (const MaterialEditState& shape) const
{
    const juce::ScopedLock lock (materialLock);
    MaterialEditState state;
    state.affected = shape.affected;
    for (int i = 0; i < numSlots; ++i)
    {
        const auto k = (size_t) i;
        // Taken before the affected test, because a solo on one layer changes the states of
        // others.
        state.playbackStates[k] = materialSlots[k].playbackState;
        if (! shape.affected[k])
            continue;
        state.slots[k] = materialSlots[k];
        // Whether the shape has values here acts as a request for them; the values themselves are
        // not used. An after state can therefore serve as the shape of its before state.
        if (shape.parameters[k])
            state.parameters[k] = captureMaterialParameters (i);
        if (shape.layerModulation[k].isValid())
            state.layerModulation[k] = modulation.copyLayerState (i);
    }
    return state;
}

void ZorelAudioProcessor::restoreMaterialEditState (const MaterialEditState& state, bool cancelPendingEdits)
{
    const juce::ScopedLock lock (materialLock);
    if (cancelPendingEdits)
        cancelPendingMaterialEdits();

    for (int i = 0; i < numSlots; ++i)
    {
        const auto k = (size_t) i;
        auto& live = materialSlots[k];
        if (state.affected[k])
        {
            // Keeps the old pointer for the comparison below: the revision rises when the material
            // changes, not for an edit of markers or playback alone.
            const auto previous = live.material;
            live = state.slots[k];
            if (live.material != nullptr && live.source != nullptr)
                live.displayName = live.source->getFileName();
            if (live.material != previous)
                ++slotRevisions[k];

            if (const auto& values = state.parameters[k])
            {
                // Captured values are in the parameter's own units, while the host call expects 0
                // to 1, hence the conversion.
                const auto ids = materialParameterIds (i);
                for (size_t p = 0; p < ids.size(); ++p)
                    if (auto* parameter = parameters.getParameter (ids[p]))
                        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((*values)[p]));
            }

            if (state.layerModulation[k].isValid())
                restoreLayerModulation (i, state.layerModulation[k]);
        }
        // Done for unaffected slots too, and an empty slot falls back to active.
        live.playbackState = live.isOccupied() ? state.playbackStates[k] : domain::MaterialPlaybackState::active;
    }
    // Published once after the loop, so the engine does not receive a half-restored set of slots.
    publishMaterialBank();
}

void ZorelAudioProcessor::restoreLayerModulation (int layer, const juce::ValueTree& stored)
{
    namespace ids = ModulationDocument::ids;
    const std::scoped_lock lock (modulation.mutex);
    const ModulationModel::Mutation mutation (modulation);

    const auto active = modulation.activeSources();
    for (const auto slot : active)
    {
        auto node = modulation.sourceNode (slot);
        // Counts down, because removing a child shifts the ones after it: three children are
        // visited as 2, 1, 0.
        for (int c = node.getNumChildren(); --c >= 0;)
        {
            const auto route = node.getChild (c);
            if (! route.hasType (ids::route))
                continue;
            if (const auto target = findModulationTarget (route[ids::target].toString());
                target && domain::targetDescriptors[(size_t) targetIndex (*target)].layer == layer)
                node.removeChild (c, nullptr);
        }
    }

    const int version = stored.getProperty (versionProperty, 1);
    for (const auto& child : stored)
    {
        const auto slot = storedSourceSlot (child.getProperty (sourceProperty, -1), version);
        const int parameter = child.getProperty (parameterProperty, -1);
        // A route is dropped when its source is not active now or its parameter is out of range.
        if (! slot || std::find (active.begin(), active.end(), *slot) == active.end()
            || parameter < 0 || parameter >= domain::kNumLayerParameters)
            continue;

        // A tree node can have one parent, so a copy is attached and the stored state stays whole
        // for another restore.
        auto route = child.createCopy();
        route.removeProperty (sourceProperty, nullptr);
        route.removeProperty (parameterProperty, nullptr);
        const auto target = static_cast<ModulationTarget> (
            domain::layerTarget (layer, static_cast<domain::LayerParameter> (parameter)));
        route.setProperty (ids::target, describeTarget (target).parameterId, nullptr);
        // The null undo manager keeps the tree from recording a step of its own.
        modulation.sourceNode (*slot).appendChild (route, nullptr);
    }
}
} // namespace zorel
