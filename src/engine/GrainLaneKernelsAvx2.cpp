/*
 * Renders four grains in step with AVX2 and FMA, then adds such rows of four into the output sums.
 * Each turn of the first kernel tests all lanes, reads four taps per side, interpolates, applies
 * amplitude and window, stores the pairs and only then advances position, age and window index. A
 * lane that stops being clear halts all four, and the moving parts go back into the lanes so the
 * caller can carry on from there. The row adder works on the same layout of eight floats per
 * sample and knows nothing of grains.
 */
#include "engine/GrainLaneKernels.h"

#if ZOREL_GRAIN_LANES
    #include <immintrin.h>

    #include "dsp/WindowTables.h"

namespace zorel::engine
{
// Four grains: doubles in the four lanes of a register, floats as
// [left 0, right 0, left 1, right 1 | left 2, right 2, left 3, right 3]. Only
// called where the processor has AVX2 and FMA.
__attribute__ ((target ("avx2,fma"))) int runGrainLanesAvx2 (GrainLane* lanes, int writing, const float* tables, float* out,
                                                             int maxSteps) noexcept
{
    const GrainLane& a = lanes[0];
    const GrainLane& b = lanes[1];
    const GrainLane& c = lanes[2];
    const GrainLane& d = lanes[3];
    const __m256d start = _mm256_setr_pd (a.start, b.start, c.start, d.start);
    const __m256d move = _mm256_setr_pd (a.move, b.move, c.move, d.move);
    const __m256d low = _mm256_setr_pd (a.low, b.low, c.low, d.low);
    const __m256d high = _mm256_setr_pd (a.high, b.high, c.high, d.high);
    const __m256d ageStop = _mm256_setr_pd (a.ageStop, b.ageStop, c.ageStop, d.ageStop);
    const __m256d planned = _mm256_setr_pd (a.planned, b.planned, c.planned, d.planned);
    const __m256d one = _mm256_set1_pd (1.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256 amplitudes = _mm256_setr_ps (a.leftAmplitude, a.rightAmplitude, b.leftAmplitude, b.rightAmplitude,
                                              c.leftAmplitude, c.rightAmplitude, d.leftAmplitude, d.rightAmplitude);
    // Spreads one float per lane over that lane's left and right places: [f0, f1, f2, f3] becomes
    // [f0, f0, f1, f1, f2, f2, f3, f3].
    const __m256i pairs = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
    const __m128i tableOffsets = _mm_setr_epi32 (a.tableOffset, b.tableOffset, c.tableOffset, d.tableOffset);
    const __m128 last = _mm_set1_ps ((float) (dsp::WindowTables::tableSize - 1));
    __m256d position = _mm256_setr_pd (a.position, b.position, c.position, d.position);
    __m256d age = _mm256_setr_pd (a.age, b.age, c.age, d.age);
    __m128 windowPosition = _mm_setr_ps (a.windowPosition, b.windowPosition, c.windowPosition, d.windowPosition);
    __m128i index = _mm_setr_epi32 (a.index, b.index, c.index, d.index);
    // The masked store looks at the top bit of each element, which -1 sets and 0 leaves clear.
    // With `writing` 5, lanes 0 and 2 store and lanes 1 and 3 do not.
    const auto writes = [writing] (int k) { return (writing >> k & 1) != 0 ? -1 : 0; };
    const __m256i mask = _mm256_setr_epi32 (writes (0), writes (0), writes (1), writes (1), writes (2), writes (2), writes (3), writes (3));
    // The read starts a tap before the sample.
    const float* const leftA = a.left - 1;
    const float* const rightA = a.right - 1;
    const float* const leftB = b.left - 1;
    const float* const rightB = b.right - 1;
    const float* const leftC = c.left - 1;
    const float* const rightC = c.right - 1;
    const float* const leftD = d.left - 1;
    const float* const rightD = d.right - 1;

    int j = 0;
    for (; j < maxSteps; ++j)
    {
        // Tested before any read, so a lane that has left its range never touches the material.
        // Both position bounds are inclusive and the age stop is exclusive; the ordered compares
        // also fail on NaN.
        const __m256d clear = _mm256_and_pd (_mm256_and_pd (_mm256_cmp_pd (position, low, _CMP_GE_OQ),
                                                            _mm256_cmp_pd (position, high, _CMP_LE_OQ)),
                                             _mm256_cmp_pd (age, ageStop, _CMP_LT_OQ));
        if (_mm256_movemask_pd (clear) != 15)
            break;

        // Algebraically this is just the position, but the subtraction and addition each round.
        // Simplifying it could change the last bit and so break the match with the scalar's double
        // arithmetic.
        const __m256d x = _mm256_add_pd (start, _mm256_sub_pd (position, start));
        // Truncation serves as floor because the value is positive. For x = 10.25 the index is 10
        // and the fraction 0.25, and the pointers set back by one load samples 9 to 12.
        const __m128i i = _mm256_cvttpd_epi32 (x);
        // The whole part is removed while still in double. Narrowed first, a position such as
        // 10000000.25 would lose its fraction, since floats of that size are a whole unit apart.
        const __m128 f4 = _mm256_cvtpd_ps (_mm256_sub_pd (x, _mm256_cvtepi32_pd (i)));
        const __m256 f = _mm256_permutevar8x32_ps (_mm256_castps128_ps256 (f4), pairs);
        // A clear read lies well inside the material, so the indices are positive.
        const auto iA = (unsigned) _mm_cvtsi128_si32 (i), iB = (unsigned) _mm_extract_epi32 (i, 1);
        const auto iC = (unsigned) _mm_extract_epi32 (i, 2), iD = (unsigned) _mm_extract_epi32 (i, 3);

        // Rows of four taps, lanes 0 and 2 (1 and 3) sharing a register, turned
        // into columns: y[k] = tap k of every lane and side.
        const __m256 ac = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (leftA + iA)), _mm_loadu_ps (leftC + iC), 1);
        const __m256 acRight = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (rightA + iA)), _mm_loadu_ps (rightC + iC), 1);
        const __m256 bd = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (leftB + iB)), _mm_loadu_ps (leftD + iD), 1);
        const __m256 bdRight = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (rightB + iB)), _mm_loadu_ps (rightD + iD), 1);
        // Interleaving left with right gives t0 the taps 0 and 1 of lanes 0 and 2, and t1 their
        // taps 2 and 3; t2 and t3 do the same for lanes 1 and 3. The shuffles then join the low
        // halves (0x44) or the high halves (0xee), which puts the lanes in the order 0, 1, 2, 3.
        const __m256 t0 = _mm256_unpacklo_ps (ac, acRight), t1 = _mm256_unpackhi_ps (ac, acRight);
        const __m256 t2 = _mm256_unpacklo_ps (bd, bdRight), t3 = _mm256_unpackhi_ps (bd, bdRight);
        const __m256 y0 = _mm256_shuffle_ps (t0, t2, 0x44), y1 = _mm256_shuffle_ps (t0, t2, 0xee);
        const __m256 y2 = _mm256_shuffle_ps (t1, t3, 0x44), y3 = _mm256_shuffle_ps (t1, t3, 0xee);

        // Coefficients of a Catmull-Rom cubic, which passes through y1 at f = 0 and y2 at f = 1.
        // Taps 0, 1, 2, 3 give c1 = 1, c2 = 0 and c3 = 0, so f = 0.5 reads 1.5.
        const __m256 c1 = _mm256_mul_ps (_mm256_set1_ps (0.5f), _mm256_sub_ps (y2, y0));
        const __m256 c2 = _mm256_fnmadd_ps (_mm256_set1_ps (0.5f), y3,
                                            _mm256_fmadd_ps (_mm256_set1_ps (2.0f), y2, _mm256_fnmadd_ps (_mm256_set1_ps (2.5f), y1, y0)));
        const __m256 c3 = _mm256_fmadd_ps (_mm256_set1_ps (0.5f), _mm256_sub_ps (y3, y0),
                                           _mm256_mul_ps (_mm256_set1_ps (1.5f), _mm256_sub_ps (y1, y2)));
        const __m256 sample = _mm256_fmadd_ps (_mm256_fmadd_ps (_mm256_fmadd_ps (c3, f, c2), f, c1), f, y1);
        // The index was worked out at the end of the previous turn, or came with the lane, so it
        // belongs to the sample being rendered now. One gather has a single base address, hence
        // the offsets from the first table; the scale 4 is the size of a float.
        const __m128 window = _mm_i32gather_ps (tables, _mm_add_epi32 (index, tableOffsets), 4);
        const __m256 env = _mm256_permutevar8x32_ps (_mm256_castps128_ps256 (window), pairs);

        position = _mm256_add_pd (position, move);
        age = _mm256_add_pd (age, one);
        const __m256 mixed = _mm256_mul_ps (_mm256_mul_ps (sample, amplitudes), env);
        // Lanes that do not write must keep what is in the row, since a grain that went ahead on
        // its own may already have put its samples there.
        _mm256_maskstore_ps (out + 8 * j, mask, mixed);

        // Follows the age after its increment, ready for the next sample: age 250 of a planned
        // 1000 gives 0.25. The clamp to 0..1 keeps the index within the table, as 1 lands exactly
        // on the last entry.
        windowPosition = _mm256_cvtpd_ps (_mm256_min_pd (_mm256_max_pd (_mm256_div_pd (age, planned), zero), one));
        index = _mm_cvttps_epi32 (_mm_mul_ps (windowPosition, last));
    }

    alignas (32) double positions[4], ages[4];
    alignas (16) float windowPositions[4];
    _mm256_store_pd (positions, position);
    _mm256_store_pd (ages, age);
    _mm_store_ps (windowPositions, windowPosition);
    // The window index is not handed back; the caller derives it afresh from the state when it
    // builds the next lane.
    for (int k = 0; k < 4; ++k)
    {
        lanes[k].position = positions[k];
        lanes[k].age = ages[k];
        lanes[k].windowPosition = windowPositions[k];
    }
    return j;
}

// Eight rows at a time turned into columns, so that each side adds its lanes one
// after another, eight samples per add.
__attribute__ ((target ("avx2,fma"))) void addGrainLaneRowsAvx2 (const float* rows, int members, float* left, float* right,
                                                                 int count) noexcept
{
    int n = 0;
    // Only full blocks of eight samples go through the registers: a count of 20 takes two blocks
    // here and leaves four samples to the loop below.
    for (; n + 8 <= count; n += 8)
    {
        const float* r = rows + 8 * n;
        const __m256 r0 = _mm256_loadu_ps (r), r1 = _mm256_loadu_ps (r + 8), r2 = _mm256_loadu_ps (r + 16);
        const __m256 r3 = _mm256_loadu_ps (r + 24), r4 = _mm256_loadu_ps (r + 32), r5 = _mm256_loadu_ps (r + 40);
        const __m256 r6 = _mm256_loadu_ps (r + 48), r7 = _mm256_loadu_ps (r + 56);
        // An 8 by 8 transpose in three stages: pairs of rows, then groups of four, then the
        // 128-bit halves. The first two stages work within each half, so floats 4 to 7 only come
        // out with the 0x31 permutes.
        const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
        const __m256 t4 = _mm256_unpacklo_ps (r4, r5), t5 = _mm256_unpackhi_ps (r4, r5);
        const __m256 t6 = _mm256_unpacklo_ps (r6, r7), t7 = _mm256_unpackhi_ps (r6, r7);
        const __m256 s0 = _mm256_shuffle_ps (t0, t2, 0x44), s1 = _mm256_shuffle_ps (t0, t2, 0xee);
        const __m256 s2 = _mm256_shuffle_ps (t1, t3, 0x44), s3 = _mm256_shuffle_ps (t1, t3, 0xee);
        const __m256 s4 = _mm256_shuffle_ps (t4, t6, 0x44), s5 = _mm256_shuffle_ps (t4, t6, 0xee);
        const __m256 s6 = _mm256_shuffle_ps (t5, t7, 0x44), s7 = _mm256_shuffle_ps (t5, t7, 0xee);
        // Column m holds float m of the eight rows: lane m / 2, left for even m.
        const __m256 columns[8] = { _mm256_permute2f128_ps (s0, s4, 0x20), _mm256_permute2f128_ps (s1, s5, 0x20),
                                    _mm256_permute2f128_ps (s2, s6, 0x20), _mm256_permute2f128_ps (s3, s7, 0x20),
                                    _mm256_permute2f128_ps (s0, s4, 0x31), _mm256_permute2f128_ps (s1, s5, 0x31),
                                    _mm256_permute2f128_ps (s2, s6, 0x31), _mm256_permute2f128_ps (s3, s7, 0x31) };
        __m256 l = _mm256_loadu_ps (left + n), rr = _mm256_loadu_ps (right + n);
        for (int k = 0; k < members; ++k)
        {
            // The running sum starts from what the output already holds and takes the lanes in
            // rising order. Float addition depends on order, so summing the lanes among themselves
            // first could round differently.
            l = _mm256_add_ps (l, columns[2 * k]);
            rr = _mm256_add_ps (rr, columns[2 * k + 1]);
        }
        _mm256_storeu_ps (left + n, l);
        _mm256_storeu_ps (right + n, rr);
    }
    for (; n < count; ++n)
        for (int k = 0; k < members; ++k)
        {
            // Same lane order as in the blocks, so a sample's sum does not depend on which loop it
            // falls into.
            left[n] += rows[8 * n + 2 * k];
            right[n] += rows[8 * n + 2 * k + 1];
        }
}
} // namespace zorel::engine
#endif
