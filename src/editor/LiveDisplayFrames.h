#pragma once

#include <array>
#include <cstdint>

#include <juce_graphics/juce_graphics.h>

#include "ui/GrainDisplayTable.h"
#include "engine/EngineDisplayRecords.h"
#include "engine/LayerLaunchTelemetry.h"
#include "panels/performance/GrainCloudView.h"

// The arithmetic of the editor's display frames, apart from the components it
// feeds: frame pacing, the trigger arc, the grain table's fades, the layer LEDs
// and the grain flashes. Message thread; nothing here allocates.
namespace zorel::livedisplay
{
inline constexpr int triggerArcSteps = 91;
using TriggerArc = std::array<float, triggerArcSteps>;

// The display rate for a wanted one: 30 stays 30, anything else is 60.
constexpr int refreshRateFor (int hz) noexcept { return hz == 30 ? 30 : 60; }

// Paces vertical blanks down to the display rate. A blank renders unless it
// comes more than a tenth of a period before the next frame is due; a late one
// moves the schedule on to the next multiple of the period, keeping its phase.
struct FramePacer
{
    double nextRefreshTime = 0.0; // 0: nothing scheduled

    bool shouldRender (double t, int rate, bool showing) noexcept;
};

// The trigger arc's 91 brightness values for a scheduler state; the gate length
// is given apart since the engine's record carries none.
TriggerArc triggerArc (const engine::SchedulerDisplayState& state, double pulseSeconds = 0.0) noexcept;

// Whether two arcs differ; a NaN on either side counts as a difference.
bool differs (const TriggerArc& a, const TriggerArc& b) noexcept;

// The square around the selector ring that the arc repaints, for the selector's
// size and ring extension; empty when there is nothing to repaint.
juce::Rectangle<int> triggerArcArea (int width, int height, int ringExtension) noexcept;

// Takes a new grain display into the table: matches each reported grain to its
// entry (or the entry seen least recently), then fades every entry in and out
// and frees the ones that faded away. `now` is in seconds.
void updateGrainTable (GrainDisplayTable& table, const engine::GrainDisplayState& state, double now) noexcept;

// The brightness of a layer LED `sinceFlashMs` after its flash of the given duration.
float ledLevel (double sinceFlashMs, double flashDurationMs) noexcept;

// One launch as the cloud view flashes it, with the ring's write index already
// advanced for it (the seed uses the advanced index).
GrainCloudView::GrainFlash grainFlash (int layer, const engine::LayerLaunchTelemetry::Launch& launch, int loadedLayers,
                       int loadedBefore, int advancedWriteIndex, double nowMs) noexcept;
} // namespace zorel::livedisplay
