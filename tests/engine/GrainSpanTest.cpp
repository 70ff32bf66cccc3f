/*
 * Checks that rendering in spans and rendering one sample at a time give bit-identical sound. The
 * first test plays whole engines twice through the same materials, settings and MIDI, once per
 * block-cutting mode, and compares the two buffers on each processing path the machine offers. The
 * second drops the engine and takes one grain through the span renderer and through a hand-written
 * step loop, starting from equal copies. Both are driven by tables of cases, where a case changes
 * a few fields of a common starting state. Equality is exact, with no tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "EngineDriver.h"
#include "engine/GrainLanes.h"
#include "engine/GrainRenderer.h"
#include "engine/GrainSpanRenderer.h"

// The engine runs its grains through spans of samples in which nothing launches
// and nothing ends; rendered one sample per call, every span is a single sample.
// Both must give the same sound in every scheduler mode and play style.
namespace
{
using namespace zorel::test;
using zorel::domain::ModulatorType;

struct Case
{
    const char* name;
    // Runs on a freshly built driver after its two materials are staged and before any MIDI is
    // played, so it sets just what differs from the driver's defaults.
    std::function<void (EngineDriver&)> setUp;
};

// Sets both layers alike, because both have material in this test and a layer left at its defaults
// would dilute the play style under test.
void playStyle (EngineDriver& d, int style, float start, float end)
{
    for (int layer = 0; layer < 2; ++layer)
    {
        d.parameters.playStyle[(size_t) layer] = style;
        d.parameters.rangeStart[(size_t) layer] = start;
        d.parameters.rangeEnd[(size_t) layer] = end;
    }
}

const Case cases[] = {
    { "clock", [] (EngineDriver&) {} },
    { "cloud, dense", [] (EngineDriver& d) { d.parameters.schedulerMode = 1; d.parameters.density = 0.95f; } },
    { "chain, overlapping", [] (EngineDriver& d) { d.parameters.schedulerMode = 2; d.parameters.density = 0.8f; } },
    { "chain, with gaps", [] (EngineDriver& d) { d.parameters.schedulerMode = 2; d.parameters.density = 0.3f; d.parameters.character = 0.9f; } },
    { "weave", [] (EngineDriver& d) { d.parameters.schedulerMode = 3; d.parameters.density = 0.7f; d.parameters.character = 0.8f; } },
    { "single", [] (EngineDriver& d) { d.parameters.schedulerSingle = true; } },
    { "one shot, short bounds, fades",
      [] (EngineDriver& d)
      {
          playStyle (d, 0, 0.3f, 0.31f);
          d.parameters.layers[0].fadeIn = 0.4f;
          d.parameters.layers[0].fadeOut = 0.5f;
      } },
    { "one shot, backward, pitched up",
      [] (EngineDriver& d)
      {
          playStyle (d, 0, 0.2f, 0.24f);
          d.parameters.layers[0].direction = 1.0f;
          d.parameters.tune.fill (11.0f);
      } },
    { "tiny wrap loop", [] (EngineDriver& d) { playStyle (d, 1, 0.5f, 0.5003f); } },
    { "ping-pong loop, pitched down", [] (EngineDriver& d) { playStyle (d, 2, 0.1f, 0.102f); d.parameters.tune.fill (-7.0f); } },
    { "shared fragment length", [] (EngineDriver& d) { d.parameters.fragmentUnified = true; d.parameters.zoruveziFragment = 0.25f; } },
    { "evolving pitch, one shot",
      [] (EngineDriver& d)
      {
          playStyle (d, 0, 0.0f, 0.2f);
          auto& m = d.slot (0, ModulatorType::random);
          m.config.evolution.enabled = true;
          EngineDriver::route (m, 16, -1.0f, 1.0f);
      } },
    { "scheduler moved by a source",
      [] (EngineDriver& d)
      {
          auto& m = d.slot (1, ModulatorType::shape);
          EngineDriver::route (m, 68, -1.0f, 1.0f);
      } },
};

TEST (GrainSpan, SpansSoundAsSampleBySample)
{
    using zorel::engine::GrainLanes;
    for (const auto path : { GrainLanes::Path::baseline, GrainLanes::Path::avx2 })
    {
        // A path this machine can't run is skipped without failing, so a pass on such a machine
        // says nothing about that path.
        if (! GrainLanes::isAvailable (path))
            continue;
        for (const auto& c : cases)
        {
            juce::AudioBuffer<float> renders[2];
            for (int bySample = 0; bySample < 2; ++bySample)
            {
                // A new engine for each render keeps grains, random state and clocks of the first
                // from leaking into the second; sampleBySample is then the one difference between
                // them.
                EngineDriver d (44100.0, 3);
                d.engine->setGrainPath (path);
                d.stage (0, sineAsset (330.0));
                d.stage (1, makeAsset (2, 44100, [] (int ch, int k) { return (float) std::sin (0.37 * k * (ch + 1)) * 0.5f; }));
                d.sampleBySample = bySample == 1;
                c.setUp (d);
                std::vector<MidiEvent> events;
                // Five note-ons 61 samples apart, at 0, 61, 122, 183 and 244, with keys 50, 54,
                // 58, 62 and 66, so the starts don't fall on round block positions.
                for (int k = 0; k < 5; ++k)
                    events.push_back ({ 61 * k, MidiEvent::on, 1 + k, 50 + 4 * k });
                events.push_back ({ 9000, MidiEvent::off, 1, 50 });
                events.push_back ({ 11000, MidiEvent::allSoundOff, 2 });
                renders[bySample] = d.play (16384, events, { 512, 77, 1, 300 });
            }
            // Two silent renders would also be equal, so the case must first prove that it sounds.
            EXPECT_GT (peak (renders[0], 0, 16384), 0.01f) << c.name << ", " << GrainLanes::name (path);
            EXPECT_EQ (largestDifference (renders[0], renders[1], 0, 16384), 0.0f) << c.name << ", " << GrainLanes::name (path);
        }
    }
}

struct GrainCase
{
    const char* name;
    // Applied on top of the common grain built in the loop, so a case lists just its own
    // deviations. Positions and lengths are in samples of the 12000-sample asset: bounds from
    // 10500 over 4000 would reach 14500, well past its end.
    std::function<void (zorel::domain::Grain&)> setUp;
};

// One grain through the span renderer, and the same grain stepped sample by
// sample through the renderer's functions, as the engine steps evolving grains:
// the span renderer takes short ways where the read is clear of every edge and
// no fade acts, and they have to land on the same samples.
TEST (GrainSpan, OneGrainSoundsAsItsStepsInEveryPlayStyle)
{
    using zorel::engine::GrainRenderer;
    using zorel::engine::GrainSpanRenderer;
    const GrainCase grains[] = {
        { "one shot", [] (Grain&) {} },
        { "one shot, fades", [] (Grain& g) { g.fadeIn = 700.0; g.fadeOut = 900.0; } },
        { "one shot, backward, fast", [] (Grain& g) { g.direction = -1; g.position = 9000.0; g.speed = 3.7; } },
        { "one shot, released", [] (Grain& g) { g.releaseStart = 1200.0; g.releaseRate = 1.0 / 400.0; } },
        { "bounds past the material's end", [] (Grain& g) { g.boundsStart = 10500.0; g.boundsLength = 4000.0; g.position = 10600.0; } },
        { "wrap loop", [] (Grain& g) { g.playStyle = 1; g.boundsLength = 700.0; g.speed = 1.3; } },
        { "wrap loop, backward", [] (Grain& g) { g.playStyle = 1; g.boundsLength = 700.0; g.direction = -1; g.position = 2500.0; } },
        { "short wrap loop", [] (Grain& g) { g.playStyle = 1; g.boundsLength = 60.0; g.shortLoop = true; g.speed = 0.77; } },
        { "ping-pong", [] (Grain& g) { g.playStyle = 2; g.boundsLength = 500.0; g.speed = 2.1; g.fadeOut = 300.0; } },
        { "ping-pong, slow, released", [] (Grain& g) { g.playStyle = 2; g.boundsLength = 80.0; g.speed = 0.31; g.releaseStart = 2000.0; g.releaseRate = 0.01; } },
    };
    const auto asset = makeAsset (2, 12000, [] (int ch, int k) { return (float) std::sin (0.013 * k * (ch + 2)) * 0.6f; });
    const zorel::dsp::WindowTables windows;
    constexpr int samples = 4000;

    for (const auto& c : grains)
    {
        Grain grain;
        grain.asset = asset;
        grain.layer = 0;
        grain.boundsStart = 2000.0;
        grain.boundsLength = 8000.0;
        grain.position = 2100.0;
        // Shorter than the 4000 rendered samples, so the end of the grain lies inside the
        // comparison.
        grain.length = grain.plannedLength = 3000.0;
        grain.windowShape = 2;
        grain.leftAmplitude = 0.6f;
        grain.rightAmplitude = 0.4f;
        c.setUp (grain);
        // The span renderer takes certain grains only; a case it refuses would make the comparison
        // below meaningless.
        ASSERT_TRUE (GrainSpanRenderer::canRun (grain)) << c.name;

        std::vector<float> spanLeft (samples), spanRight (samples), stepLeft (samples), stepRight (samples);
        // Copied before the step loop, which uses up the original through a reference. Both ways
        // must start from the same state.
        auto spanned = grain;
        // Span lengths run 1, 4, 13, 40, 121, 364, 75, 226, 170, 3 and so on, staying within 1 to
        // 509, so that span borders fall at many different points of loops, fades and releases.
        for (int first = 0, count = 1; first < samples; first += count, count = count * 3 % 509 + 1)
        {
            count = std::min (count, samples - first);
            const auto outcome = GrainSpanRenderer::run (spanned, &asset->buffer, windows, spanLeft.data() + first,
                                                         spanRight.data() + first, count);
            // What is left of the buffers keeps the zeros they were created with, as it does in
            // the step loop.
            if (outcome.ended)
                break;
        }

        auto& g = grain;
        for (int k = 0; k < samples && g.age < g.length; ++k)
        {
            auto s = GrainRenderer::read (asset->buffer, g.boundsStart, g.boundsLength, g.position);
            s = GrainRenderer::applyLoopTreatment (g, asset->buffer, s);
            // A negative level means the release has not begun. The first step whose age reaches
            // releaseStart stores the envelope of that moment, and it must do so before the step's
            // own envelope is taken.
            if (g.releaseLevel < 0.0f && g.age >= g.releaseStart)
                g.releaseLevel = GrainRenderer::envelope (g, windows);
            const float env = GrainRenderer::envelope (g, windows);
            // When the position can't go on, the age jumps to the length, which ends the loop; the
            // sample already read is still written below.
            if (GrainRenderer::advance (g))
                g.age += 1.0;
            else
                g.age = g.length;
            stepLeft[(size_t) k] = s.left * g.leftAmplitude * env;
            stepRight[(size_t) k] = s.right * g.rightAmplitude * env;
            // Updated after the age, so the next step's envelope sees its own place: age 1500 of a
            // planned 3000 gives 0.5. The floor of 1 keeps a zero planned length from dividing.
            g.windowPosition = (float) std::clamp (g.age / std::max (1.0, g.plannedLength), 0.0, 1.0);
        }

        EXPECT_GT (*std::max_element (stepLeft.begin(), stepLeft.end()), 0.05f) << c.name;
        EXPECT_EQ (spanLeft, stepLeft) << c.name;
        EXPECT_EQ (spanRight, stepRight) << c.name;
    }
}
} // namespace
