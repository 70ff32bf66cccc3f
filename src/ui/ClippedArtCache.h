#pragma once

#include <functional>
#include <vector>

#include "ui/DeviceScaleArt.h"

namespace zorel
{
// Art drawn once into an image at the device's pixel scale and then copied
// pixel for pixel, placed on the device as `DeviceScaleArt` places it. The image
// is kept as the pieces of it that hold a visible pixel, and a paint copies only
// the pieces its clip reaches, so art that covers little of its area (a frame
// round a live display, a ring round a clear hub) costs what it covers, not the
// area. The owner keys what the art shows and composes it again when that
// changes. Message thread only.
class ClippedArtCache
{
public:
    // Whether the art must be composed for `area` (in the component's units)
    // painted at the pixel scale of `g`.
    bool needsComposing (const juce::Graphics& g, juce::Rectangle<float> area) const;
    bool needsComposing (const juce::Graphics& g, int width, int height) const;

    // Draws the art with `draw`, in the component's units, into the physical
    // pixels that `area` covers on the device of `g`.
    void compose (const juce::Graphics& g, juce::Rectangle<float> area, const std::function<void (juce::Graphics&)>& draw);
    void compose (const juce::Graphics& g, int width, int height, const std::function<void (juce::Graphics&)>& draw);

    // Notes where this paint finds the area; true while it is in motion (see
    // `DeviceScaleArtImage::Motion`), when the owner draws the art directly
    // rather than composing it anew. Called at every paint.
    bool moving (const juce::Graphics& g, juce::Rectangle<float> area) noexcept;
    bool moving (const juce::Graphics& g, int width, int height) noexcept
    {
        return moving (g, juce::Rectangle<int> (width, height).toFloat());
    }

    // Copies what the clip of `g` reaches.
    void paint (juce::Graphics& g) const;

    // How often the art was composed, for tests and diagnostics.
    int compositionCount() const noexcept { return compositions; }

private:
    struct Piece
    {
        juce::Rectangle<int> pixels; // where it lies in the composed image
        juce::Rectangle<int> area;   // the same in the component's units, rounded out
        juce::Image image;           // that part of the composed image
    };

    std::vector<Piece> pieces;
    DeviceScaleArtImage::Placement placement;
    DeviceScaleArtImage::Motion motion;
    juce::Rectangle<float> composedArea;
    int compositions = 0;
};
} // namespace zorel
