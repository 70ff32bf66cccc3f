/*
 * Runs a group of grains side by side through the vector kernels and mixes them into the output in
 * a fixed order. The span is cut into chunks; within a chunk each grain writes to its own column
 * of a row buffer, clear stretches through the lanes and other samples through its own step, so
 * grains may be at different samples meanwhile. Once all columns are filled the rows are added to
 * the sums. Each grain's state is begun once before the first chunk and ended once after the last.
 */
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
// Bounds the row buffer on the stack: 256 samples of four pairs make 2048 floats.
constexpr int chunk = 256;
constexpr double infinity = std::numeric_limits<double>::infinity();

GrainLanes::Path detectPath() noexcept
{
    if (juce::SystemStats::getEnvironmentVariable ("ZOREL_BASELINE_SIMD", "0") == "1")
        return GrainLanes::Path::baseline;
    return GrainLanes::isAvailable (GrainLanes::Path::avx2) ? GrainLanes::Path::avx2 : GrainLanes::Path::baseline;
}

// A lane that sits a turn out: it reads silence in place, and writes nothing.
GrainLane idleLane() noexcept
{
    // With start and position at 1 and no movement, the four taps are silence[1] to silence[4] on
    // every turn. The infinite bounds keep the lane clear, so it never halts the others.
    static const float silence[8] {};
    GrainLane lane;
    lane.left = lane.right = silence + 1;
    lane.start = lane.position = 1.0;
    lane.low = -infinity;
    lane.high = lane.ageStop = infinity;
    return lane;
}

GrainLane clearLane (const GrainSpanState& state, const float* tables) noexcept
{
    const auto run = state.clearRun();
    GrainLane lane;
    lane.left = run.left;
    lane.right = run.right;
    // Counted in floats from the first table, which lets the AVX2 kernel reach every lane's window
    // from one base.
    lane.tableOffset = (int) (run.table - tables);
    lane.index = state.windowIndex();
    lane.start = run.start;
    lane.move = run.move;
    lane.low = run.low;
    lane.high = run.high;
    // The kernel knows a single age stop, so the nearer limit wins: an age limit of 4800 and a
    // length of 3000 stop the run at 3000.
    lane.ageStop = std::min (run.ageLimit, run.grainLength);
    lane.planned = run.planned;
    lane.position = state.position;
    lane.age = state.age;
    lane.leftAmplitude = run.leftAmplitude;
    lane.rightAmplitude = run.rightAmplitude;
    lane.windowPosition = state.windowPosition;
    return lane;
}

// Adds the first `members` pairs of every row into the sums, in lane order.
template <int stride, int members>
void addRows (const float* rows, float* left, float* right, int count, int rowStride = stride) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        const float* row = rows + n * rowStride;
        float l = left[n], r = right[n];
        for (int k = 0; k < members; ++k)
        {
            l += row[2 * k];
            r += row[2 * k + 1];
        }
        left[n] = l;
        right[n] = r;
    }
}

// One grain's progress. `done` holds for the current chunk and is reset with it, whereas `ended`
// lasts for the whole span and makes later chunks skip the grain.
struct LaneGrain
{
    GrainSpanState state;
    int next = 0; // the chunk's next sample to render
    bool done = false;
    bool ended = false;
};

// Renders one chunk of at most `chunk` samples into rows of contributions, one
// row per sample with a left and right pair per lane, then adds each row into
// the sums in the members' order. Each grain goes its own way: a grain that is
// not clear steps on alone, ahead of the others, and they catch up with it in
// the lanes while it sits out.
void runChunk (GrainLanes::Path path, std::array<LaneGrain, GrainLanes::maxWidth>& members, int numMembers,
               const float* tables, float* left, float* right, int count) noexcept
{
    const int width = GrainLanes::width (path);
    const int stride = 2 * width;
    alignas (32) std::array<float, 2 * GrainLanes::maxWidth * chunk> rows;

    for (int k = 0; k < numMembers; ++k)
    {
        auto& m = members[(size_t) k];
        m.next = 0;
        m.done = m.ended;
    }

    for (;;)
    {
        // `first` is the earliest sample still owed by a grain, `ahead` the nearest point a
        // waiting grain has reached. If grain 0 stepped alone to sample 40 while grain 1 is clear
        // at 0, then first is 0 and ahead 40: grain 1 runs up to 40 samples in the lanes, after
        // which both can go together.
        int first = count, ahead = count;
        for (int k = 0; k < numMembers; ++k)
        {
            auto& m = members[(size_t) k];
            while (! m.done && ! m.state.isClear())
            {
                float* pair = rows.data() + m.next * stride + 2 * k;
                // The buffer starts out uninitialised, so the pair is cleared before the step
                // receives it.
                pair[0] = pair[1] = 0.0f;
                m.ended = m.state.step (pair[0], pair[1]);
                // Counted even when the step ends the grain, so `next` includes the sample of that
                // last step.
                ++m.next;
                m.done = m.ended || m.next == count;
            }
            if (! m.done)
                first = std::min (first, m.next);
        }
        // A grain that is not done has its next sample below count, so this holds only when every
        // member has finished the chunk.
        if (first == count)
            break;

        std::array<GrainLane, GrainLanes::maxWidth> lanes;
        int writing = 0;
        for (int k = 0; k < width; ++k)
        {
            const bool in = k < numMembers && ! members[(size_t) k].done && members[(size_t) k].next == first;
            lanes[(size_t) k] = in ? clearLane (members[(size_t) k].state, tables) : idleLane();
            writing |= in ? 1 << k : 0;
            if (! in && k < numMembers && ! members[(size_t) k].done)
                ahead = std::min (ahead, members[(size_t) k].next);
        }

        int steps = 0;
    #if ZOREL_GRAIN_LANES
        float* out = rows.data() + first * stride;
        // The loop advances only if the kernel's test agrees with isClear. Were a lane reported
        // clear and then refused at once, zero steps would leave `first` where it was.
        steps = path == GrainLanes::Path::avx2 ? runGrainLanesAvx2 (lanes.data(), writing, tables, out, ahead - first)
                                               : runGrainLanesSse2 (lanes.data(), writing, tables, out, ahead - first);
    #endif

        for (int k = 0; k < numMembers; ++k)
        {
            auto& m = members[(size_t) k];
            if ((writing >> k & 1) == 0)
                continue;
            const auto& lane = lanes[(size_t) k];
            // Brings the state to where the kernel stopped, so that over, isClear and step judge
            // the next sample and not the start of the run.
            m.state.position = lane.position;
            m.state.age = lane.age;
            m.state.windowPosition = lane.windowPosition;
            m.next += steps;
            m.ended = m.state.over();
            m.done = m.ended || m.next == count;
        }
    }

    // What an ended grain leaves of the chunk adds nothing.
    for (int k = 0; k < numMembers; ++k)
        for (int n = members[(size_t) k].next; n < count; ++n)
            rows[(size_t) (n * stride + 2 * k)] = rows[(size_t) (n * stride + 2 * k + 1)] = 0.0f;

#if ZOREL_GRAIN_LANES
    if (path == GrainLanes::Path::avx2)
    {
        addGrainLaneRowsAvx2 (rows.data(), numMembers, left, right, count);
        return;
    }
#endif
    // The key packs row width and member count into one number; eight exceeds the largest member
    // count, so keys cannot collide. Two baseline grains give 34. A lone one gives 33 and is added
    // column by column, which still keeps the members' order for each sample.
    switch (stride * 8 + numMembers)
    {
        case 4 * 8 + 2:
            addRows<4, 2> (rows.data(), left, right, count);
            break;
        default:
            for (int k = 0; k < numMembers; ++k)
                addRows<2, 1> (rows.data() + 2 * k, left, right, count, stride);
    }
}
} // namespace

GrainLanes::Path GrainLanes::fastestPath() noexcept
{
    // The static is set on the first call, so changing the environment variable later has no
    // effect in this process.
    static const Path path = detectPath();
    return path;
}

bool GrainLanes::isAvailable (Path path) noexcept
{
#if ZOREL_GRAIN_LANES
    if (path == Path::avx2)
    {
        // The answers may be asked for before the start-up code has filled them in.
        __builtin_cpu_init();
        // Both are required, since the kernel is compiled for the two together.
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }
    return true;
#else
    return path == Path::baseline;
#endif
}

void GrainLanes::run (Path path, const Member* grains, int numMembers, const dsp::WindowTables& windows, float* left,
                      float* right, int count, GrainSpanRenderer::Outcome* outcomes) noexcept
{
#if ! ZOREL_GRAIN_LANES
    // Without the kernels the grains run one after another, each over the whole span.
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
        // Holds for a grain that is over before its first sample, and for one that lasts the whole
        // span.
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
