/*
 * Composes art into an image that matches the device's pixel grid, cuts that image into rectangles
 * around its inked tiles, and paints by copying them. compose() sets placement, composedArea and
 * pieces together; needsComposing() compares the first two with the current paint. An owner
 * therefore asks needsComposing(), composes if told to, and then paints. The motion record is
 * separate and changes only in moving().
 */
#include "ui/ClippedArtCache.h"

#include <algorithm>

namespace zorel
{
namespace
{
// Pieces are whole runs of tiles this many pixels square.
constexpr int tile = 4;

// The cast needs an ARGB image, and r must lie inside it. Any alpha above zero counts as ink.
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
    // The count is tested first because, before the first composition, an empty area would equal
    // the default composedArea.
    return compositions == 0 || area != composedArea
        || ! DeviceScaleArtImage::placementOf (g, area.getPosition()).sameGrid (placement);
}

bool ClippedArtCache::needsComposing (const juce::Graphics& g, int w, int h) const
{
    return needsComposing (g, juce::Rectangle<int> (w, h).toFloat());
}

bool ClippedArtCache::moving (const juce::Graphics& g, juce::Rectangle<float> area) noexcept
{
    return motion.moving (DeviceScaleArtImage::placementOf (g, area.getPosition()));
}

void ClippedArtCache::compose (const juce::Graphics& g, int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    compose (g, juce::Rectangle<int> (w, h).toFloat(), draw);
}

void ClippedArtCache::compose (const juce::Graphics& g, juce::Rectangle<float> area,
                               const std::function<void (juce::Graphics&)>& draw)
{
    // Recorded before the early return, so an empty area counts as composed and needsComposing()
    // does not ask for it again.
    placement = DeviceScaleArtImage::placementOf (g, area.getPosition());
    composedArea = area;
    ++compositions;
    pieces.clear();
    if (area.isEmpty())
        return;

    const auto pixels = placement.pixelsOf ({ area.getWidth(), area.getHeight() });
    const auto pw = pixels.getWidth(), ph = pixels.getHeight();
    juce::Image image (juce::Image::ARGB, pw, ph, true);
    {
        // The inner scope ends this Graphics before the pixels are read below.
        juce::Graphics ig (image);
        ig.addTransform (placement.composing (area.getPosition()));
        draw (ig);
    }

    // Runs of inked tiles along each row of tiles; a run under one of the same
    // columns joins it, so a vertical line is one piece.
    std::vector<juce::Rectangle<int>> runs;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < ph; y += tile)
    {
        const auto rowHeight = std::min (tile, ph - y);
        for (int x = 0; x < pw;)
        {
            // Extends the run tile by tile and cuts the last tile at the image edge. In a row 10
            // pixels wide with ink in columns 5 and 9, the tile at 0 is skipped, then end goes
            // from 4 to 8 to 10, giving a run at x 4 of width 6.
            auto end = x;
            while (end < pw && holdsInk (data, { end, y, std::min (tile, pw - end), rowHeight }))
                end = std::min (end + tile, pw);
            if (end == x)
            {
                x += tile;
                continue;
            }
            const juce::Rectangle<int> run (x, y, end - x, rowHeight);
            // Rows are visited from top to bottom, so a run that ends at this row's top is its
            // direct neighbour. Runs of other columns stay separate, and no two pieces overlap,
            // which would blend translucent pixels twice.
            const auto above = std::find_if (runs.begin(), runs.end(), [&run] (const juce::Rectangle<int>& r)
                                             { return r.getX() == run.getX() && r.getWidth() == run.getWidth()
                                                      && r.getBottom() == run.getY(); });
            if (above != runs.end())
                above->setBottom (run.getBottom());
            else
                runs.push_back (run);
            x = end;
        }
    }

    const auto copy = placement.copying();
    // The area is rounded out so that the clip test in paint() does not miss a piece's fractional
    // edge. The clipped images share the composed image's pixels instead of copying them.
    for (const auto& found : runs)
        pieces.push_back (
            { found, found.toFloat().transformedBy (copy).getSmallestIntegerContainer(), image.getClippedImage (found) });
}

void ClippedArtCache::paint (juce::Graphics& g) const
{
    if (pieces.empty())
        return;
    // The stored placement still fits after the component has moved by whole device pixels: origin
    // and deviceOffset shift alike and cancel out in copying().
    const DeviceScaleArtImage::PixelCopy copier (g);
    for (const auto& piece : pieces)
        if (g.clipRegionIntersects (piece.area))
            copier.copy (piece.image, placement.copying (piece.pixels.getPosition()));
}
} // namespace zorel
