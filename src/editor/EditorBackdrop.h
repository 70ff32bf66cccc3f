#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DeviceScaleArt.h"

namespace zorel
{
// What the window draws beneath its panels (gradient, scan lines, border, front
// plate, underlay) and over them (the overlay). The drawing is composed once into
// an image at the window's device scale and then copied under every repaint, so
// a small repaint costs a small copy rather than a resampling of the 1828 x 1370
// plate; it is composed again only when something it shows changes, at the
// fraction of a device pixel where the window begins, and not while the window
// is being resized, when it is drawn directly until it rests. The direct drawing
// stays available: it is what the composition runs, and what a window can be
// told to draw instead. Message thread only.
class EditorBackdrop
{
public:
    // Everything the drawing depends on.
    struct Look
    {
        int width = 0, height = 0; // the window, in its own units
        float scale = 1.0f;        // design units to window units
        float frameShift = 0.0f;   // design units, -600 with the control panel closed
        bool plateEnabled = true;
        juce::Image plate, underlay, overlay;
        bool underlayShows = true, overlayShows = true;
        std::array<juce::Colour, 7> colours;

        // The look of the current theme, with the colours it draws.
        static Look ofTheme();
        bool operator== (const Look&) const = default;
    };

    // The direct drawing, under and over the panels, in window units.
    static void drawUnder (juce::Graphics& g, const Look& look);
    static void drawOver (juce::Graphics& g, const Look& look);

    // The same from the composed images: a copy of what the clip covers. An
    // overlay without a visible pixel is never drawn.
    void paintUnder (juce::Graphics& g, const Look& look);
    void paintOver (juce::Graphics& g, const Look& look);

    // How often the images were composed, for tests and diagnostics.
    int compositionCount() const noexcept { return compositions; }

private:
    struct Composed
    {
        juce::Image image;
        Look look;
        DeviceScaleArtImage::Placement placement; // the grid it was composed on
        DeviceScaleArtImage::Motion motion;
    };
    void paintComposed (juce::Graphics& g, const Look& look, Composed& composed, bool over);

    Composed under, over;
    int compositions = 0;
};
} // namespace zorel
