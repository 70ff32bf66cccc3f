/*
 * Decodes the embedded PNG art on first request and keeps it in one record shared by its holders.
 * `acquire` finds or makes that record through a static weak pointer and hands it to
 * EditorArtLifetime. Each image accessor fills its own optional slot once and returns a reference
 * into it, so a caller must hold the record while it uses the image. The lock covers finding the
 * record, not the decoding.
 */
#include "ui/EmbeddedArt.h"

#include <mutex>

#include "processor/EditorArtLifetime.h"

#include <ZorelFrontplateAssets.h>
#include <ZorelGrainCloudAssets.h>

namespace zorel
{
namespace
{
bool hasVisiblePixel (const juce::Image& image)
{
    // An image without alpha shows wherever it is drawn, so no scan is needed; a failed decode
    // gives an invalid image and counts as showing nothing.
    if (! image.hasAlphaChannel())
        return image.isValid();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            // The ARGB case reads alpha straight from the pixel, which spares building a Colour
            // for each one.
            const auto alpha = image.getFormat() == juce::Image::ARGB
                                   ? reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha()
                                   : pixels.getPixelColour (x, y).getAlpha();
            if (alpha != 0)
                return true;
        }
    return false;
}
} // namespace

std::shared_ptr<EmbeddedArt> EmbeddedArt::acquire()
{
    static std::mutex lock;
    static std::weak_ptr<EmbeddedArt> current;
    std::shared_ptr<EmbeddedArt> art;
    {
        // Looking up and making happen under one lock, so two threads that find no record cannot
        // each make one.
        const std::scoped_lock held (lock);
        art = current.lock();
        if (art == nullptr)
        {
            art = std::make_shared<EmbeddedArt>();
            current = art;
        }
    }
    EditorArtLifetime::keep (art);
    return art;
}

EmbeddedArt::Decoded EmbeddedArt::decode (const char* data, int size, bool findVisibility)
{
    Decoded decoded;
    decoded.image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
    // Without `findVisibility` the scan is skipped and `shows` is simply true.
    decoded.shows = ! findVisibility || hasVisiblePixel (decoded.image);
    return decoded;
}

const juce::Image& EmbeddedArt::frontPlate()
{
    // The slot is filled even when decoding fails, so a failure is not tried again.
    if (! plate.has_value())
        plate = decode (ZorelFrontplateAssets::zorel_dual_metal_frontplate_1828x1370_2_png,
                        ZorelFrontplateAssets::zorel_dual_metal_frontplate_1828x1370_2_pngSize, false);
    return plate->image;
}

const juce::Image& EmbeddedArt::underlay()
{
    if (! under.has_value())
        under = decode (ZorelFrontplateAssets::zorel_overlay_layer_2_png,
                        ZorelFrontplateAssets::zorel_overlay_layer_2_pngSize, true);
    return under->image;
}

const juce::Image& EmbeddedArt::overlay()
{
    if (! over.has_value())
        over = decode (ZorelFrontplateAssets::zorel_overlay_layer_4_png,
                       ZorelFrontplateAssets::zorel_overlay_layer_4_pngSize, true);
    return over->image;
}

const juce::Image& EmbeddedArt::reticle()
{
    if (! cloudReticle.has_value())
        cloudReticle = decode (ZorelGrainCloudAssets::grain_cloud_reticle_alpha_png,
                               ZorelGrainCloudAssets::grain_cloud_reticle_alpha_pngSize, false);
    return cloudReticle->image;
}

bool EmbeddedArt::underlayShows()
{
    // Fills the slot first; reading `under` before that would access an empty optional.
    underlay();
    return under->shows;
}

bool EmbeddedArt::overlayShows()
{
    overlay();
    return over->shows;
}
} // namespace zorel
