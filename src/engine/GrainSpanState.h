#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "domain/Grain.h"
#include "dsp/WindowTables.h"
#include "engine/GrainRenderer.h"

namespace zorel::engine
{
// One grain whose sound does not evolve, taken out of its record for a span of
// output samples: what stays constant over the span (bounds, clamps, fades, loop
// crossfade, window table, gains) is worked out once. Samples take one of two
// ways. Where only the read, the window and the move act (the grain is "clear"),
// the caller renders them from `clearRun()`, alone or beside other grains; every
// other sample goes through `step`, the arithmetic of GrainRenderer step for step.
class GrainSpanState
{
public:
    // What a clear run holds constant: the position stays within [low, high] and
    // the age below `ageLimit`; the grain ends once its age reaches `grainLength`.
    struct ClearRun
    {
        const float* left = nullptr;
        const float* right = nullptr;
        const float* table = nullptr;
        double start = 0.0;
        double move = 0.0;
        double low = 0.0;
        double high = 0.0;
        double ageLimit = 0.0;
        double grainLength = 0.0;
        double planned = 1.0;
        float leftAmplitude = 0.0f;
        float rightAmplitude = 0.0f;
    };

    // `material` is null when the grain's layer is silent or empty.
    void begin (const domain::Grain& grain, const juce::AudioBuffer<float>* material, const dsp::WindowTables& windows) noexcept;
    // Puts the moving part back into the record.
    void end (domain::Grain& grain) const noexcept;

    // The grain's age has reached its length.
    bool over() const noexcept { return ! (age < grainLength); }
    bool isClear() const noexcept
    {
        return position >= clearLow && position <= clearHigh && age >= clearAgeLow && age < clearAgeHigh;
    }
    ClearRun clearRun() const noexcept;
    // The window entry the next sample reads, as the envelope picks it.
    int windowIndex() const noexcept;

    // One sample the general way, added into the sums; true when the grain ended in it.
    bool step (float& left, float& right) noexcept;

    // The moving part; a clear run writes it back as it leaves.
    double position = 0.0;
    double age = 0.0;
    float windowPosition = 0.0f;

private:
    const float* materialLeft = nullptr;
    const float* materialRight = nullptr;
    GrainRenderer::ReadRange range;
    const float* table = nullptr;
    double planned = 1.0;
    GrainRenderer::Fades fades;
    double xf = 0.0;
    double b0 = 0.0;
    double length = 1.0;
    double boundsEnd = 1.0;
    double loopLength = 1.0;
    double lastAge = 0.0;
    int style = 0;
    double speed = 0.0;
    float leftAmplitude = 0.0f;
    float rightAmplitude = 0.0f;
    double grainLength = 0.0;
    double releaseStart = 0.0;
    double releaseRate = 0.0;
    int direction = 1;
    float releaseLevel = -1.0f;
    double clearLow = 0.0, clearHigh = 0.0, clearAgeLow = 0.0, clearAgeHigh = 0.0;

    bool reads() const noexcept { return materialLeft != nullptr; }
    StereoSample readOffset (double r) const noexcept;
    float envelope() const noexcept;
    void findClearBounds() noexcept;
};
} // namespace zorel::engine
