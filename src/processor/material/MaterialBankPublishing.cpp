#include "processor/PluginProcessor.h"

#include "domain/MarkerMap.h"
#include "processor/material/PreparedMaterial.h"

// The six slots reach the audio thread through the engine's three-slot bank.
// Every asset the bank stops holding waits in the retired list, so the audio
// thread only ever drops references that something else still holds; the last
// one goes here, on the message thread.
namespace zorel
{
namespace
{
bool isPlayable (const MaterialSlotState& slot) noexcept
{
    return slot.material != nullptr
           && (slot.playbackState == domain::MaterialPlaybackState::active
               || slot.playbackState == domain::MaterialPlaybackState::solo);
}

// Unused positions are 0 in both maps; a position that is not a number never
// equals anything, so such a map is always published again.
bool sameMarkers (const domain::MaterialMarkerMap& a, const domain::MaterialMarkerMap& b) noexcept
{
    return a.count == b.count && a.enabled == b.enabled && a.fragmentLock == b.fragmentLock
           && std::equal (a.positions.begin(), a.positions.end(), b.positions.begin());
}
} // namespace

void ZorelAudioProcessor::publishMaterialBank()
{
    const juce::ScopedLock lock (materialLock);

    domain::MaterialBankSnapshot next;
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        const auto& slot = materialSlots[i];
        next.assets[i] = slot.material != nullptr ? slot.material->asset : nullptr;
        next.playable[i] = isPlayable (slot);
        next.markers[i] = domain::markerMap (slot.markers);
    }

    {
        const juce::ScopedLock bankLock (engine.getBankLock());
        bool changed = false;
        for (int i = 0; i < numSlots && ! changed; ++i)
            changed = engine.getStagedAsset (i) != next.assets[(size_t) i]
                      || engine.getStagedPlayable (i) != next.playable[(size_t) i]
                      || ! sameMarkers (engine.getStagedMarkers (i), next.markers[(size_t) i]);

        if (changed)
        {
            for (int i = 0; i < numSlots; ++i)
            {
                if (engine.getStagedAsset (i) != next.assets[(size_t) i])
                    engine.resetLaunchTelemetry (i);
                // Staging retires the asset it replaces.
                engine.stageMaterial (i, next.assets[(size_t) i], next.playable[(size_t) i], next.markers[(size_t) i]);
            }
            engine.publishMaterialBank();
        }
    }

    materialRevision.fetch_add (1);
    parameterChangeCounter.fetch_add (1);
}

void ZorelAudioProcessor::cleanupRetiredMaterials()
{
    engine.releaseRetiredMaterials();
}
} // namespace zorel
