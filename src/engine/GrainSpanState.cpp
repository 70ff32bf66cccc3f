/*
 * Holds a working copy of one grain while its samples are rendered. begin fills it from the record
 * and must come first; end writes back the values that move. In between, step reads the material,
 * applies loop fades and envelope, moves the position and then works out afresh where the grain is
 * clear. While isClear holds, the caller may take clearRun instead and skip those fades and bounds
 * checks, provided it stores position, age and window position back before the next step.
 */
#include "engine/GrainSpanState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorel::engine
{
namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

void GrainSpanState::begin (const domain::Grain& g, const juce::AudioBuffer<float>* material,
                            const dsp::WindowTables& windows) noexcept
{
    table = windows.tables[(size_t) std::clamp (g.windowShape, 0, dsp::WindowTables::numShapes - 1)].data();
    // Later divisions by the planned length rely on this floor of one sample.
    planned = std::max (1.0, g.plannedLength);
    fades = GrainRenderer::effectiveFades (g);
    xf = GrainRenderer::crossfadeLength (g);
    b0 = g.boundsStart;
    length = std::max (1.0, g.boundsLength);
    boundsEnd = b0 + length;
    // A wrap jumps by the length less the crossfade, because the crossfade has already played that
    // much of the other end. With length 1000 and crossfade 100, a forward grain reaching 1000
    // lands at 100, where the blended-in read had arrived.
    loopLength = length - xf;
    // Rounded up so the release reaches zero on the last sample: a length of 99.5 ends after the
    // sample at age 99, where 100 - 99 - 1 is 0.
    lastAge = std::ceil (g.length);
    style = g.playStyle;
    speed = g.speed;
    leftAmplitude = g.leftAmplitude;
    rightAmplitude = g.rightAmplitude;
    grainLength = g.length;
    releaseStart = g.releaseStart;
    releaseRate = g.releaseRate;

    position = g.position;
    age = g.age;
    direction = g.direction;
    windowPosition = g.windowPosition;
    releaseLevel = g.releaseLevel;

    // Without material the pointers stay null; the grain then adds silence but still moves, ages
    // and ends.
    materialLeft = materialRight = nullptr;
    if (material != nullptr)
    {
        range = GrainRenderer::readRange (material->getNumSamples(), b0, length);
        materialLeft = material->getReadPointer (0);
        materialRight = material->getReadPointer (material->getNumChannels() > 1 ? 1 : 0);
    }

    clearAgeLow = fades.in > 0.0 ? fades.in : -infinity;
    // For a planned length of 1000 and a fade-out of 200, clear samples stop before age 798, while
    // the envelope starts to fall after 799. The release start also caps the range, because step
    // has to capture the level there.
    clearAgeHigh = std::min (fades.out > 0.0 ? planned - fades.out - 2.0 : infinity, releaseStart);
    findClearBounds();
}

void GrainSpanState::end (domain::Grain& g) const noexcept
{
    g.position = position;
    g.age = age;
    g.direction = direction;
    g.windowPosition = windowPosition;
    g.releaseLevel = releaseLevel;
}

GrainSpanState::ClearRun GrainSpanState::clearRun() const noexcept
{
    ClearRun run;
    run.left = materialLeft;
    run.right = materialRight;
    run.table = table;
    run.start = b0;
    // Only the limit ahead of the movement is kept. The run starts inside both, so it cannot cross
    // the one behind, and the caller's loop would test it for nothing.
    run.move = direction * speed;
    run.low = run.move >= 0.0 ? -infinity : clearLow;
    run.high = run.move >= 0.0 ? clearHigh : infinity;
    run.ageLimit = clearAgeHigh;
    run.grainLength = grainLength;
    run.planned = planned;
    run.leftAmplitude = leftAmplitude;
    run.rightAmplitude = rightAmplitude;
    return run;
}

int GrainSpanState::windowIndex() const noexcept
{
    constexpr int last = dsp::WindowTables::tableSize - 1;
    // Written as a comparison so that a NaN position gives entry 0 rather than an undefined cast.
    const float p = windowPosition > 0.0f ? std::min (windowPosition, 1.0f) : 0.0f;
    return std::clamp ((int) (p * (float) last), 0, last);
}

StereoSample GrainSpanState::readOffset (double r) const noexcept
{
    return GrainRenderer::readAt (materialLeft, materialRight, range, b0 + r);
}

float GrainSpanState::envelope() const noexcept
{
    float u = 1.0f;
    if (fades.in > 0.0 && fades.in > age)
        u = std::min (1.0f, GrainRenderer::smoothstep (std::clamp (age / fades.in, 0.0, 1.0)));
    if (fades.out > 0.0)
    {
        // Reaches zero on the last planned sample: with 1000 planned, age 999 leaves nothing.
        const double remaining = std::max (0.0, planned - age - 1.0);
        if (fades.out > remaining)
            u = std::min (u, GrainRenderer::smoothstep (std::min (1.0, remaining / fades.out)));
    }
    float env = table[windowIndex()] * u;
    if (releaseLevel >= 0.0f)
    {
        // The release starts from the captured level, and taking the smaller value means it can
        // never lift a grain that is already fading by itself.
        const double r = std::clamp ((lastAge - age - 1.0) * releaseRate, 0.0, 1.0);
        env = std::min (releaseLevel * GrainRenderer::smoothstep (r), env);
    }
    return env;
}

// A grain is clear while its position keeps clear of the bounds, the material's
// ends and the loop's fades by more than one step, and its age is past the
// fade-in, before the fade-out and short of a release. The margins leave
// rounding no say.
void GrainSpanState::findClearBounds() noexcept
{
    // This inverted range makes isClear false for any position, so each early return sends the
    // grain through step.
    clearLow = infinity;
    clearHigh = -infinity;
    if (! reads() || length <= 1.0 || ! std::isfinite (speed) || releaseLevel >= 0.0f)
        return;
    const double step = std::abs (speed);
    // With start 0, length 1000, speed 2 and material reaching well beyond both ends, the clear
    // range is 4 to 996. The material limits leave room for the interpolation, which also reads
    // neighbours of the current sample.
    double low = std::max (b0 + step, (double) range.lo + 1.0) + 2.0;
    double high = std::min (boundsEnd - step, (double) range.hi - 1.0) - 2.0;
    // Style 2 fades near both bounds, style 1 only near the bound it is heading for, so a change
    // of direction changes these limits.
    if (xf > 0.0 && (style == 2 || (style == 1 && direction <= 0)))
        low = std::max (low, b0 + xf + 2.0);
    if (xf > 0.0 && (style == 2 || (style == 1 && direction > 0)))
        high = std::min (high, boundsEnd - xf - 2.0);
    clearLow = low;
    clearHigh = high;
}

bool GrainSpanState::step (float& outLeft, float& outRight) noexcept
{
    StereoSample s;
    if (reads())
    {
        const double r = GrainRenderer::offsetInBounds (b0, length, position);
        s = readOffset (r);
        if (xf > 0.0)
        {
            if (style == 1)
            {
                // Running forward at offset 975 of 1000 with crossfade 100, into is 75: the second
                // read is at offset 75 and its weight is the smoothstep of 0.75. Running backward
                // mirrors this at the start.
                double into = -1.0, from = 0.0;
                if (direction > 0 && r >= length - xf)
                {
                    into = r - (length - xf);
                    from = b0 + into;
                }
                else if (direction < 0 && r <= xf)
                {
                    into = xf - r;
                    from = b0 + length - into;
                }
                if (into >= 0.0)
                {
                    const auto s2 = readOffset (GrainRenderer::offsetInBounds (b0, length, from));
                    const float w = GrainRenderer::smoothstep (std::clamp (into / xf, 0.0, 1.0));
                    s.left += (s2.left - s.left) * w;
                    s.right += (s2.right - s.right) * w;
                }
            }
            else if (style == 2)
            {
                // Style 2 turns round at the bounds, so it has no second read to blend and dips
                // towards silence there instead.
                const double d = std::max (0.0, std::min (boundsEnd - position, position - b0));
                if (d < xf)
                {
                    const float w = GrainRenderer::smoothstep (std::clamp (d / xf, 0.0, 1.0));
                    s.left *= w;
                    s.right *= w;
                }
            }
        }
    }

    // The level is captured while releaseLevel is still negative, so this call returns the
    // envelope without a release; the next call then falls from that level.
    if (releaseLevel < 0.0f && age >= releaseStart)
        releaseLevel = envelope();
    const float env = envelope();

    // The move of GrainRenderer::advance, for a grain that keeps no wrap count.
    bool ended = false;
    // Sound and envelope are already fixed for this sample, so the move below affects the next one
    // and a grain that ends here is still mixed in.
    const double previous = position - b0;
    position += direction * speed;
    double r = position - b0;
    if (! std::isfinite (r))
    {
        ended = true;
    }
    else
    {
        const bool inside = r >= 0.0 && r < length;
        // Offset 0 counts as inside, but a grain running backward onto it has to turn round there.
        const bool bouncesOffStart = style == 2 && direction < 0 && r == 0.0;
        if (! inside || bouncesOffStart)
        {
            if (style == 1)
            {
                if (r >= length)
                    r -= (std::floor ((r - length) / loopLength) + 1.0) * loopLength;
                else if (r < 0.0)
                    r += std::ceil (-r / loopLength) * loopLength;
                r = std::clamp (r, 0.0, GrainRenderer::below (length));
            }
            else if (style == 2)
            {
                const double cycle = 2.0 * length;
                // Forward and backward travel are laid out on one line of twice the length. At
                // length 1000, 998 forward with speed 5 gives 1003, which folds to 997 running
                // backward; 3 backward gives 2002, which folds to 2 running forward.
                const double unfolded = direction > 0 ? previous : cycle - previous;
                const double m = std::fmod (unfolded + speed, cycle);
                r = m > length ? cycle - m : m;
                direction = m < length ? 1 : -1;
            }
            else
            {
                ended = true;
            }
            if (! ended)
                position = b0 + r;
        }
        // A bounce can land exactly on the end, which lies outside the bounds, so it is pulled to
        // just below.
        if (! ended && position >= boundsEnd)
            position = GrainRenderer::below (boundsEnd);
    }
    if (! ended)
    {
        age += 1.0;
        ended = age >= grainLength;
    }

    outLeft += s.left * leftAmplitude * env;
    outRight += s.right * rightAmplitude * env;
    windowPosition = (float) std::clamp (age / planned, 0.0, 1.0);
    // Direction or release state may have changed in this sample, and the old limits would then
    // let a clear run pass over a fade.
    if (! ended)
        findClearBounds();
    return ended;
}
} // namespace zorel::engine
