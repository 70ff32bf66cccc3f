#include "engine/GrainLanes.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/GrainLaneKernels.h"
#include "engine/GrainSpanState.h"

namespace zorel::engine
{
namespace
{
constexpr int chunk = 256;
constexpr double infinity = std::numeric_limits<double>::infinity();

GrainLanes::Path detectPath() noexcept
{
    if (juce::SystemStats::getEnvironmentVariable ("ZOREL_BASELINE_SIMD", "0") == "1")
        return GrainLanes::Path::baseline;
    return GrainLanes::isAvailable (GrainLanes::Path::avx2) ? GrainLanes::Path::avx2 : GrainLanes::Path::baseline;
}

// A lane whose grain is done for the span: it reads silence in place and writes
// where nobody looks, so the others can go on.
GrainLane idleLane (float* out) noexcept
{
    static const float silence[8] {};
    GrainLane lane;
    lane.left = lane.right = silence;
    lane.out = out;
    lane.start = lane.position = 1.0;
    lane.low = -infinity;
    lane.high = lane.ageStop = infinity;
    return lane;
}

struct LaneGrain
{
    GrainSpanState state;
    float* contribution = nullptr; // this grain's samples of the chunk, left and right in pairs
    int next = 0;                  // the chunk's next sample to render
    bool done = false;
    bool ended = false;
};

// Renders one chunk of at most `chunk` samples. Each grain goes its own way
// through the chunk, its clear samples in the lanes and the others one by one,
// into its own row of contributions; the rows are then added into the sums in
// the members' order.
void runChunk (GrainLanes::Path path, std::array<LaneGrain, GrainLanes::maxWidth>& members, int numMembers,
               const float* tables, float* left, float* right, int count) noexcept
{
    alignas (32) std::array<std::array<float, 2 * chunk>, GrainLanes::maxWidth> contributions;
    alignas (32) std::array<float, 2 * chunk> discarded;
    const int width = GrainLanes::width (path);

    for (int k = 0; k < numMembers; ++k)
    {
        auto& m = members[(size_t) k];
        m.contribution = contributions[(size_t) k].data();
        m.next = 0;
        m.done = m.ended;
    }

    for (;;)
    {
        int pending = 0;
        for (int k = 0; k < numMembers; ++k)
        {
            auto& m = members[(size_t) k];
            while (! m.done && ! m.state.isClear())
            {
                m.contribution[2 * m.next] = m.contribution[2 * m.next + 1] = 0.0f;
                m.ended = m.state.step (m.contribution[2 * m.next], m.contribution[2 * m.next + 1]);
                ++m.next;
                m.done = m.ended || m.next == count;
            }
            pending += m.done ? 0 : 1;
        }
        if (pending == 0)
            break;

        std::array<GrainLane, GrainLanes::maxWidth> lanes;
        int steps = count;
        for (int k = 0; k < width; ++k)
        {
            auto& lane = lanes[(size_t) k];
            if (k >= numMembers || members[(size_t) k].done)
            {
                lane = idleLane (discarded.data());
                continue;
            }
            const auto& m = members[(size_t) k];
            const auto run = m.state.clearRun();
            lane.left = run.left;
            lane.right = run.right;
            lane.out = m.contribution + 2 * m.next;
            lane.tableOffset = (int) (run.table - tables);
            lane.index = m.state.windowIndex();
            lane.start = run.start;
            lane.move = run.move;
            lane.low = run.low;
            lane.high = run.high;
            lane.ageStop = std::min (run.ageLimit, run.grainLength);
            lane.planned = run.planned;
            lane.position = m.state.position;
            lane.age = m.state.age;
            lane.leftAmplitude = run.leftAmplitude;
            lane.rightAmplitude = run.rightAmplitude;
            lane.windowPosition = m.state.windowPosition;
            steps = std::min (steps, count - m.next);
        }

    #if ZOREL_GRAIN_LANES
        steps = path == GrainLanes::Path::avx2 ? runGrainLanesAvx2 (lanes.data(), tables, steps)
                                               : runGrainLanesSse2 (lanes.data(), tables, steps);
    #endif

        for (int k = 0; k < numMembers; ++k)
        {
            auto& m = members[(size_t) k];
            if (m.done)
                continue;
            const auto& lane = lanes[(size_t) k];
            m.state.position = lane.position;
            m.state.age = lane.age;
            m.state.windowPosition = lane.windowPosition;
            m.next += steps;
            m.ended = m.state.over();
            m.done = m.ended || m.next == count;
        }
    }

    for (int k = 0; k < numMembers; ++k)
    {
        const float* c = members[(size_t) k].contribution;
        const int rendered = members[(size_t) k].next;
        for (int n = 0; n < rendered; ++n)
        {
            left[n] += c[2 * n];
            right[n] += c[2 * n + 1];
        }
    }
}
} // namespace

GrainLanes::Path GrainLanes::fastestPath() noexcept
{
    static const Path path = detectPath();
    return path;
}

bool GrainLanes::isAvailable (Path path) noexcept
{
#if ZOREL_GRAIN_LANES
    if (path == Path::avx2)
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return true;
#else
    return path == Path::baseline;
#endif
}

void GrainLanes::run (Path path, const Member* grains, int numMembers, const dsp::WindowTables& windows, float* left,
                      float* right, int count, GrainSpanRenderer::Outcome* outcomes) noexcept
{
#if ! ZOREL_GRAIN_LANES
    for (int k = 0; k < numMembers; ++k)
        outcomes[k] = GrainSpanRenderer::run (*grains[k].grain, grains[k].material, windows, left, right, count);
    return;
#endif
    numMembers = std::min (numMembers, width (path));
    std::array<LaneGrain, maxWidth> members;
    for (int k = 0; k < numMembers; ++k)
    {
        auto& m = members[(size_t) k];
        m.state.begin (*grains[k].grain, grains[k].material, windows);
        m.ended = m.state.over();
        outcomes[k] = { 0, m.ended };
    }

    const float* tables = windows.tables[0].data();
    for (int first = 0; first < count; first += chunk)
    {
        const int length = std::min (chunk, count - first);
        runChunk (path, members, numMembers, tables, left + first, right + first, length);
        for (int k = 0; k < numMembers; ++k)
            if (! outcomes[k].ended && members[(size_t) k].ended)
                outcomes[k] = { first + members[(size_t) k].next, true };
    }

    for (int k = 0; k < numMembers; ++k)
        members[(size_t) k].state.end (*grains[k].grain);
}
} // namespace zorel::engine
