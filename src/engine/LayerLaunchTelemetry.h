#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "domain/MaterialBank.h"

namespace zorel::engine
{
// What the last grain of each layer was launched with, for the editor to read
// at any time without a lock. The counter moves after the other fields, so a
// reader that sees a new count reads that launch's values (or a newer one's).
struct LayerLaunchTelemetry
{
    template <typename T>
    using PerLayer = std::array<std::atomic<T>, domain::numLayers>;

    struct Launch
    {
        float normalisedPosition = -1.0f; // read position over the whole material
        float positionInBounds = 0.5f;
        int direction = 1;
        float pan = 0.0f;
        float speed = 1.0f;
        float lengthMs = 0.0f;
        float gain = 0.0f;
    };

    PerLayer<float> normalisedPosition;
    PerLayer<float> positionInBounds;
    PerLayer<int> direction;
    PerLayer<float> pan;
    PerLayer<float> speed;
    PerLayer<float> lengthMs;
    PerLayer<float> gain;
    PerLayer<std::uint32_t> launchCount;

    LayerLaunchTelemetry() noexcept { reset(); }

    void record (int layer, const Launch& launch) noexcept
    {
        if (layer < 0 || layer >= domain::numLayers)
            return;
        store (layer, launch);
        launchCount[(size_t) layer].fetch_add (1, std::memory_order_release);
    }

    void reset() noexcept
    {
        for (int layer = 0; layer < domain::numLayers; ++layer)
            resetLayer (layer);
    }

    // A layer whose material was replaced shows no launch of the old one.
    void resetLayer (int layer) noexcept
    {
        if (layer < 0 || layer >= domain::numLayers)
            return;
        store (layer, Launch {});
        launchCount[(size_t) layer].store (0, std::memory_order_relaxed);
    }

    Launch read (int layer) const noexcept
    {
        const auto i = (size_t) layer;
        constexpr auto relaxed = std::memory_order_relaxed;
        return { normalisedPosition[i].load (relaxed), positionInBounds[i].load (relaxed), direction[i].load (relaxed),
                 pan[i].load (relaxed), speed[i].load (relaxed), lengthMs[i].load (relaxed), gain[i].load (relaxed) };
    }

private:
    void store (int layer, const Launch& launch) noexcept
    {
        const auto i = (size_t) layer;
        constexpr auto relaxed = std::memory_order_relaxed;
        normalisedPosition[i].store (launch.normalisedPosition, relaxed);
        positionInBounds[i].store (launch.positionInBounds, relaxed);
        direction[i].store (launch.direction, relaxed);
        pan[i].store (launch.pan, relaxed);
        speed[i].store (launch.speed, relaxed);
        lengthMs[i].store (launch.lengthMs, relaxed);
        gain[i].store (launch.gain, relaxed);
    }
};
} // namespace zorel::engine
