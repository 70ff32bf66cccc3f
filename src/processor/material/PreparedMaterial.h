#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "domain/MaterialBank.h"
#include "domain/MaterialMarkerState.h"

namespace zorel
{
// One audio file decoded and analysed on the worker: the stereo, peak-normalised
// asset the engine plays, and what the editor draws and edits it with. Created
// complete by decode and never changed afterwards, so it is shared freely
// between slots, undo states, views and the worker.
class PreparedMaterial
{
public:
    struct Transient
    {
        double position = 0.0; // attack frame / max(length - 1, 1)
        float strength = 0.0f; // peak of the 2 ms window the attack was found in
    };

    static constexpr int overviewSize = 65536;
    static constexpr int maxTransients = 512;

    domain::MaterialAsset::Ptr asset;
    std::vector<float> overviewMin;
    std::vector<float> overviewMax;
    std::vector<Transient> transients;

    // The material read from file, or an empty pointer. The four failures with a
    // sentence of their own replace error with it; a cancellation, or a sample
    // that is not finite, leaves error as it was. shouldCancel must be callable;
    // it is polled at every block of work. Takes no lock.
    static std::shared_ptr<PreparedMaterial> decode (const juce::File& file,
                                                     juce::String& error,
                                                     const std::function<bool()>& shouldCancel);

    // Rebuilds the automatic markers of state from transients: user markers stay,
    // automatic ones are replaced by the transients that reach the threshold and
    // keep the minimum distance.
    void applyThreshold (domain::MaterialMarkerState& state) const;
};
} // namespace zorel
