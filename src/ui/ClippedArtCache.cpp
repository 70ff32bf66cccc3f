#include "ui/ClippedArtCache.h"

#include <algorithm>
#include <cmath>

namespace zorel
{
namespace
{
// Pieces are whole runs of tiles this many pixels square.
constexpr int tile = 4;

float pixelScaleOf (const juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    return scale > 0.0f ? scale : 1.0f;
}

bool holdsInk (const juce::Image::BitmapData& data, juce::Rectangle<int> r)
{
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getAlpha() != 0)
                return true;
    return false;
}
} // namespace

bool ClippedArtCache::needsComposing (const juce::Graphics& g, juce::Rectangle<float> area) const
{
    return compositions == 0 || area != composedArea || pixelScaleOf (g) != pixelScale;
}

bool ClippedArtCache::needsComposing (const juce::Graphics& g, int w, int h) const
{
    return needsComposing (g, juce::Rectangle<int> (w, h).toFloat());
}

void ClippedArtCache::compose (const juce::Graphics& g, int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    compose (g, juce::Rectangle<int> (w, h).toFloat(), draw);
}

void ClippedArtCache::compose (const juce::Graphics& g, juce::Rectangle<float> area,
                               const std::function<void (juce::Graphics&)>& draw)
{
    pixelScale = pixelScaleOf (g);
    composedArea = area;
    ++compositions;
    pieces.clear();
    if (area.isEmpty())
        return;

    const auto left = static_cast<int> (std::floor (area.getX() * pixelScale));
    const auto top = static_cast<int> (std::floor (area.getY() * pixelScale));
    const auto pw = static_cast<int> (std::ceil (area.getRight() * pixelScale)) - left;
    const auto ph = static_cast<int> (std::ceil (area.getBottom() * pixelScale)) - top;
    if (pw <= 0 || ph <= 0)
        return;
    juce::Image image (juce::Image::ARGB, pw, ph, true);
    {
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::scale (pixelScale).translated (static_cast<float> (-left), static_cast<float> (-top)));
        draw (ig);
    }

    // Runs of inked tiles along each row of tiles; a run under one of the same
    // columns joins it, so a vertical line is one piece.
    std::vector<juce::Rectangle<int>> found;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < ph; y += tile)
    {
        const auto rowHeight = std::min (tile, ph - y);
        for (int x = 0; x < pw;)
        {
            auto end = x;
            while (end < pw && holdsInk (data, { end, y, std::min (tile, pw - end), rowHeight }))
                end = std::min (end + tile, pw);
            if (end == x)
            {
                x += tile;
                continue;
            }
            const juce::Rectangle<int> run (x, y, end - x, rowHeight);
            const auto above = std::find_if (found.begin(), found.end(), [&run] (const juce::Rectangle<int>& r)
                                             { return r.getX() == run.getX() && r.getWidth() == run.getWidth()
                                                      && r.getBottom() == run.getY(); });
            if (above != found.end())
                above->setBottom (run.getBottom());
            else
                found.push_back (run);
            x = end;
        }
    }

    for (const auto& pixels : found)
    {
        const auto placed = pixels.translated (left, top);
        pieces.push_back ({ placed, (placed.toFloat() / pixelScale).getSmallestIntegerContainer(), image.getClippedImage (pixels) });
    }
}

void ClippedArtCache::paint (juce::Graphics& g) const
{
    if (pieces.empty())
        return;
    const juce::Graphics::ScopedSaveState saved (g);
    // Pixel for pixel: where the scales do not cancel exactly, the copy still needs no filtering.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    for (const auto& piece : pieces)
        if (g.clipRegionIntersects (piece.area))
            g.drawImageTransformed (piece.image,
                                    juce::AffineTransform::translation (piece.pixels.getPosition().toFloat()).scaled (1.0f / pixelScale));
}
} // namespace zorel
