#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/GrainLanes.h"
#include "engine/GrainSpanRenderer.h"

// Grains side by side in vector lanes have to take, each of them, the samples and
// the ways the span renderer gives the grain alone: on every path the same window
// entries, wraps, turns and last sample, and the same sound up to the rounding
// of the float read and mix (exactly the same on the baseline, which does not
// contract them into FMAs). A lane's arithmetic does not depend on its
// neighbours, so on every path a group sounds bit for bit as its grains run
// through the lanes one at a time and added in the same order.
namespace
{
using namespace zorel::test;
using zorel::engine::GrainLanes;
using zorel::engine::GrainSpanRenderer;

struct GrainCase
{
    const char* name;
    std::function<void (Grain&)> setUp;
};

// Every direction, play style, a spread of rates and pans, and grains against
// the material's ends, each a different window shape in turn.
const GrainCase grainCases[] = {
    { "one shot", [] (Grain&) {} },
    { "one shot, backward, fast", [] (Grain& g) { g.direction = -1; g.position = 9000.0; g.speed = 3.7; } },
    { "one shot, slow, hard left", [] (Grain& g) { g.speed = 0.31; g.rightAmplitude = 0.0f; } },
    { "one shot, hard right, fades", [] (Grain& g) { g.leftAmplitude = 0.0f; g.fadeIn = 700.0; g.fadeOut = 900.0; } },
    { "one shot, released", [] (Grain& g) { g.releaseStart = 1200.0; g.releaseRate = 1.0 / 400.0; } },
    { "one shot, standing still", [] (Grain& g) { g.speed = 0.0; } },
    { "one shot, leaves its bounds", [] (Grain& g) { g.boundsLength = 900.0; g.speed = 1.9; } },
    { "at the material's start, backward", [] (Grain& g) { g.boundsStart = 0.0; g.position = 1500.0; g.direction = -1; } },
    { "bounds past the material's end", [] (Grain& g) { g.boundsStart = 10500.0; g.boundsLength = 4000.0; g.position = 10600.0; } },
    { "at the material's end, looped", [] (Grain& g) { g.playStyle = 1; g.boundsStart = 11300.0; g.boundsLength = 700.0; g.position = 11900.0; } },
    { "one-sample bounds", [] (Grain& g) { g.boundsLength = 1.0; g.position = g.boundsStart; } },
    { "ends on its first sample", [] (Grain& g) { g.length = g.plannedLength = 1.0; } },
    { "fractional age and length", [] (Grain& g) { g.age = 0.375; g.length = g.plannedLength = 2500.6; } },
    { "wrap loop", [] (Grain& g) { g.playStyle = 1; g.boundsLength = 700.0; g.speed = 1.3; } },
    { "wrap loop, backward", [] (Grain& g) { g.playStyle = 1; g.boundsLength = 700.0; g.direction = -1; g.position = 2500.0; } },
    { "short wrap loop", [] (Grain& g) { g.playStyle = 1; g.boundsLength = 60.0; g.shortLoop = true; g.speed = 0.77; } },
    { "wrap loop, fast, released", [] (Grain& g) { g.playStyle = 1; g.boundsLength = 300.0; g.speed = 5.5; g.releaseStart = 900.0; g.releaseRate = 0.002; } },
    { "ping-pong", [] (Grain& g) { g.playStyle = 2; g.boundsLength = 500.0; g.speed = 2.1; g.fadeOut = 300.0; } },
    { "ping-pong, backward, slow", [] (Grain& g) { g.playStyle = 2; g.boundsLength = 80.0; g.speed = 0.31; g.direction = -1; g.position = 2050.0; } },
    { "ping-pong, mono", [] (Grain& g) { g.playStyle = 2; g.boundsLength = 1200.0; g.speed = 1.01; g.layer = 1; } },
    { "mono, pitched up, backward", [] (Grain& g) { g.layer = 1; g.speed = 2.4; g.direction = -1; g.position = 8000.0; } },
};

struct Rendered
{
    std::vector<float> left, right;
    std::vector<Grain> grains;
    std::vector<int> endedAt; // -1 while sounding
};

// Renders the grains over `samples` in spans of changing lengths, one sample long
// among them, either each alone through the span renderer (no path) or in groups
// of up to `width` through the lanes.
Rendered render (const std::vector<Grain>& start, const std::vector<const juce::AudioBuffer<float>*>& materials,
                 const GrainLanes::Path* path, int width, int samples)
{
    const zorel::dsp::WindowTables windows;
    Rendered r { std::vector<float> ((size_t) samples), std::vector<float> ((size_t) samples), start,
                 std::vector<int> (start.size(), -1) };
    const int grains = (int) start.size();
    for (int first = 0, count = 1; first < samples; first += count, count = count * 3 % 509 + 1)
    {
        count = std::min (count, samples - first);
        for (int k = 0; k < grains;)
        {
            std::vector<GrainLanes::Member> members;
            std::vector<int> indices;
            for (; k < grains && (int) members.size() < width; ++k)
                if (r.endedAt[(size_t) k] < 0)
                {
                    members.push_back ({ &r.grains[(size_t) k], materials[(size_t) k] });
                    indices.push_back (k);
                }
            std::vector<GrainSpanRenderer::Outcome> outcomes (members.size());
            if (path == nullptr)
            {
                for (size_t m = 0; m < members.size(); ++m)
                    outcomes[m] = GrainSpanRenderer::run (*members[m].grain, members[m].material, windows,
                                                          r.left.data() + first, r.right.data() + first, count);
            }
            else if (! members.empty())
            {
                GrainLanes::run (*path, members.data(), (int) members.size(), windows, r.left.data() + first,
                                 r.right.data() + first, count, outcomes.data());
            }
            for (size_t m = 0; m < members.size(); ++m)
                if (outcomes[m].ended)
                    r.endedAt[(size_t) indices[m]] = first + std::max (0, outcomes[m].rendered - 1);
        }
    }
    return r;
}

float largestGap (const std::vector<float>& a, const std::vector<float>& b)
{
    float gap = 0.0f;
    for (size_t k = 0; k < a.size(); ++k)
        gap = std::max (gap, std::abs (a[k] - b[k]));
    return gap;
}

TEST (GrainLanes, GrainsSideBySideSoundAsEachAlone)
{
    const auto stereo = makeAsset (2, 12000, [] (int ch, int k) { return (float) std::sin (0.013 * k * (ch + 2)) * 0.6f; });
    const auto mono = makeAsset (1, 9000, [] (int, int k) { return (float) std::sin (0.029 * k) * 0.7f; });
    constexpr int samples = 4000;

    // The table in order, then again shifted by one, so every case also shares a
    // group with other neighbours and sits in another lane.
    std::vector<Grain> grains;
    std::vector<const juce::AudioBuffer<float>*> materials;
    for (int round = 0; round < 2; ++round)
        for (size_t c = round; c < std::size (grainCases); ++c)
        {
            Grain g;
            g.layer = 0;
            g.boundsStart = 2000.0;
            g.boundsLength = 8000.0;
            g.position = 2100.0;
            g.length = g.plannedLength = 3000.0;
            g.windowShape = (int) ((c + (size_t) round) % 6);
            g.leftAmplitude = 0.6f;
            g.rightAmplitude = 0.4f;
            grainCases[c].setUp (g);
            g.asset = g.layer == 1 ? mono : stereo;
            ASSERT_TRUE (GrainSpanRenderer::canRun (g)) << grainCases[c].name;
            grains.push_back (g);
            materials.push_back (&g.asset->buffer);
        }

    const auto alone = render (grains, materials, nullptr, 1, samples);
    EXPECT_GT (*std::max_element (alone.left.begin(), alone.left.end()), 0.5f);
    for (const auto path : { GrainLanes::Path::baseline, GrainLanes::Path::avx2 })
    {
        if (! GrainLanes::isAvailable (path))
            continue;
        SCOPED_TRACE (GrainLanes::name (path));
        const auto lanes = render (grains, materials, &path, GrainLanes::width (path), samples);
        const auto oneLane = render (grains, materials, &path, 1, samples);
        EXPECT_EQ (lanes.left, oneLane.left);
        EXPECT_EQ (lanes.right, oneLane.right);
        if (path == GrainLanes::Path::baseline)
        {
            EXPECT_EQ (lanes.left, alone.left);
            EXPECT_EQ (lanes.right, alone.right);
        }
        EXPECT_LE (largestGap (lanes.left, alone.left), 1.0e-6f);
        EXPECT_LE (largestGap (lanes.right, alone.right), 1.0e-6f);
        for (size_t k = 0; k < grains.size(); ++k)
        {
            const auto& a = alone.grains[k];
            const auto& l = lanes.grains[k];
            const char* name = grainCases[k < std::size (grainCases) ? k : k - std::size (grainCases) + 1].name;
            EXPECT_EQ (lanes.endedAt[k], alone.endedAt[k]) << name;
            EXPECT_EQ (l.position, a.position) << name;
            EXPECT_EQ (l.age, a.age) << name;
            EXPECT_EQ (l.direction, a.direction) << name;
            EXPECT_EQ (l.windowPosition, a.windowPosition) << name;
            EXPECT_EQ (l.releaseLevel, a.releaseLevel) << name;
        }
    }
}
} // namespace
