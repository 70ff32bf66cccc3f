/*
 * Paints the front plate as one opaque 1828 by 1370 picture, and supplies a blank overlay of the
 * same size. The metal goes in first, pixel by pixel, because it overwrites whatever lies beneath
 * it; bevels, screws and the seam are then drawn over it. The noise takes only coordinates and
 * fixed seeds, and the two halves use different seeds so that their grain does not continue across
 * the seam.
 */
#include "Artwork.h"

namespace zorel_images
{
namespace
{
constexpr int width = 1828, height = 1370;
constexpr int seam = 1200; // 600 design units: the control panel ends, the performance column begins

// Dark brushed metal: horizontal grain (streaks that run the width of the plate
// with slowly varying brightness) over a faint vertical light falloff.
void brush (juce::Image& image, juce::Rectangle<int> plate, juce::uint32 seed)
{
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = plate.getY(); y < plate.getBottom(); ++y)
    {
        const float v = (float) (y - plate.getY()) / (float) plate.getHeight();
        // The light is about 27.8 at the top edge, peaks near 28.6 at 18 percent of the height and
        // falls to about 18 at the bottom.
        const float light = 26.0f - 8.0f * v + 4.0f * std::exp (-std::pow ((v - 0.18f) * 5.0f, 2.0f));
        // Neither term depends on x, so a whole row shifts together. The integer division holds
        // the second term for three rows: 6, 7 and 8 all use 2.
        const float rowStreak = (hashNoise (0, y, seed) - 0.5f) * 5.0f + (hashNoise (1, y / 3, seed) - 0.5f) * 3.0f;
        for (int x = plate.getX(); x < plate.getRight(); ++x)
        {
            // Streaks vary along their length at a few scales, so the grain reads as brushed.
            const float along = (hashNoise (x / 97, y, seed + 1) - 0.5f) * 3.0f + (hashNoise (x / 23, y, seed + 2) - 0.5f) * 2.0f;
            // The streaks above hold for runs of 97 and 23 pixels; this term takes a new
            // coordinate at every pixel.
            const float fine = (hashNoise (x, y, seed + 3) - 0.5f) * 2.0f;
            // The limit must come before the cast, since converting a float outside 0 to 255 to a
            // byte is undefined.
            const float value = juce::jlimit (0.0f, 255.0f, light + rowStreak + along + fine);
            const auto grey = (juce::uint8) value;
            // Green and blue sit one step above red for a slightly cool tint, and jmin stops 255
            // from wrapping to 0.
            pixels.setPixelColour (x, y, juce::Colour (grey, (juce::uint8) juce::jmin (255, grey + 1), (juce::uint8) juce::jmin (255, grey + 1), (juce::uint8) 255));
        }
    }
}

void bevelEdges (juce::Graphics& g, juce::Rectangle<float> plate)
{
    g.setColour (juce::Colour (0x30ffffff));
    g.drawLine (plate.getX() + 1, plate.getY() + 1.5f, plate.getRight() - 1, plate.getY() + 1.5f, 1.5f);
    g.drawLine (plate.getX() + 1.5f, plate.getY() + 1, plate.getX() + 1.5f, plate.getBottom() - 1, 1.5f);
    g.setColour (juce::Colour (0x90000000));
    g.drawLine (plate.getX() + 1, plate.getBottom() - 1.5f, plate.getRight() - 1, plate.getBottom() - 1.5f, 2.0f);
    g.drawLine (plate.getRight() - 1.5f, plate.getY() + 1, plate.getRight() - 1.5f, plate.getBottom() - 1, 2.0f);
}

// A recessed countersunk screw with a single slot, turned by `angle`.
void screw (juce::Graphics& g, juce::Point<float> c, float angle)
{
    const float r = 15.0f;
    g.setColour (juce::Colour (0xa0000000));
    g.fillEllipse (juce::Rectangle<float> (2 * r + 8, 2 * r + 8).withCentre (c + juce::Point<float> (1.5f, 2.5f)));
    // The recess runs from dark to light and the head below from light to dark, so the same light
    // makes one look sunken and the other raised.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0b0c0c), c.x - r, c.y - r, juce::Colour (0xff3a3c3b), c.x + r, c.y + r, false));
    g.fillEllipse (juce::Rectangle<float> (2 * r + 6, 2 * r + 6).withCentre (c));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6c6f6c), c.x - r, c.y - r, juce::Colour (0xff1c1d1d), c.x + r, c.y + r, false));
    g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c));
    g.setColour (juce::Colour (0x50ffffff));
    g.drawEllipse (juce::Rectangle<float> (2 * r - 2, 2 * r - 2).withCentre (c), 1.0f);

    juce::Path slot;
    // The slot is built around the origin so that the rotation turns it about its own middle
    // before it moves to the screw.
    slot.addRoundedRectangle (-r * 0.78f, -2.2f, r * 1.56f, 4.4f, 1.5f);
    const auto t = juce::AffineTransform::rotation (angle).translated (c);
    g.setColour (juce::Colour (0xff070808));
    g.fillPath (slot, t);
    g.setColour (juce::Colour (0x38ffffff));
    // The shift is applied before the rotation, so the highlight stays 1.2 to the side of the slot
    // at any angle.
    g.strokePath (slot, juce::PathStrokeType (0.8f), juce::AffineTransform::translation (0.0f, 1.2f).followedBy (t));
}
} // namespace

juce::Image drawFrontPlate()
{
    // The image starts uncleared, so the two rectangles must cover it between them: columns 0 to
    // 1199 and 1200 to 1827.
    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Rectangle<int> left (0, 0, seam, height), right (seam, 0, width - seam, height);
    brush (image, left, 17);
    brush (image, right, 29);

    juce::Graphics g (image);
    for (auto plate : { left, right })
    {
        // Pulling the edges in by 3 ends the left bevel at 1197, where the dark gap of the seam
        // begins.
        const auto p = plate.toFloat().reduced (3.0f);
        bevelEdges (g, p);
        const float inset = 30.0f;
        const juce::Point<float> corners[] = { { p.getX() + inset, p.getY() + inset }, { p.getRight() - inset, p.getY() + inset },
                                               { p.getX() + inset, p.getBottom() - inset }, { p.getRight() - inset, p.getBottom() - inset } };
        // The angle grows before each use: 1.25, 2.15, 3.05 and 3.95 on the left plate, 2.45 to
        // 5.15 on the right.
        float angle = 0.35f + (float) plate.getX() * 0.001f;
        for (auto c : corners)
            screw (g, c, angle += 0.9f);
    }

    // The seam: a dark gap with a lit lip on its right.
    g.setColour (juce::Colour (0xff030303));
    g.fillRect (seam - 3, 0, 6, height);
    g.setColour (juce::Colour (0x28ffffff));
    g.fillRect (seam + 3, 0, 1, height);

    // The plates cover every pixel; make sure nothing is left translucent.
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixelColour (x, y, pixels.getPixelColour (x, y).withAlpha ((juce::uint8) 255));
    return image;
}

juce::Image drawOverlay()
{
    // The final argument clears the image, which makes every pixel transparent.
    return juce::Image (juce::Image::ARGB, width, height, true);
}
} // namespace zorel_images
