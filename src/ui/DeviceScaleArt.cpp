/*
 * Places art on the device's pixel grid so that an image of it can be copied without filtering.
 * placementOf() reads scale and position from the graphics context; composing() then maps
 * component units into the image, and copying() maps the image back to whole device pixels.
 * compose() draws the art through the first, copyTo() paints it through the second, and
 * composedFor() tells whether the kept image still suits a placement. Motion lets an owner notice
 * art that changes place from paint to paint.
 */
#include "ui/DeviceScaleArt.h"

#include <cmath>
#include <optional>

namespace zorel
{
namespace
{
// The framework's software renderer keeps the device transform to itself; a
// context it does not draw reports only its scale, and its areas are taken to
// begin on whole pixels.
struct SoftwareTransform : juce::LowLevelGraphicsSoftwareRenderer
{
    static std::optional<juce::AffineTransform> of (juce::LowLevelGraphicsContext& context)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);
        if (renderer == nullptr)
            return std::nullopt;
        // The stack is a protected member, which a derived class may name only through itself. The
        // pointer's type belongs to the base class, so it also works on a renderer that is not a
        // SoftwareTransform.
        auto stackOf = &SoftwareTransform::stack;
        return ((*renderer).*stackOf)->transform.getTransform();
    }
};
} // namespace

DeviceScaleArtImage::Placement DeviceScaleArtImage::placementOf (const juce::Graphics& g, juce::Point<float> areaOrigin)
{
    Placement placement;
    auto& context = g.getInternalContext();
    const auto scale = context.getPhysicalPixelScaleFactor();
    // A zero, negative or non-finite scale would break the divisions in copying(), so 1 stands in.
    placement.scale = scale > 0.0f && std::isfinite (scale) ? scale : 1.0f;
    placement.origin = areaOrigin * placement.scale;
    const auto t = SoftwareTransform::of (context);
    if (! t.has_value())
    {
        placement.copyable = true;
        return placement;
    }

    // Only an equal, positive scale with a shift maps image rows onto device rows. Rotation,
    // shear, mirroring or unequal scales return with copyable not set here and with the reported
    // scale.
    const auto copyable = t->mat01 == 0.0f && t->mat10 == 0.0f && t->mat00 == t->mat11 && t->mat00 > 0.0f
                       && std::isfinite (t->mat00) && std::isfinite (t->mat02) && std::isfinite (t->mat12);
    if (! copyable)
        return placement;
    placement.copyable = true;
    placement.scale = t->mat00;
    // With scale 1.5, shift 10.25 and an area starting at 3, the device position is 14.75: origin
    // 14, phase 0.75. The image starts on the whole pixel, and the art is drawn 0.75 into it.
    const juce::Point<float> device (t->mat00 * areaOrigin.x + t->mat02, t->mat11 * areaOrigin.y + t->mat12);
    placement.origin = { std::floor (device.x), std::floor (device.y) };
    placement.phase = device - placement.origin;
    placement.deviceOffset = juce::Point<float> (t->mat02, t->mat12);
    return placement;
}

bool DeviceScaleArtImage::composedFor (juce::Rectangle<int> area, const Placement& placement) const noexcept
{
    return image.isValid() && composedArea == area && composed.sameGrid (placement);
}

DeviceScaleArtImage::Placement::Grid DeviceScaleArtImage::Placement::grid() const noexcept
{
    // The phase is compared in hundredths of a pixel: 0.249 and 0.251 both give 25, so float noise
    // does not force a new composition.
    return { scale, (phase * 100.0f).roundToInt() };
}

// True from the second change in a row, so a single jump still counts as rest. Placements A, B, C,
// C give false, false, true, false. Each call overwrites the record, so a second call within one
// paint would see no movement and reset the run.
bool DeviceScaleArtImage::Motion::moving (const Placement& placement, juce::Point<float> extent) noexcept
{
    const auto moved = painted && ! (placement.sameGrid (last) && extent == lastExtent);
    const auto twice = moved && movedBefore;
    last = placement;
    lastExtent = extent;
    painted = true;
    movedBefore = moved;
    return twice;
}

juce::AffineTransform DeviceScaleArtImage::Placement::composing (juce::Point<float> areaOrigin) const noexcept
{
    return juce::AffineTransform::translation (-areaOrigin).scaled (scale).translated (phase);
}

juce::AffineTransform DeviceScaleArtImage::Placement::copying (juce::Point<int> imagePixel) const noexcept
{
    // Image pixel q lands on device pixel origin + imagePixel + q: a plain copy of rows.
    const auto offset = (origin + imagePixel.toFloat() - deviceOffset) / scale;
    // Continuing the numbers above, the offset is (14 - 10.25) / 1.5 = 2.5, and the device
    // transform turns it back into 1.5 * 2.5 + 10.25 = 14.
    return juce::AffineTransform::scale (1.0f / scale).translated (offset);
}

juce::Rectangle<int> DeviceScaleArtImage::Placement::pixelsOf (juce::Point<float> size) const noexcept
{
    // The phase counts towards the size, or the last column would be cut: width 10 at scale 1.5
    // and phase 0.75 needs 15.75, so 16 pixels. The minimum of 1 keeps the image valid for an
    // empty size.
    return { std::max (1, static_cast<int> (std::ceil (size.x * scale + phase.x))),
             std::max (1, static_cast<int> (std::ceil (size.y * scale + phase.y))) };
}

// The state is saved before the two settings change and comes back when this object ends, so one
// object can serve many copies. Full opacity keeps the caller's own from fading the art.
DeviceScaleArtImage::PixelCopy::PixelCopy (juce::Graphics& context) : g (context), saved (context)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
}

void DeviceScaleArtImage::compose (juce::Rectangle<int> area, const Placement& placement,
                                   const std::function<void (juce::Graphics&)>& drawArt)
{
    const auto pixels = placement.pixelsOf ({ static_cast<float> (area.getWidth()), static_cast<float> (area.getHeight()) });
    // A value that moves recomposes at every step: keep the pixels when the size holds.
    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
    if (image.isValid() && image.getBounds() == pixels && image.getFormat() == format)
        image.clear (image.getBounds());
    else
        image = juce::Image (format, pixels.getWidth(), pixels.getHeight(), true);
    {
        juce::Graphics ig (image);
        ig.addTransform (placement.composing (area.getPosition().toFloat()));
        drawArt (ig);
    }
    // Recorded together with the image, since composedFor() judges the image by these two values.
    composedArea = area;
    composed = placement;
    ++compositions;
}

void DeviceScaleArtImage::copyTo (juce::Graphics& g, const Placement& placement) const
{
    // Uses the placement of this paint, not the composed one, so art that moved by whole pixels is
    // copied to its new position without being drawn again.
    PixelCopy (g).copy (image, placement.copying());
}
} // namespace zorel
