#include "engine/ZorelEngine.h"

#include <algorithm>
#include <cmath>

// The message thread hands the six layers' materials to the audio thread through
// a three-slot bank. Replaced assets wait in the retired list, so the audio thread
// only ever drops references that something else still holds.
namespace zorel::engine
{
namespace
{
constexpr int minPlayableSamples = 4;
constexpr double layerSilenceSeconds = 0.003;
} // namespace

void ZorelEngine::stageMaterial (int layer, domain::MaterialAsset::Ptr asset, bool playable, const domain::MaterialMarkerMap& markers)
{
    jassert (layer >= 0 && layer < domain::numLayers);
    const juce::ScopedLock lock (bankLock);
    auto& staged = staging.assets[(size_t) layer];
    if (staged != nullptr && staged != asset
        && std::find (retiredMaterials.begin(), retiredMaterials.end(), staged) == retiredMaterials.end())
        retiredMaterials.push_back (staged);
    staged = std::move (asset);
    staging.playable[(size_t) layer] = playable;
    staging.markers[(size_t) layer] = markers;
}

void ZorelEngine::publishMaterialBank()
{
    const juce::ScopedLock lock (bankLock);
    bank.publish (staging);
}

int ZorelEngine::releaseRetiredMaterials()
{
    const juce::ScopedLock lock (bankLock);
    if (retiredMaterials.empty())
        return 0;

    // Republishing first lets the stale bank slots drop what they still hold.
    publishMaterialBank();
    const auto released = std::stable_partition (retiredMaterials.begin(), retiredMaterials.end(),
                                                 [] (const auto& asset) { return asset->getReferenceCount() >= 2; });
    const int count = (int) std::distance (released, retiredMaterials.end());
    retiredMaterials.erase (released, retiredMaterials.end());
    return count;
}

void ZorelEngine::silenceLayerGrains (int layer) noexcept
{
    // A bypass, a solo elsewhere or a cleared slot while the layer sounds: its grains
    // fade instead of stopping in one sample.
    const auto fall = (float) (1.0 / std::max (1.0, std::ceil (layerSilenceSeconds * sampleRate)));
    for (int i = 0; i < scheduler.getLiveCount(); ++i)
    {
        auto& g = grains[(size_t) scheduler.getLiveGrain (i)];
        if (g.layer == layer && g.layerLevelFall == 0.0f)
            g.layerLevelFall = fall;
    }
}

const domain::MaterialMarkerMap* ZorelEngine::getLiveMarkers (int layer) const noexcept
{
    return liveMarkerMaps != nullptr ? &(*liveMarkerMaps)[(size_t) layer] : nullptr;
}

void ZorelEngine::readMaterialBank() noexcept
{
    bank.take();
    const auto& snapshot = bank.readSlot();

    bool anythingPlayable = false;
    for (int layer = 0; layer < domain::numLayers; ++layer)
    {
        const auto& asset = snapshot.assets[(size_t) layer];
        auto& live = liveAssets[(size_t) layer];
        if (live != asset)
        {
            layerProbeContributions[(size_t) layer].fill (ProbeContribution {});
            live = asset;
        }
        if (livePlayable[(size_t) layer] && ! snapshot.playable[(size_t) layer])
            silenceLayerGrains (layer);
        livePlayable[(size_t) layer] = snapshot.playable[(size_t) layer];
        anythingPlayable = anythingPlayable
                           || (live != nullptr && livePlayable[(size_t) layer] && live->buffer.getNumSamples() >= minPlayableSamples);
    }
    liveMarkerMaps = &snapshot.markers;
    scheduler.anythingPlayable = anythingPlayable;
}
} // namespace zorel::engine
