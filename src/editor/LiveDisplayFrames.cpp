/*
 * Turns timestamps and engine records into the numbers that one display frame draws. The frame
 * schedule and the grain table belong to the caller and are changed in place, so successive calls
 * on them must use times from one clock. Everything else is worked out from the arguments alone,
 * and the same arguments give the same result.
 */
#include "editor/LiveDisplayFrames.h"

#include <algorithm>
#include <cmath>

#include "panels/performance/GrainCloudPanel.h"

namespace zorel::livedisplay
{
bool FramePacer::shouldRender (double t, int rate, bool showing) noexcept
{
    if (! showing)
    {
        // Dropping the schedule lets the first blank after the display is shown again render at
        // once.
        nextRefreshTime = 0.0;
        return false;
    }
    const auto period = 1.0 / static_cast<double> (rate);
    // At 60 Hz the period is 16.67 ms, so a blank up to 1.67 ms early still counts as the due one.
    // Without this slack, small timing jitter would skip a frame.
    if (nextRefreshTime > t + 0.1 * period)
        return false;
    const auto base = nextRefreshTime != 0.0 ? nextRefreshTime : t;
    // Counting from the old due time keeps lateness from adding up. At 30 Hz, with a frame due at
    // 1.000 s and t at 1.050 s, one whole period has passed, so the next is due at 1.0667 s.
    nextRefreshTime = base + (std::floor (std::max (t - base, 0.0) / period) + 1.0) * period;
    return true;
}

TriggerArc triggerArc (const engine::SchedulerDisplayState& state, double pulseSeconds) noexcept
{
    TriggerArc arc {};
    if (state.single)
        return arc;

    const auto a = std::max (state.period, 1e-9);
    const auto b = std::max (state.bar, 1e-9) / static_cast<double> (triggerArcSteps);
    // A pulse without length would cover nothing, so each gets at least 55% of a step, capped at
    // the period so that pulses never overlap.
    const auto c = std::min (0.55 * b, a);
    const auto d = std::min (std::max (pulseSeconds, 0.0) + c, a);
    const auto e = std::min (2.0 * static_cast<double> (state.controls.character), 1.0);
    // The pulse time covered from 0 to x: whole periods, then the part of one pulse.
    const auto covered = [a, d] (double x)
    {
        const auto periods = std::floor (x / a);
        return periods * d + std::clamp (x - periods * a, 0.0, d);
    };

    for (int k = 0; k < triggerArcSteps; ++k)
    {
        // The covered share of the step is scaled so that one shortest pulse inside it gives
        // exactly e: 0.55 * b covered, divided by b and by 0.55. Longer pulses spread that
        // brightness by c / d.
        const auto value = (covered ((k + 1) * b) - covered (k * b)) / b * e * c / d / 0.55;
        // The comparison is false for a NaN, which therefore becomes 0 and cannot make the arc
        // differ from itself on every frame.
        arc[(size_t) k] = value > 0.0 ? static_cast<float> (std::min (value, 1.0)) : 0.0f;
    }
    return arc;
}

bool differs (const TriggerArc& a, const TriggerArc& b) noexcept
{
    for (size_t k = 0; k < a.size(); ++k)
        if (! (a[k] == b[k]))
            return true;
    return false;
}

juce::Rectangle<int> triggerArcArea (int width, int height, int ringExtension) noexcept
{
    const auto sx = std::max (static_cast<double> (width) - 8.0, 0.0);
    const auto sy = std::max (static_cast<double> (height + ringExtension) - 8.0, 0.0);
    const auto r = 0.185 * std::min (sx, sy) + 42.0;
    const auto cx = 4.0 + sx / 2.0, cy = 4.0 + sy / 2.0;
    // The square is clipped to the component. For 208 by 208 without extension, r is 37 + 42 = 79
    // around 104, giving 25 to 183.
    const auto left = std::max (0, static_cast<int> (std::floor (cx - r)));
    const auto top = std::max (0, static_cast<int> (std::floor (cy - r)));
    const auto right = std::min (width, static_cast<int> (std::ceil (cx + r)));
    const auto bottom = std::min (height, static_cast<int> (std::ceil (cy + r)));
    if (right <= left || bottom <= top)
        return {};
    return { left, top, right - left, bottom - top };
}

namespace
{
void clearEntry (GrainActivityEntry& entry) noexcept
{
    entry = GrainActivityEntry {};
    entry.generation.fill (0);
    entry.evolution.fill (0.0f);
}
} // namespace

void updateGrainTable (GrainDisplayTable& table, const engine::GrainDisplayState& state, double now) noexcept
{
    table.layerDisplayRecords = state.layers;

    // A record already taken must not refresh lastSeen, or grains would stay lit after the engine
    // stops publishing.
    if (state.time != table.lastGrainDisplayTime)
    {
        table.lastGrainDisplayTime = state.time;
        const auto count = std::clamp (state.count, 0, static_cast<int> (state.grains.size()));
        for (int i = 0; i < count; ++i)
        {
            const auto& grain = state.grains[(size_t) i];
            auto entry = std::find_if (table.entries.begin(), table.entries.end(),
                                        [&grain] (const GrainActivityEntry& e) { return e.id == grain.id; });
            if (entry == table.entries.end())
            {
                entry = std::min_element (table.entries.begin(), table.entries.end(),
                                          [] (const GrainActivityEntry& x, const GrainActivityEntry& y)
                                          { return x.lastSeen < y.lastSeen; });
                clearEntry (*entry);
                entry->firstSeen = now;
            }
            // Only the engine's part of the entry is overwritten; firstSeen and alpha survive, so
            // a known grain does not fade in again.
            static_cast<engine::GrainDisplayEntry&> (*entry) = grain;
            entry->lastSeen = now;
        }
    }

    for (auto& entry : table.entries)
    {
        if (entry.id == 0)
        {
            entry.alpha = 0.0f;
            continue;
        }
        // A new grain starts at 0.025 / 0.08 = 0.3125 of its fade-in, not at 0, so it is not freed
        // below on its first frame. After its last sighting it holds for 45 ms and is gone at 185
        // ms.
        const auto fadeIn = std::clamp ((now - entry.firstSeen + 0.025) / 0.08, 0.0, 1.0);
        const auto fadeOut = std::clamp (1.0 - std::max (now - entry.lastSeen - 0.045, 0.0) / 0.14, 0.0, 1.0);
        entry.alpha = static_cast<float> (fadeIn * 0.55 * fadeOut);
        if (entry.alpha == 0.0f)
            clearEntry (entry);
    }
}

float ledLevel (double sinceFlashMs, double flashDurationMs) noexcept
{
    const auto dt = std::max (sinceFlashMs, 0.0);
    if (dt <= 90.0)
        return 1.0f;
    const auto duration = std::max (flashDurationMs, 220.0);
    if (dt >= duration)
        return 0.0f;
    // Smoothstep from 1 to 0 after a 90 ms hold: with a 220 ms duration, 155 ms gives x = 0.5 and
    // a level of 0.5.
    const auto x = std::clamp ((dt - 90.0) / std::max (duration - 90.0, 1.0), 0.0, 1.0);
    return static_cast<float> (1.0 - x * x * (3.0 - 2.0 * x));
}

GrainCloudView::GrainFlash grainFlash (int layer, const engine::LayerLaunchTelemetry::Launch& launch, int loadedLayers,
                       int loadedBefore, int advancedWriteIndex, double nowMs) noexcept
{
    GrainCloudView::GrainFlash flash;
    flash.slot = layer;
    // At least one is counted even if the slots have emptied since the launch, which keeps the
    // ordinal from going below 0.
    flash.loadedCount = std::max (loadedLayers, 1);
    flash.ordinal = std::min (flash.loadedCount - 1, loadedBefore);
    flash.position = std::clamp (launch.positionInBounds, 0.0f, 1.0f);
    flash.pan = std::clamp (launch.pan, -1.0f, 1.0f);
    flash.rate = std::clamp (launch.speed, 0.001f, 64.0f);
    flash.lengthMs = std::clamp (launch.lengthMs, 20.0f, 5000.0f);
    flash.amplitude = std::clamp (launch.gain, 0.0f, 2.0f);
    flash.direction = std::signbit (static_cast<float> (launch.direction)) ? -1 : 1;
    flash.startMs = nowMs;
    flash.lifetimeMs = std::clamp (0.62f * flash.lengthMs, 220.0f, 1600.0f);
    flash.seed = ((static_cast<float> (layer + 1) * 97.17f + static_cast<float> (flash.ordinal + 1) * 31.91f
                   + static_cast<float> (flash.direction) * 13.11f)
                  + flash.position * 619.0f)
               + static_cast<float> (advancedWriteIndex) * 0.73f;
    flash.active = true;
    return flash;
}
} // namespace zorel::livedisplay
