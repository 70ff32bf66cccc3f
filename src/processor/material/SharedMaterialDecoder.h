#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

namespace zorel
{
class PreparedMaterial;

// The decoding of one preparation, on the worker. Layers that name the same
// file (same path, size and modification time) share one decoded material, so
// a long recording layered six times is read and held once. The distinct files
// together are held to a total, counted from what their headers declare before
// anything is decoded, so an oversized sound is refused at once.
class SharedMaterialDecoder
{
public:
    // 2 GiB of decoded stereo float audio: two files of the longest one layer
    // takes (PreparedMaterialReader::maxFrames).
    static constexpr juce::int64 maxTotalBytes = juce::int64 { 1 } << 31;

    // The files of the layers, by layer; an empty file names none. The first
    // layer whose file would take the distinct files past the total, or -1 when
    // they fit. A file that cannot be opened counts nothing: decoding it fails
    // with a sentence of its own.
    static int firstLayerOverTotal (const std::vector<juce::File>& layerFiles);

    // The refusal for that layer (counted from 0).
    static juce::String doesNotFitMessage (int layer);

    // The refusal of the whole preparation when its layers do not fit; empty
    // when they do.
    static juce::String refusalOfTotal (const std::vector<juce::File>& layerFiles);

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
