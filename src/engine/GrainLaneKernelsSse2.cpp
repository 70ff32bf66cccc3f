/*
 * Renders two grains in step with SSE2 alone. The entry point turns the writing mask into a
 * template argument, and the loop then tests both lanes, interpolates four taps per side, applies
 * amplitude and window, stores, and advances. It stops at the step limit or as soon as either lane
 * is no longer clear, and leaves position, age and window position in the lanes for the caller to
 * resume from.
 */
#include "engine/GrainLaneKernels.h"

#if ZOREL_GRAIN_LANES
    #include <emmintrin.h>

    #include "dsp/WindowTables.h"

namespace zorel::engine
{
namespace
{
// Two grains: doubles in the two lanes of a register, floats as
// [left 0, right 0, left 1, right 1]. The float arithmetic is the scalar clear
// run's, operation for operation; the build keeps the compiler from fusing
// either into FMAs (src/CMakeLists.txt).
template <int writing>
int run (GrainLane* lanes, const float* tables, float* out, int maxSteps) noexcept
{
    const GrainLane& a = lanes[0];
    const GrainLane& b = lanes[1];
    const __m128d start = _mm_setr_pd (a.start, b.start);
    const __m128d move = _mm_setr_pd (a.move, b.move);
    const __m128d low = _mm_setr_pd (a.low, b.low);
    const __m128d high = _mm_setr_pd (a.high, b.high);
    const __m128d ageStop = _mm_setr_pd (a.ageStop, b.ageStop);
    const __m128d planned = _mm_setr_pd (a.planned, b.planned);
    const __m128d one = _mm_set1_pd (1.0);
    const __m128d zero = _mm_setzero_pd();
    const __m128 amplitudes = _mm_setr_ps (a.leftAmplitude, a.rightAmplitude, b.leftAmplitude, b.rightAmplitude);
    const __m128 last = _mm_set1_ps ((float) (dsp::WindowTables::tableSize - 1));
    // The read starts a tap before the sample.
    const float* const leftA = a.left - 1;
    const float* const rightA = a.right - 1;
    const float* const leftB = b.left - 1;
    const float* const rightB = b.right - 1;
    // SSE2 has no gather, so each lane gets its own table pointer and plain integer index.
    const float* const tableA = tables + a.tableOffset;
    const float* const tableB = tables + b.tableOffset;
    __m128d position = _mm_setr_pd (a.position, b.position);
    __m128d age = _mm_setr_pd (a.age, b.age);
    __m128 windowPosition = _mm_setr_ps (a.windowPosition, b.windowPosition, 0.0f, 0.0f);
    unsigned indexA = (unsigned) a.index, indexB = (unsigned) b.index;

    int j = 0;
    for (; j < maxSteps; ++j)
    {
        const __m128d clear = _mm_and_pd (_mm_and_pd (_mm_cmpge_pd (position, low), _mm_cmple_pd (position, high)),
                                          _mm_cmplt_pd (age, ageStop));
        // Both bits must be set. The break comes before the read and before the advance, so j
        // counts finished samples and the lanes still stand at the first one not rendered.
        if (_mm_movemask_pd (clear) != 3)
            break;

        // Kept as a difference added back to the start, because the two roundings are part of
        // matching the scalar's read position.
        const __m128d x = _mm_add_pd (start, _mm_sub_pd (position, start));
        const __m128i i = _mm_cvttpd_epi32 (x);
        const __m128 f2 = _mm_cvtpd_ps (_mm_sub_pd (x, _mm_cvtepi32_pd (i)));
        const __m128 f = _mm_unpacklo_ps (f2, f2);
        // A clear read lies well inside the material, so the index is positive.
        const auto iA = (unsigned) _mm_cvtsi128_si32 (i);
        const auto iB = (unsigned) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, 1));

        // Rows of four taps, turned into columns: y[k] = tap k of every lane.
        const __m128 la = _mm_loadu_ps (leftA + iA), ra = _mm_loadu_ps (rightA + iA);
        const __m128 lb = _mm_loadu_ps (leftB + iB), rb = _mm_loadu_ps (rightB + iB);
        const __m128 t0 = _mm_unpacklo_ps (la, ra), t1 = _mm_unpackhi_ps (la, ra);
        const __m128 t2 = _mm_unpacklo_ps (lb, rb), t3 = _mm_unpackhi_ps (lb, rb);
        // movehl takes the high half of its second operand first, which is why t2 and t0 stand in
        // reverse: the result is tap 1 of lane 0, then of lane 1, each left before right.
        const __m128 y0 = _mm_movelh_ps (t0, t2), y1 = _mm_movehl_ps (t2, t0);
        const __m128 y2 = _mm_movelh_ps (t1, t3), y3 = _mm_movehl_ps (t3, t1);

        const __m128 c1 = _mm_mul_ps (_mm_set1_ps (0.5f), _mm_sub_ps (y2, y0));
        // Evaluated strictly as ((y0 - 2.5 y1) + 2 y2) - 0.5 y3. Regrouping the terms would be
        // equal on paper but could round away from the scalar run.
        const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (y0, _mm_mul_ps (_mm_set1_ps (2.5f), y1)),
                                                  _mm_mul_ps (_mm_set1_ps (2.0f), y2)),
                                      _mm_mul_ps (_mm_set1_ps (0.5f), y3));
        const __m128 c3 = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.5f), _mm_sub_ps (y3, y0)),
                                      _mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y1, y2)));
        const __m128 sample = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (c3, f), c2), f), c1), f), y1);
        const __m128 envA = _mm_load_ss (tableA + indexA), envB = _mm_load_ss (tableB + indexB);
        // Each lane's single window value is doubled for left and right, then the two pairs are
        // joined: [a, a, b, b].
        const __m128 env = _mm_movelh_ps (_mm_unpacklo_ps (envA, envA), _mm_unpacklo_ps (envB, envB));

        position = _mm_add_pd (position, move);
        age = _mm_add_pd (age, one);
        const __m128 mixed = _mm_mul_ps (_mm_mul_ps (sample, amplitudes), env);
        // A lane that sits out must not be stored, as its place in the row may hold finished
        // samples. With only lane 1 writing, sample 3 goes to out[14] and out[15], the high half
        // of the register.
        if constexpr (writing == 3)
        {
            _mm_storeu_ps (out + 4 * j, mixed);
        }
        else if constexpr (writing == 1)
        {
            _mm_storel_pi ((__m64*) (out + 4 * j), mixed);
        }
        else
        {
            _mm_storeh_pi ((__m64*) (out + 4 * j + 2), mixed);
        }

        // The narrowing fills the low two floats and zeroes the others, so only indices 0 and 1
        // mean anything. The limit at 1 makes a grain past its planned length read the last window
        // entry.
        windowPosition = _mm_cvtpd_ps (_mm_min_pd (_mm_max_pd (_mm_div_pd (age, planned), zero), one));
        const __m128i index = _mm_cvttps_epi32 (_mm_mul_ps (windowPosition, last));
        indexA = (unsigned) _mm_cvtsi128_si32 (index);
        indexB = (unsigned) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index, 1));
    }

    alignas (16) double positions[2], ages[2];
    alignas (16) float windowPositions[4];
    _mm_store_pd (positions, position);
    _mm_store_pd (ages, age);
    _mm_store_ps (windowPositions, windowPosition);
    // Only the moving part is written; start, bounds and amplitudes stay as the caller set them.
    for (int k = 0; k < 2; ++k)
    {
        lanes[k].position = positions[k];
        lanes[k].age = ages[k];
        lanes[k].windowPosition = windowPositions[k];
    }
    return j;
}
} // namespace

int runGrainLanesSse2 (GrainLane* lanes, int writing, const float* tables, float* out, int maxSteps) noexcept
{
    // Choosing the variant here keeps the store decision out of the sample loop. With neither bit
    // set nothing is rendered and the lanes stay untouched.
    switch (writing & 3)
    {
        case 3:
            return run<3> (lanes, tables, out, maxSteps);
        case 1:
            return run<1> (lanes, tables, out, maxSteps);
        case 2:
            return run<2> (lanes, tables, out, maxSteps);
        default:
            return 0;
    }
}
} // namespace zorel::engine
#endif
