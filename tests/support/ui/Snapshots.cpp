/*
 * Paints components into images, saves images as PNG files and reads colours back out of images.
 * Rendering and writing are separate steps that snapshotAtScales chains at two scales. The probes
 * work on the image in memory, so they need no file, but their scale must be the one the image was
 * rendered at or they read the wrong pixels.
 */
#include "support/ui/Snapshots.h"

#include <cstdlib>
#include <ostream>

namespace zorel::test
{
juce::File snapshotDirectory()
{
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv ("ZOREL_SNAPSHOT_DIR"); dir != nullptr && *dir != 0)
        return juce::File (dir);
#ifdef ZOREL_SNAPSHOT_DIR
    return juce::File (ZOREL_SNAPSHOT_DIR);
#else
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zorel-snapshots");
#endif
}

juce::Image renderComponent (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto dir = snapshotDirectory();
    dir.createDirectory();
    auto file = dir.getChildFile (name + ".png");
    // A FileOutputStream on an existing file starts at its end, so without this a second run would
    // append its PNG to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // A failure shows only as an empty File, which snapshotAtScales passes on unchecked in file1
    // or file2.
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        return {};
    return file;
}

ScaledSnapshots snapshotAtScales (juce::Component& component, const juce::String& name)
{
    ScaledSnapshots s;
    s.x1 = renderComponent (component, 1.0f);
    s.x2 = renderComponent (component, 2.0f);
    s.file1 = writeSnapshot (s.x1, name + "@1x");
    s.file2 = writeSnapshot (s.x2, name + "@2x");
    return s;
}

int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

juce::Colour PixelProbe::at (float x, float y) const
{
    // At scale 2, x = 10.6 becomes 21.2 and reads column 21. A point on or past an edge reads the
    // nearest edge pixel.
    const int px = juce::jlimit (0, image.getWidth() - 1, (int) std::floor (x * scale));
    const int py = juce::jlimit (0, image.getHeight() - 1, (int) std::floor (y * scale));
    return image.getPixelAt (px, py);
}

juce::Colour PixelProbe::average (juce::Rectangle<float> area) const
{
    // Rounds outwards, so partly covered pixels count in full: x from 10.25 to 12.25 at scale 2 is
    // 20.5 to 24.5, columns 20 to 24.
    const auto pixels = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    double r = 0, g = 0, b = 0, a = 0;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            a += c.getAlpha();
        }
    // An area outside the image sums no pixels; dividing by at least 1 then gives transparent
    // black.
    const double n = juce::jmax (1, pixels.getWidth() * pixels.getHeight());
    return juce::Colour ((juce::uint8) juce::roundToInt (r / n), (juce::uint8) juce::roundToInt (g / n),
                         (juce::uint8) juce::roundToInt (b / n), (juce::uint8) juce::roundToInt (a / n));
}

bool PixelProbe::transparent (juce::Rectangle<float> area) const
{
    const auto pixels = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    // Also the answer for an area that misses the image.
    return true;
}
} // namespace zorel::test

// Stands in Colour's own namespace so that GoogleTest finds it by argument-dependent lookup.
void juce::PrintTo (const Colour& colour, std::ostream* os)
{
    *os << "0x" << colour.toString().toStdString();
}
