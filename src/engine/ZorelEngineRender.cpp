/*
 * Renders one block of audio as a run of spans. Each span does its control work, lets the
 * scheduler launch grains, mixes the live grains and applies width and pan, or passes these to the
 * caller. sampleClock and clockSeconds stay at the start of the block throughout, and renderOffset
 * tells the called methods how far in the span starts. After the loop the clocks move on, the tail
 * is worked out and the displays are published.
 */
#include "engine/ZorelEngine.h"

#include <algorithm>
#include <cmath>

namespace zorel::engine
{
namespace
{
// Both periods must be powers of two, since t & (period - 1) stands in for the remainder: t = 48
// gives 0 for a period of 16.
constexpr int controlPeriod = 16;
constexpr int fragmentPeriod = 64;
constexpr int droneNote = 60;
constexpr float droneVelocity = 0.85f;
} // namespace

void ZorelEngine::renderBlock (juce::AudioBuffer<float>& buffer, int start, int count,
                               EffectModulationFrame* effectModulation, dsp::OutputStereo* stereo)
{
    // Done before the early return, so a call with no samples still takes in new material and
    // switches the drone voice.
    readMaterialBank();
    updateDroneVoice();

    const int bufferLength = buffer.getNumSamples();
    if (count <= 0 || start >= bufferLength)
        return;
    // A negative start would write before the buffer.
    start = std::max (start, 0);
    // Uses the corrected start: 64 samples asked for at 500 in a buffer of 512 become 12.
    count = std::min (count, bufferLength - start);

    buffer.clear (start, count);
    const int channels = buffer.getNumChannels();
    float* left = channels > 0 ? buffer.getWritePointer (0, start) : nullptr;
    float* right = channels > 1 ? buffer.getWritePointer (1, start) : nullptr;

    const auto clockMask = clockWorkMask();
    scheduler.displayFlag = isEditorListening();

    // The block runs in spans: the first sample of a span does the control work
    // and the scheduler's pass; the rest are samples in which nothing launches,
    // nothing ends before the span's last sample and no control work falls due,
    // so each grain runs through the whole span at once.
    for (int n = 0; n < count;)
    {
        renderOffset = n;
        const std::int64_t t = sampleClock + n;

        // Tested on the running sample count and not on n, so control ticks keep their spacing
        // whatever the block size.
        if ((t & (controlPeriod - 1)) == 0 && clockMask != 0)
            runControlPeriod (n);
        // The earlier state counts as well, so the pass also runs when the parameter has gone off
        // but fragmentUnifiedBefore is still set.
        const bool fragmentWork = parameters.fragmentUnified || fragmentUnifiedBefore;
        if (fragmentWork && (n == 0 || (t & (fragmentPeriod - 1)) == 0))
            runUnifiedFragmentPass();

        scheduler.schedule (*this, t);

        int limit = std::min (count - n, maxSpan);
        // Ends the span at the next control tick: t = 20 leaves 16 - 4 = 12 samples, up to 32.
        if (clockMask != 0 || schedulerModulated)
            limit = std::min (limit, controlPeriod - (int) (t & (controlPeriod - 1)));
        if (parameters.fragmentUnified || fragmentUnifiedBefore)
            limit = std::min (limit, fragmentPeriod - (int) (t & (fragmentPeriod - 1)));
        limit = std::min (limit, grainHorizon (limit));
        // schedule has handled sample t itself, so only the samples after it are asked about. The
        // span is therefore at least 1 and the loop always moves on.
        const int quiet = limit > 1 ? scheduler.quietSamples (*this, t + 1, limit - 1) : 0;
        scheduler.passQuietly (*this, quiet);
        const int span = 1 + quiet;

        if (effectModulation != nullptr)
            std::fill (effectModulation + n, effectModulation + n + span, effectModulationValues);

        std::fill (spanLeft.begin(), spanLeft.begin() + span, 0.0f);
        std::fill (spanRight.begin(), spanRight.begin() + span, 0.0f);
        renderGrains (n, span);

        for (int k = 0; k < span; ++k)
        {
            StereoSum sum { spanLeft[(size_t) k], spanRight[(size_t) k] };
            // The ramps advance once per sample in both branches, so they stay in step whether or
            // not the caller takes over the stereo stage.
            const float width = widthRamp.advance();
            const float pan = panRamp.advance();

            if (stereo != nullptr)
            {
                stereo[n + k] = { width, pan };
            }
            else
            {
                const float w = std::clamp (width, 0.0f, 2.0f);
                const float p = std::clamp (pan, -1.0f, 1.0f);
                const float mid = (sum.left + sum.right) * 0.5f;
                // Panning narrows the sides as it turns the mid. At p = 0 and width 1 the input
                // comes out unchanged; at p = 1 the side is 0, c equals s, and the mid goes to the
                // right channel only, at about 1.414 times its level.
                const float side = (sum.left - sum.right) * 0.5f * w * (1.0f - std::abs (p));
                const float theta = p * juce::MathConstants<float>::pi * 0.25f;
                const float c = std::cos (theta), s = std::sin (theta);
                sum = { (mid + side) * std::max (0.0f, c - s), (mid - side) * std::max (0.0f, c + s) };
            }

            if (left != nullptr)
                left[n + k] = sum.left;
            if (right != nullptr)
                right[n + k] = sum.right;
        }
        n += span;
    }

    clockSeconds += count / sampleRate;
    publishedClock.store (clockSeconds, std::memory_order_relaxed);
    sampleClock += count;
    if (grainEnded)
    {
        // tailEnd is an absolute sample position, worked out again only after a grain has ended: a
        // live grain of length 4800 at age 800 puts it 4000 samples ahead. In other blocks it
        // stands still and the remaining tail shrinks.
        tailEnd = (double) sampleClock;
        for (int i = 0; i < scheduler.getLiveCount(); ++i)
        {
            const auto& g = grains[(size_t) scheduler.getLiveGrain (i)];
            tailEnd = std::max (tailEnd, (double) sampleClock + g.length - g.age);
        }
        grainEnded = false;
    }
    tailSeconds.store (std::max (0.0, tailEnd - (double) sampleClock) / sampleRate, std::memory_order_relaxed);
    renderOffset = 0;

    if (isEditorListening())
    {
        publishSchedulerDisplay();
        publishModulatorClockDisplay();
        publishModulatedValues();
    }
    // Adopts a new display rate even while nobody listens.
    publishGrainDisplay();
    lastRenderTime = clockSeconds;

    // Removal waits until the end of the block, after the displays have read the voices.
    voices.eraseIf ([] (const domain::Voice& v) { return ! v.active; });
}

void ZorelEngine::updateDroneVoice()
{
    const bool hasDrone = std::any_of (voices.begin(), voices.end(), [] (const domain::Voice& v) { return v.drone; });

    if (parameters.droneMode)
    {
        if (hasDrone)
            return;

        domain::Voice voice;
        voice.channel = 1;
        voice.schedulerHandle = scheduler.beginVoice (sampleClock);
        // If the scheduler gives no voice, none is stored, so hasDrone is still false at the next
        // block and the start is tried again.
        if (voice.schedulerHandle == 0)
            return;
        voice.note = droneNote;
        voice.velocity = droneVelocity;
        voice.active = true;
        voice.drone = true;
        processDroneNoteOn (voice);
        refreshGlobalModulation();
        updateSchedulerControls (voice);
        voices.push_back (voice);
        return;
    }

    if (! hasDrone)
        return;
    // The scheduler voices must be ended first, because erasing a voice loses its handle.
    for (const auto& v : voices)
        if (v.drone)
            scheduler.endVoice (v.schedulerHandle);
    voices.eraseIf ([] (const domain::Voice& v) { return v.drone; });
}
} // namespace zorel::engine
