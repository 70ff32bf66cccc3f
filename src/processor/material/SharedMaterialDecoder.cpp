/*
 * Measures the memory a load's layers will need and decodes their files. Before decoding, a
 * running total built from file headers is compared with a budget; another count does the same for
 * materials already in memory. Both give the first brought layer found past the limit. Files are
 * matched by path, size and modification time, materials by address. Decoded results are kept in
 * an unsynchronised list on the instance, so sharing lasts as long as that object, which one
 * thread at a time must use.
 */
#include "processor/material/SharedMaterialDecoder.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "processor/material/PreparedMaterial.h"
#include "processor/material/PreparedMaterialReader.h"
#include "processor/RegularFile.h"

namespace zorel
{
bool SharedMaterialDecoder::Identity::operator== (const Identity& other) const
{
    return path == other.path && size == other.size && modified == other.modified;
}

SharedMaterialDecoder::Identity SharedMaterialDecoder::identityOf (const juce::File& file)
{
    // Links and other spellings of one path name one file; a path that cannot
    // be resolved stands for itself.
    std::error_code failure;
    // canonical needs the path to exist; with the error_code argument a missing file sets failure
    // instead of throwing.
    const auto resolved = std::filesystem::canonical (file.getFullPathName().toStdString(), failure);
    const auto path = failure ? file.getFullPathName() : juce::String (resolved.string());
    return { path, file.getSize(), file.getLastModificationTime() };
}

juce::int64 SharedMaterialDecoder::bytesHeldBy (const PreparedMaterial& material)
{
    if (material.asset == nullptr)
        return 0;
    const auto& audio = material.asset->buffer;
    // Widening the channel count first makes the whole product 64-bit. Two channels of 48000
    // samples take 2 * 48000 * 4 = 384000 bytes.
    return (juce::int64) audio.getNumChannels() * audio.getNumSamples() * (juce::int64) sizeof (float);
}

int SharedMaterialDecoder::firstLayerOverTotal (const std::vector<juce::File>& layerFiles, const MaterialBudget& budget)
{
    struct Counted
    {
        // Empty for a kept layer whose file is not a regular one.
        std::optional<Identity> identity;
        juce::int64 bytes = 0;
        // Set once the header has been read, so later layers naming the file do not open it again.
        // An entry made by a kept layer leaves it false, since the header may still give a larger
        // cost.
        bool fromHeader = false;
    };
    std::vector<Counted> counted;
    juce::int64 total = 0;

    // A file counts once, at the most any layer naming it costs.
    const auto count = [&] (std::optional<Identity> identity, juce::int64 bytes, bool fromHeader)
    {
        // Two empty optionals compare equal, so without this test kept layers lacking a file would
        // merge into one entry and be undercounted.
        const auto same = identity ? std::find_if (counted.begin(), counted.end(),
                                                   [&] (const Counted& c) { return c.identity == identity; })
                                   : counted.end();
        if (same == counted.end())
        {
            counted.push_back ({ std::move (identity), bytes, fromHeader });
            total += bytes;
            return;
        }
        // Only the excess over the earlier cost is added: a file kept at 100 bytes whose header
        // gives 160 adds 60, and one whose header gives 80 adds nothing.
        total += std::max (bytes - same->bytes, juce::int64 { 0 });
        same->bytes = std::max (bytes, same->bytes);
        same->fromHeader = same->fromHeader || fromHeader;
    };
    const auto headerCounted = [&] (const Identity& identity)
    {
        return std::any_of (counted.begin(), counted.end(),
                            [&] (const Counted& c) { return c.fromHeader && c.identity == identity; });
    };

    // The kept layers are not tested against the total by themselves; a refusal has to name a
    // brought layer.
    for (const auto& layer : budget.kept)
        count (isRegularFile (layer.file) ? std::optional<Identity> (identityOf (layer.file)) : std::nullopt,
               layer.bytes, false);

    for (size_t layer = 0; layer < layerFiles.size(); ++layer)
    {
        const auto& file = layerFiles[layer];
        if (file == juce::File() || ! isRegularFile (file))
            continue;
        const auto identity = identityOf (file);
        if (! headerCounted (identity))
        {
            // The decoded audio is sized from the declared length before the
            // first block is read; that is what a file costs.
            const PreparedMaterialReader opened (file);
            const bool usable = opened.get() != nullptr && opened.hasPlausibleLayout();
            // A frame is charged as two floats, 8 bytes, even for a mono file: 48000 frames cost
            // 384000 bytes. An unusable file is entered at 0, which also spares reopening it.
            count (identity, usable ? opened.get()->lengthInSamples * 2 * (juce::int64) sizeof (float) : 0, true);
        }
        // Tested even when the layer added nothing, so kept layers already past the total are
        // reported at the first brought file. A sum equal to the total fits.
        if (total > budget.totalBytes)
            return (int) layer;
    }
    return -1;
}

int SharedMaterialDecoder::firstLayerOverTotalHeld (const std::array<MaterialSlotState, numMaterialSlots>& live,
                                                    const MaterialEditState& edit, juce::int64 totalBytes)
{
    std::vector<const PreparedMaterial*> counted;
    juce::int64 total = 0;
    const auto count = [&] (const MaterialSlotState& slot)
    {
        const auto* material = slot.material.get();
        if (material == nullptr || std::find (counted.begin(), counted.end(), material) != counted.end())
            return;
        counted.push_back (material);
        total += bytesHeldBy (*material);
    };
    for (size_t i = 0; i < live.size(); ++i)
        if (! edit.affected[i])
            count (live[i]);
    for (size_t i = 0; i < live.size(); ++i)
    {
        // An affected slot without a new material adds nothing, and its old one was already left
        // out by the loop above.
        if (! edit.affected[i] || edit.slots[i].material == nullptr)
            continue;
        count (edit.slots[i]);
        if (total > totalBytes)
            return (int) i;
    }
    return -1;
}

juce::String SharedMaterialDecoder::doesNotFitMessage (int layer)
{
    // The shift by 30 turns bytes into whole units of 2^30.
    return "Layer " + juce::String (layer + 1) + " does not fit: the layers together would need more than "
           + juce::String (maxTotalBytes >> 30) + " GB; the current sound is unchanged.";
}

std::shared_ptr<PreparedMaterial> SharedMaterialDecoder::decode (const juce::File& file, juce::String& error,
                                                                 const std::function<bool()>& shouldCancel)
{
    // Taken before decoding, so a file that changes meanwhile has another identity for the next
    // layer and is decoded again.
    const auto identity = identityOf (file);
    for (const auto& [known, material] : decoded)
        if (known == identity)
            return material;

    // std::bad_alloc is a std::exception, and adding to the list is inside the block too, so
    // failing to grow it is reported the same way.
    try
    {
        auto material = PreparedMaterial::decode (file, error, shouldCancel);
        // A failure is not kept: the next layer naming the file tries it again and
        // reports it under its own number.
        if (material != nullptr)
            decoded.emplace_back (identity, material);
        return material;
    }
    catch (const std::exception&)
    {
        error = "Not enough memory or unable to prepare material.";
        return nullptr;
    }
}

juce::String SharedMaterialDecoder::refusalOfTotal (const std::vector<juce::File>& layerFiles, const MaterialBudget& budget)
{
    const auto over = firstLayerOverTotal (layerFiles, budget);
    return over >= 0 ? doesNotFitMessage (over) : juce::String();
}
} // namespace zorel
