#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "processor/material/MaterialSlotState.h"

namespace zorel
{
class PreparedMaterial;

// The decoding of one preparation, on the worker. Layers that name the same
// file (the same file once links are resolved, of the same size and
// modification time) share one decoded material, so a long recording layered
// six times is read and held once. The distinct files together, with the layers
// a load keeps, are held to a total, counted from what the files' headers
// declare before anything is decoded, so an oversized sound is refused at once.
class SharedMaterialDecoder
{
public:
    static constexpr juce::int64 maxTotalBytes = maxMaterialTotalBytes;

    // What a decoded material holds in memory, counted as a file's header is.
    static juce::int64 bytesHeldBy (const PreparedMaterial& material);

    // The files of the layers a preparation brings, by layer; an empty file
    // names none. The kept layers are counted first, then the brought ones in
    // layer order; a file counts once however many layers name it, a kept and
    // a brought layer naming one file included, at the larger of its costs. The
    // first brought layer at which the count is past the total, or -1 when they
    // fit. A brought file that cannot be opened counts nothing: decoding it
    // fails with a sentence of its own.
    static int firstLayerOverTotal (const std::vector<juce::File>& layerFiles, const MaterialBudget& budget = {});

    // The same count by what the materials hold, each material once: the
    // layers of `live` that `edit` leaves, then the ones it brings in layer
    // order. For a load whose kept layers changed while it was prepared.
    static int firstLayerOverTotalHeld (const std::array<MaterialSlotState, numMaterialSlots>& live,
                                        const MaterialEditState& edit, juce::int64 totalBytes);

    // The refusal for that layer (counted from 0).
    static juce::String doesNotFitMessage (int layer);

    // The refusal of the whole preparation when its layers do not fit; empty
    // when they do.
    static juce::String refusalOfTotal (const std::vector<juce::File>& layerFiles, const MaterialBudget& budget = {});

    // As PreparedMaterial::decode, but a file decoded before in this preparation
    // gives the same material again. Running out of memory is a failure with
    // its own sentence, not an exception.
    std::shared_ptr<PreparedMaterial> decode (const juce::File& file, juce::String& error,
                                              const std::function<bool()>& shouldCancel);

private:
    struct Identity
    {
        juce::String path;
        juce::int64 size = 0;
        juce::Time modified;
        bool operator== (const Identity& other) const;
    };
    static Identity identityOf (const juce::File& file);

    std::vector<std::pair<Identity, std::shared_ptr<PreparedMaterial>>> decoded;
};
} // namespace zorel
