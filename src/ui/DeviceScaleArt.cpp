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
        auto stackOf = &SoftwareTransform::stack;
        return ((*renderer).*stackOf)->transform.getTransform();
    }
};
} // namespace

DeviceScaleArtImage::Placement DeviceScaleArtImage::placementOf (juce::Graphics& g, juce::Rectangle<int> area)
{
    Placement placement;
    auto& context = g.getInternalContext();
    const auto t = SoftwareTransform::of (context);
    if (! t.has_value())
    {
        const auto scale = context.getPhysicalPixelScaleFactor();
        placement.scale = scale > 0.0f && std::isfinite (scale) ? scale : 1.0f;
        placement.origin = area.getPosition().toFloat() * placement.scale;
        placement.copyable = true;
        return placement;
    }

    placement.scale = t->mat00;
    placement.copyable = t->mat01 == 0.0f && t->mat10 == 0.0f && t->mat00 == t->mat11 && t->mat00 > 0.0f
                      && std::isfinite (t->mat00) && std::isfinite (t->mat02) && std::isfinite (t->mat12);
    if (! placement.copyable)
        return placement;
    const juce::Point<float> device (t->mat00 * static_cast<float> (area.getX()) + t->mat02,
                                     t->mat11 * static_cast<float> (area.getY()) + t->mat12);
    placement.origin = { std::floor (device.x), std::floor (device.y) };
    placement.phase = device - placement.origin;
    // Within a hundredth of a pixel the grid is the same; this keeps float noise from recomposing.
    placement.phase = { std::round (placement.phase.x * 100.0f) / 100.0f, std::round (placement.phase.y * 100.0f) / 100.0f };
    placement.deviceOffset = juce::Point<float> (t->mat02, t->mat12);
    return placement;
}

bool DeviceScaleArtImage::composedFor (juce::Rectangle<int> area, const Placement& placement) const noexcept
{
    return image.isValid() && composedArea == area && composed.sameGrid (placement);
}

void DeviceScaleArtImage::compose (juce::Rectangle<int> area, const Placement& placement,
                                   const std::function<void (juce::Graphics&)>& drawArt)
{
    const auto s = placement.scale;
    const auto w = std::max (1, static_cast<int> (std::ceil (static_cast<float> (area.getWidth()) * s + placement.phase.x)));
    const auto h = std::max (1, static_cast<int> (std::ceil (static_cast<float> (area.getHeight()) * s + placement.phase.y)));
    // A value that moves recomposes at every step: keep the pixels when the size holds.
    if (image.isValid() && image.getWidth() == w && image.getHeight() == h)
        image.clear (image.getBounds());
    else
        image = juce::Image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::translation (static_cast<float> (-area.getX()), static_cast<float> (-area.getY()))
                             .scaled (s)
                             .translated (placement.phase));
        drawArt (ig);
    }
    composedArea = area;
    composed = placement;
    ++compositions;
}

void DeviceScaleArtImage::copyTo (juce::Graphics& g, const Placement& placement) const
{
    // Image pixel q lands on device pixel origin + q: a plain copy of rows.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    const auto s = placement.scale;
    const auto offset = (placement.origin - placement.deviceOffset) / s;
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / s).translated (offset));
}
} // namespace zorel
