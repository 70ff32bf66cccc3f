#pragma once

// Pictures of components, written as PNG for a person to look at, and probes of
// single pixels where a drawing's geometry puts them. Whole pictures are never
// compared with stored ones: fonts and framework versions move text.

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::test
{
// Where snapshots go: $ZOREL_SNAPSHOT_DIR, else the build tree's "snapshots" folder.
juce::File snapshotDirectory();

// The component and its children painted at `scale` (physical pixels per unit).
juce::Image renderComponent (juce::Component& component, float scale = 1.0f);

// Writes `image` as <name>.png into the snapshot folder; returns the file.
juce::File writeSnapshot (const juce::Image& image, const juce::String& name);

// Renders at scale 1 and 2 and writes <name>@1x.png and <name>@2x.png.
struct ScaledSnapshots
{
    juce::Image x1, x2;
    juce::File file1, file2;
};
ScaledSnapshots snapshotAtScales (juce::Component& component, const juce::String& name);

// Largest difference of the four channels.
int channelDistance (juce::Colour a, juce::Colour b);

// Reads pixels of a rendering by component coordinates.
class PixelProbe
{
public:
    PixelProbe (juce::Image rendering, float renderScale = 1.0f) : image (std::move (rendering)), scale (renderScale) {}

    // The pixel that covers the point (x, y) of the component.
    juce::Colour at (float x, float y) const;
    // The mean colour over a rectangle of the component.
    juce::Colour average (juce::Rectangle<float> area) const;
    // Whether the pixel at (x, y) lies within `tolerance` of `expected` in every channel.
    bool near (float x, float y, juce::Colour expected, int tolerance = 2) const
    {
        return channelDistance (at (x, y), expected) <= tolerance;
    }
    // Whether every pixel of the area is fully transparent.
    bool transparent (juce::Rectangle<float> area) const;

    const juce::Image& rendering() const { return image; }

private:
    juce::Image image;
    float scale;
};
} // namespace zorel::test

namespace juce
{
// Readable failure messages for colours in assertions.
void PrintTo (const Colour& colour, std::ostream* os);
} // namespace juce
