#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

#include "domain/MaterialMarkerState.h"
#include "processor/presets/HostState.h"

namespace zorel
{
class PreparedMaterial;

inline constexpr int numMaterialSlots = 6;
inline constexpr int numLayerMaterialParameters = 14;

// 2 GiB of decoded stereo float audio: two files of the longest one layer takes
// (PreparedMaterialReader::maxFrames).
inline constexpr juce::int64 maxMaterialTotalBytes = juce::int64 { 1 } << 31;

using LayerMaterialParameters = std::array<float, numLayerMaterialParameters>;

// One of the six material slots. The prepared material and the source file are
// shared between copies; the markers are copied by value. The source file object
// is shared on purpose: moving a file into the library re-points every record
// that refers to it, undo states and queued changes included.
struct MaterialSlotState
{
    std::shared_ptr<PreparedMaterial> material;
    std::shared_ptr<juce::File> source;
    juce::String displayName;
    int playbackState = domain::MaterialPlaybackState::active;
    bool loaded = false; // holds a material, or keeps the reference of unavailable media
    juce::String libraryKey;
    juce::String path;
    domain::MaterialMarkerState markers;

    bool isOccupied() const noexcept { return material != nullptr || loaded; }
    bool isUnavailable() const noexcept { return loaded && material == nullptr; }
};

// The before or after side of an edit of some slots. Only the affected entries
// of `slots` carry data; parameters and layer routes only where the edit carries
// them, so restoring it changes exactly what the edit changed.
struct MaterialEditState
{
    std::array<MaterialSlotState, numMaterialSlots> slots;
    std::array<bool, numMaterialSlots> affected {};
    std::array<int, numMaterialSlots> playbackStates {};
    std::array<std::optional<LayerMaterialParameters>, numMaterialSlots> parameters;
    std::array<juce::ValueTree, numMaterialSlots> layerModulation;
};

// A layer a load leaves as it is, as taken when the load is reserved: the file
// it names and what its material holds in memory (nothing when an earlier kept
// layer holds the same material). The file may have changed or gone since it
// was decoded, so the memory is what it costs.
struct KeptLayer
{
    juce::File file;
    juce::int64 bytes = 0;
};

// The layers a load keeps and the total they share with the ones it brings, as
// taken with its reservation; the revisions tell the commit whether a kept
// layer changed meanwhile.
struct MaterialBudget
{
    std::vector<KeptLayer> kept;
    juce::int64 totalBytes = maxMaterialTotalBytes;
    std::array<int, numMaterialSlots> revisions {};
};

// A reserved edit: the generations its slots received, and what it will install.
struct MaterialRequest
{
    MaterialEditState edit;
    std::array<std::uint64_t, numMaterialSlots> generations {};
    juce::String transactionName;
    juce::ValueTree presetTree; // valid only for a preset load
    juce::File presetFile;
    std::optional<HostPresetPresentation> presentation;
    std::optional<int> instanceColourId;
    std::optional<MaterialBudget> budget; // for a load of files
    bool beginNewTransaction = true;
    bool recordInHistory = false;

    bool isPresetLoad() const { return presetTree.isValid(); }
};

enum class PreparationResult : int
{
    applied = 0,
    failed = 1,
    superseded = 2
};

// A finished preparation waiting for its commit.
struct PreparedChange
{
    MaterialRequest request;
    juce::String error;
    std::function<void (PreparationResult, const juce::String&)> completion;
    juce::String warnings;
};

// What the editor reads about one slot.
struct MaterialViewSnapshot
{
    std::shared_ptr<PreparedMaterial> material;
    juce::String displayName;
    int playbackState = domain::MaterialPlaybackState::active;
    bool pending = false;
    int revision = 0;
    bool unavailable = false;
    juce::String mediaPath;
    domain::MaterialMarkerState markers;
};

// A whole layer as copied: its slot, its 14 layer parameter values and its routes.
struct LayerClipboardState
{
    MaterialSlotState slot;
    LayerMaterialParameters parameterValues {};
    juce::ValueTree modulation;
};
} // namespace zorel
