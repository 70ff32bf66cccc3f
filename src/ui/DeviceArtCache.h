#pragma once

#include <algorithm>
#include <cmath>

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// A component's static art, drawn once into an image of the physical pixels it
// covers and copied pixel for pixel at every paint. `Key` holds everything the
// art shows (sizes, colours, state) and compares with ==; the art is drawn again
// only when the key, the area or the device's pixel scale changes. The image's
// corner sits on a physical pixel, so the copy needs no filtering. Message
// thread only.
template <typename Key>
class DeviceArtCache
{
public:
    // Copies the art over `area` (component coordinates) into `g`, drawing it
    // first with `draw (juce::Graphics&)`, in component coordinates, when it is
    // missing or stale.
    template <typename Draw>
    void paint (juce::Graphics& g, juce::Rectangle<float> area, const Key& key, Draw&& draw)
    {
        const auto reported = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto scale = reported > 0.0f ? reported : 1.0f;
        const auto pixels = juce::Rectangle<float> (area.getX() * scale, area.getY() * scale, area.getWidth() * scale,
                                                    area.getHeight() * scale)
                                .getSmallestIntegerContainer();
        if (pixels.isEmpty())
            return;
        if (! image.isValid() || scale != composedScale || pixels != composedPixels || ! (key == composedKey))
        {
            if (image.isValid() && image.getWidth() == pixels.getWidth() && image.getHeight() == pixels.getHeight())
                image.clear (image.getBounds());
            else
                image = juce::Image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (scale).translated ((float) -pixels.getX(), (float) -pixels.getY()));
            draw (ig);
            composedScale = scale;
            composedPixels = pixels;
            composedKey = key;
            ++compositions;
        }
        if (g.getClipBounds().isEmpty())
            return;
        const juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImageTransformed (image, juce::AffineTransform::translation ((float) pixels.getX(), (float) pixels.getY())
                                           .scaled (1.0f / scale));
    }

    // How often the art was drawn into the image.
    int compositionCount() const noexcept { return compositions; }

    // Frees the image; the next paint draws the art again.
    void reset()
    {
        image = {};
        composedKey = {};
    }

private:
    juce::Image image;
    Key composedKey {};
    float composedScale = 0.0f;
    juce::Rectangle<int> composedPixels;
    int compositions = 0;
};
} // namespace zorel
