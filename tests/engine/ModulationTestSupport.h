/*
 * Supplies expected values and ready-made inputs for modulation tests. The reference generator and
 * the small maths helpers work out results without calling the engine, so a test can hold the two
 * against each other. The snapshot helpers edit the caller's ModulationSnapshot in place:
 * activeSlot() sets up a slot and route() ties it to a target. The context helpers return new
 * values that build on one another, since notes and grains go through noteAt(), which starts from
 * clockAt().
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "domain/ModulationSnapshot.h"
#include "domain/ModulationSourceFrame.h"

// Independent references and snapshot builders for the modulation runtime tests.
namespace zorel::test
{
// The C library's 48-bit generator (drand48 family) with its default
// constants, started from the low 48 bits of a 64-bit constant.
class Drand48Reference
{
public:
    explicit Drand48Reference (std::uint64_t constant)
    {
        // The lowest 16 bits go into words[0], the order jrand48() and nrand48() expect. The top
        // 16 bits of the constant are dropped.
        for (int i = 0; i < 3; ++i)
            words[(size_t) i] = static_cast<unsigned short> (constant >> (16 * i));
    }

    // The upper 32 of the 48 state bits after one step.
    std::uint32_t nextBits() { return static_cast<std::uint32_t> (::jrand48 (words.data())); }

    // The upper 31 bits after one step.
    long nextNonNegative() { return ::nrand48 (words.data()); }

    float nextUnit()
    {
        // Near the top of the range the conversion to float rounds up: 4294967295 / 4294967296
        // becomes 1.0f. The min() below brings that back to the largest float under 1, so the
        // result stays in [0, 1).
        const float u = static_cast<float> (static_cast<double> (nextBits()) / 4294967296.0);
        return std::min (u, 0.99999988f);
    }

    void skip (int steps)
    {
        // Discards values by drawing them, so each step moves the state exactly as one nextBits()
        // call does. Zero or a negative count does nothing.
        for (int i = 0; i < steps; ++i)
            nextBits();
    }

private:
    std::array<unsigned short, 3> words {};
};

// The hashed value an effect target gets in an independent draw.
inline float hashedTargetValue (std::uint64_t idHash, std::uint64_t seed, std::uint64_t drawIndex)
{
    // The + 1 keeps draw 0 from multiplying the constant away, so the first draw is mixed like the
    // later ones.
    std::uint64_t z = idHash ^ seed ^ ((drawIndex + 1) * 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // The shift leaves 24 bits, which a float holds exactly, so the division by 2^24 cannot round
    // up to 1.0.
    return static_cast<float> (static_cast<double> (z >> 40) / 16777216.0);
}

inline float smoothstepReference (double g)
{
    // The input is not clamped, so g has to be in 0 to 1 already. For g = 0.25 this gives 0.0625 x
    // 2.5 = 0.15625.
    return static_cast<float> (g * g * (3.0 - 2.0 * g));
}

inline bool sameFrame (const domain::ModulationSourceFrame& a, const domain::ModulationSourceFrame& b)
{
    return a.values == b.values && a.generation == b.generation && a.valid == b.valid && a.uniform == b.uniform
           && a.value == b.value && a.phase == b.phase;
}

inline bool sameEventState (const domain::ModulatorEventState& a, const domain::ModulatorEventState& b)
{
    return sameFrame (a.frame, b.frame) && a.phase == b.phase && a.lastTime == b.lastTime && a.generation == b.generation
           && a.running == b.running;
}

inline double fractionOf (double x)
{
    // floor() rounds down, not towards zero, so a negative input still lands in [0, 1): -0.25
    // gives 0.75.
    return x - std::floor (x);
}

inline domain::ModulatorConfig& slotConfig (domain::ModulationSnapshot& snapshot, int slot)
{
    return snapshot.modulators[(size_t) slot].config;
}

inline domain::ModulatorConfig& activeSlot (domain::ModulationSnapshot& snapshot,
                                            int slot,
                                            domain::ModulatorType type,
                                            std::uint32_t generation = 1)
{
    auto& config = slotConfig (snapshot, slot);
    config.active = true;
    config.type = type;
    config.generation = generation;
    return config;
}

inline void route (domain::ModulationSnapshot& snapshot, int slot, int target, float min, float max, bool inverted = false)
{
    auto& s = snapshot.modulators[(size_t) slot];
    s.ranges[(size_t) target] = { min, max };
    s.setRouted (target, true);
    // Written even when false, so routing a target again clears an inversion set earlier.
    s.setInverted (target, inverted);
}

inline domain::ModulationProcessContext clockAt (double time, double tempo = 120.0)
{
    domain::ModulationProcessContext c;
    c.kind = 3;
    c.source = 0;
    c.time = time;
    c.sampleRate = 48000.0;
    c.tempo = tempo;
    return c;
}

inline domain::ModulationProcessContext noteAt (int kind, double time, int note, float velocity)
{
    domain::ModulationProcessContext c = clockAt (time);
    c.kind = kind;
    c.source = 1;
    c.note = note;
    // Kind 1 carries no velocity, whatever the caller passed.
    c.velocity = kind == 1 ? 0.0f : velocity;
    return c;
}

inline domain::ModulationProcessContext noteOnAt (double time, int note = 60, float velocity = 0.8f)
{
    return noteAt (0, time, note, velocity);
}

inline domain::ModulationProcessContext noteOffAt (double time, int note = 60)
{
    return noteAt (1, time, note, 0.0f);
}

inline domain::ModulationProcessContext grainAt (double time, int note = 60, float velocity = 0.8f)
{
    // noteAt() sets source to 1, so the grain's own source has to be written after the call.
    domain::ModulationProcessContext c = noteAt (2, time, note, velocity);
    c.source = 2;
    return c;
}

// A curve made of straight segments through the given points.
template <size_t N>
domain::ShapeCurve polyline (const std::array<std::array<float, 2>, N>& points)
{
    domain::ShapeCurve curve;
    for (size_t i = 0; i < N; ++i)
        curve.points[i] = { points[i][0], points[i][1], 0.0f, 0.5f };
    // The count is set before sanitize() runs, so that call sees the finished curve. N must fit in
    // curve.points, as the loop has no bound of its own.
    curve.count = static_cast<std::int32_t> (N);
    curve.sanitize();
    return curve;
}
} // namespace zorel::test
