#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace zorel::domain
{
inline constexpr int kMaxShapePoints = 64;

// One breakpoint. Its bend and handle shape the segment to its right; those of
// the last point are unused.
struct ShapePoint
{
    float x = 0.0f;       // phase 0..1
    float y = 0.0f;       // level 0..1
    float bend = 0.0f;    // control point's level minus the segment's mid-level
    float handleX = 0.5f; // control point's phase within the segment; 0.5 keeps the timing straight

    constexpr bool operator== (const ShapePoint&) const = default;
};

// A phase-to-level curve of quadratic Bezier segments, fixed-size so it can sit
// in the modulation snapshot. A default curve is the straight rise from 0 to 1.
struct ShapeCurve
{
    std::array<ShapePoint, kMaxShapePoints> points { ShapePoint { 0.0f, 0.0f, 0.0f, 0.5f },
                                                     ShapePoint { 1.0f, 1.0f, 0.0f, 0.5f } };
    std::int32_t count = 2;

    // The level at phase t (clamped to 0..1). Expects a sanitised curve.
    float value (float t) const noexcept;

    // Brings any curve, also one read from a file, into shape: 2..64 points sorted
    // by phase from 0 to 1, finite fields in range, at most two points per phase
    // (a vertical step), bends that keep each control point within 0..1, unused
    // points reset. Allocates nothing.
    void sanitize() noexcept;

    constexpr bool operator== (const ShapeCurve&) const = default;
};

static_assert (std::is_trivially_copyable_v<ShapePoint>);
static_assert (std::is_trivially_copyable_v<ShapeCurve>);
} // namespace zorel::domain
