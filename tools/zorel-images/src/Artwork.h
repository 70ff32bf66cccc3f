#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zorel_images
{
// Writes a PNG (RGB for images without alpha, RGBA otherwise); false on failure.
bool writePng (const juce::Image& image, const juce::File& file);

// Deterministic noise in 0..1 for integer coordinates and a seed.
float hashNoise (int x, int y, juce::uint32 seed);

juce::Image drawFrontPlate(); // 1828 x 1370, opaque
juce::Image drawOverlay(); // 1828 x 1370, every pixel transparent
juce::Image drawReticle(); // 1891 x 832, RGBA

struct TutorialPage
{
    juce::String fileName;
    juce::Image image; // 1800 x 840, RGB
};
// The five pages, each composed from a snapshot of the real editor's panel with
// numbered callouts; throws std::runtime_error when the editor cannot be staged.
std::vector<TutorialPage> drawTutorialPages();
} // namespace zorel_images
