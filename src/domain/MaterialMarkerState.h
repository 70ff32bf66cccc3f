#pragma once

#include <vector>

namespace zorel::domain
{
struct MaterialMarker
{
    double position = 0.0; // 0 <= position < 1
    bool automatic = false;

    bool operator== (const MaterialMarker&) const = default;
};

// The markers of one slot. A plain value: equality is how an edit that changes
// nothing is recognised.
struct MaterialMarkerState
{
    static constexpr int maxMarkers = 512;

    std::vector<MaterialMarker> markers;
    std::vector<double> suppressed;
    float threshold = 1.0f;
    float minimumLengthMs = 25.0f;
    bool enabled = true;
    bool fragmentLocked = false;

    bool operator== (const MaterialMarkerState&) const = default;
};

// 0 active, 1 bypassed, 2 silenced by another layer's solo, 3 solo.
enum MaterialPlaybackState : int
{
    active = 0,
    bypassed = 1,
    silencedBySolo = 2,
    solo = 3
};
} // namespace zorel::domain
