/*
 * Builds the list of target rows by walking the row tables in the same order as the engine's
 * domain::targetDescriptors. A row's position is its target index, so the order of the loops and
 * of the table entries must follow the engine's. The list is built on first use, and the
 * identifier map is then filled from it on the first lookup. Both are function-local statics,
 * which the language initialises once even when threads race to be first.
 */
#include "processor/modulation/ModulationTargetList.h"

#include <unordered_map>

#include "domain/TargetDescriptors.h"
#include "params/ParameterIds.h"

namespace zorel
{
namespace
{
using Kind = ModulationTargetDescriptor;

// The identifier depends on the layer, so a row holds the function that makes it rather than a
// string.
struct LayerRow
{
    const char* name;
    juce::String (*parameterId) (int layer);
    std::int32_t kind;
};

// In target order within a layer: probe and magnify (0-11), then eight rows per layer from 16.
constexpr LayerRow leadingLayerRows[] = {
    { "Probe", params::materialProbe, Kind::percent },
    { "Magnify", params::materialMagnify, Kind::percent },
};

// With six layers, "Fade In" of the third layer is target 16 + 2 * 8 + 4 = 36.
constexpr LayerRow trailingLayerRows[] = {
    { "Pitch", params::materialTune, Kind::parameterText },
    { "Pan", params::materialPan, Kind::parameterText },
    { "Direction", params::materialDirection, Kind::parameterText },
    { "Shape", params::materialShape, Kind::parameterText },
    { "Fade In", params::materialFadeIn, Kind::milliseconds },
    { "Fade Out", params::materialFadeOut, Kind::milliseconds },
    { "Fragment", params::materialFragment, Kind::parameterText },
    { "Gain", params::materialGain, Kind::parameterText },
};

// Has no identifier of its own: buildList reads it from the engine's table at the row's position.
struct GlobalRow
{
    const char* label;
    std::int32_t kind;
};

// Fills the gap between the two layer blocks, targets 12 to 15.
constexpr GlobalRow zoruveziRows[] = {
    { "Zoruvezi / Probe", Kind::parameterText },
    { "Zoruvezi / Mag", Kind::parameterText },
    { "Zoruvezi / Fragment", Kind::parameterText },
    { "Zoruvezi / Pitch", Kind::parameterText },
};

constexpr GlobalRow sharedRows[] = {
    { "FX / Filter Cutoff", Kind::parameterText },
    { "FX / Filter Resonance", Kind::parameterText },
    { "FX / Filter Drive", Kind::parameterText },
    { "Conduit / Selection", Kind::percent },
    { "Rhythm / Density", Kind::percent },
    { "Rhythm / Character", Kind::percent },
    { "Output / Pan", Kind::parameterText },
    { "Output / Width", Kind::parameterText },
};

// A string_view need not end in a null character, so the length is passed along.
juce::String toString (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// Layers count from 0 but are shown from 1 with two digits: layer 0 gives "M01 / Probe".
juce::String layerLabel (int layer, const char* name)
{
    return "M" + juce::String (layer + 1).paddedLeft ('0', 2) + " / " + name;
}

ModulationTargetList buildList()
{
    ModulationTargetList rows;
    int next = 0;

    // The scale of an amount is the target's depth scale in the engine's table,
    // so an amount the editor allows is exactly what the engine can apply.
    const auto append = [&rows, &next] (juce::String label, juce::String parameterId, std::int32_t kind) {
        const auto scale = domain::targetDescriptors[(size_t) next].mapping.depthScale;
        rows[(size_t) next] = { next, std::move (label), std::move (parameterId), scale, kind };
        ++next;
    };
    // Arguments are evaluated before append runs, so next still names the row about to be filled.
    const auto fullId = [&next] { return toString (domain::targetDescriptors[(size_t) next].parameterId); };

    // Rows of one layer stay together: Probe and Magnify of the first layer are 0 and 1, those of
    // the second 2 and 3.
    for (int layer = 0; layer < params::numLayers; ++layer)
        for (const auto& row : leadingLayerRows)
            append (layerLabel (layer, row.name), row.parameterId (layer), row.kind);

    for (const auto& row : zoruveziRows)
        append (row.label, fullId(), row.kind);

    for (int layer = 0; layer < params::numLayers; ++layer)
        for (const auto& row : trailingLayerRows)
            append (layerLabel (layer, row.name), row.parameterId (layer), row.kind);

    for (const auto& row : sharedRows)
        append (row.label, fullId(), row.kind);

    // These entries bring their own label and identifier; only the scale comes from the engine's
    // table, so their order has to match it too.
    for (const auto& fx : domain::extraFxTargets)
        append ("FX / " + toString (fx.label), toString (fx.parameterId), Kind::parameterText);

    // Checked in debug builds only. A row added to a table needs a matching engine target at the
    // same position.
    jassert (next == domain::kNumModulationTargets);
    return rows;
}

const std::unordered_map<juce::String, int>& targetIndexById()
{
    static const auto map = [] {
        std::unordered_map<juce::String, int> m;
        // emplace keeps the first entry, so if two rows shared an identifier the lower target
        // would be found.
        for (const auto& row : modulationTargets())
            m.emplace (row.parameterId, row.target);
        return m;
    }();
    return map;
}
} // namespace

const ModulationTargetList& modulationTargets()
{
    static const ModulationTargetList list = buildList();
    return list;
}

// The index is not checked, so target must be a real one. The reference points into the static
// list and is not tied to the caller.
const ModulationTargetDescriptor& describeTarget (ModulationTarget target)
{
    return modulationTargets()[(size_t) targetIndex (target)];
}

// An identifier that belongs to no target is an ordinary result and gives nullopt.
std::optional<ModulationTarget> findModulationTarget (const juce::String& parameterId)
{
    const auto& map = targetIndexById();
    if (const auto found = map.find (parameterId); found != map.end())
        return static_cast<ModulationTarget> (found->second);
    return std::nullopt;
}
} // namespace zorel
