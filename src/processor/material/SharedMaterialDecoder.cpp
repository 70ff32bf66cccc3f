#include "processor/material/SharedMaterialDecoder.h"

#include <algorithm>
#include <exception>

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
    return { file.getFullPathName(), file.getSize(), file.getLastModificationTime() };
}

int SharedMaterialDecoder::firstLayerOverTotal (const std::vector<juce::File>& layerFiles)
{
    std::vector<Identity> counted;
    juce::int64 total = 0;
    for (size_t layer = 0; layer < layerFiles.size(); ++layer)
    {
        const auto& file = layerFiles[layer];
        if (file == juce::File() || ! isRegularFile (file))
            continue;
        const auto identity = identityOf (file);
        if (std::find (counted.begin(), counted.end(), identity) != counted.end())
            continue;
        counted.push_back (identity);

        // The decoded audio is sized from the declared length before the first
        // block is read; that is what a file costs.
        const PreparedMaterialReader opened (file);
        if (opened.get() == nullptr || ! opened.hasPlausibleLayout())
            continue;
        total += opened.get()->lengthInSamples * 2 * (juce::int64) sizeof (float);
        if (total > maxTotalBytes)
            return (int) layer;
    }
    return -1;
}

juce::String SharedMaterialDecoder::doesNotFitMessage (int layer)
{
    return "Layer " + juce::String (layer + 1) + " does not fit: the layers together would need more than "
           + juce::String (maxTotalBytes >> 30) + " GB; the current sound is unchanged.";
}

std::shared_ptr<PreparedMaterial> SharedMaterialDecoder::decode (const juce::File& file, juce::String& error,
                                                                 const std::function<bool()>& shouldCancel)
{
    const auto identity = identityOf (file);
    for (const auto& [known, material] : decoded)
        if (known == identity)
            return material;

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

juce::String SharedMaterialDecoder::refusalOfTotal (const std::vector<juce::File>& layerFiles)
{
    const auto over = firstLayerOverTotal (layerFiles);
    return over >= 0 ? doesNotFitMessage (over) : juce::String();
}
} // namespace zorel
