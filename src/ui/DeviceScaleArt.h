#pragma once

#include <functional>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel
{
// The static art of a component (frames, grids, plates, captions) composed into
// an image of its area in physical pixels and copied pixel for pixel at later
// paints, so a repaint of what moves over it costs a copy instead of the
// drawing. It is composed again only when the key (everything the art shows),
// the area or the device's pixel grid changes; an area carried across the grid
// at every paint (see `Motion`) is drawn until it rests. Drawn directly, the same art is
// painted straight into the context: tests compare the two. The image is
// composed at the fraction of a device pixel where the area begins, so the copy
// lands on whole device pixels and shows what drawing it there would. Message
// thread only.
class DeviceScaleArtImage
{
public:
    void setDrawnDirectly (bool direct) noexcept
    {
        drawnDirectly = direct;
        motion.forget();
    }
    bool isDrawnDirectly() const noexcept { return drawnDirectly; }
    // Art that covers every pixel of its area is composed without alpha, so a
    // copy of it is a plain copy of rows.
    void setOpaque (bool covers) noexcept
    {
        if (std::exchange (opaque, covers) != covers)
            reset();
    }

    // How often the art was composed, for tests and diagnostics.
    int compositionCount() const noexcept { return compositions; }

    // Frees the image; the next copied paint composes the art again.
    void reset() noexcept
    {
        image = {};
        motion.forget();
    }

    // Where an area lies on the device: its pixels per unit, and the fraction
    // of a device pixel at which its origin falls. Art composed with
    // `composing()` and copied with `copying()` lands on whole device pixels
    // and shows what drawing it there would.
    struct Placement
    {
        float scale = 1.0f;
        juce::Point<float> phase;
        juce::Point<float> origin; // the whole device pixel at or before the area's origin
        juce::Point<float> deviceOffset; // where the context's own origin lies on the device
        bool copyable = false; // false under rotation, shear or an unequal scale

        // The grid in a form a key can hold: the scale, and the phase in hundredths
        // of a pixel, within which the grid is the same (float noise never recomposes).
        struct Grid
        {
            float scale = 0.0f;
            juce::Point<int> phase;

            bool operator== (const Grid&) const = default;
        };
        Grid grid() const noexcept;
        bool sameGrid (const Placement& other) const noexcept { return grid() == other.grid(); }
        // From the area's units (its origin at `areaOrigin`) to the pixels of its image.
        juce::AffineTransform composing (juce::Point<float> areaOrigin) const noexcept;
        // From the pixels of the image, or of a piece cut from it at `imagePixel`,
        // to the context's units, so that they land on whole device pixels.
        juce::AffineTransform copying (juce::Point<int> imagePixel = {}) const noexcept;
        // The image pixels that hold an area `size` units large.
        juce::Rectangle<int> pixelsOf (juce::Point<float> size) const noexcept;
    };
    // Where not copyable, it places the area as the context's scale alone would.
    static Placement placementOf (const juce::Graphics& g, juce::Point<float> areaOrigin);
    // Tells art in motion from art at rest. An area that lands on another grid
    // (another scale, or another fraction of a pixel) at two paints in a row is
    // being moved or resized: a transition, a drag of the window's edge. Composing
    // its art at every such paint would cost more than drawing it, so its owner
    // draws it directly until a paint finds it where the one before left it.
    class Motion
    {
    public:
        // Notes where this paint lies, with the extent of what it draws (for art
        // whose drawing follows a size of its own); true while in motion.
        bool moving (const Placement& placement, juce::Point<float> extent = {}) noexcept;
        // The next paint starts at rest.
        void forget() noexcept { painted = movedBefore = false; }

    private:
        Placement last;
        juce::Point<float> lastExtent;
        bool painted = false, movedBefore = false;
    };

    // Readies a context to copy images placed by `Placement::copying()` pixel
    // for pixel, without filtering, and restores it when it goes.
    class PixelCopy
    {
    public:
        explicit PixelCopy (juce::Graphics& g);
        void copy (const juce::Image& image, const juce::AffineTransform& placed) const
        {
            g.drawImageTransformed (image, placed);
        }

    private:
        juce::Graphics& g;
        const juce::Graphics::ScopedSaveState saved;
    };

protected:
    static Placement placementOf (const juce::Graphics& g, juce::Rectangle<int> area)
    {
        return placementOf (g, area.getPosition().toFloat());
    }
    bool composedFor (juce::Rectangle<int> area, const Placement& placement) const noexcept;
    void compose (juce::Rectangle<int> area, const Placement& placement, const std::function<void (juce::Graphics&)>& drawArt);
    void copyTo (juce::Graphics& g, const Placement& placement) const;
    bool inMotion (const Placement& placement) noexcept { return motion.moving (placement); }

private:
    juce::Image image;
    juce::Rectangle<int> composedArea;
    Placement composed;
    Motion motion;
    int compositions = 0;
    bool drawnDirectly = false, opaque = false;
};

template <typename Key>
class DeviceScaleArt : public DeviceScaleArtImage
{
public:
    // Draws the art of `area` (component coordinates): `drawArt` paints it in
    // those coordinates and is called only when the art must be composed again.
    template <typename DrawArt>
    void draw (juce::Graphics& g, juce::Rectangle<int> area, const Key& key, DrawArt&& drawArt)
    {
        if (area.isEmpty())
            return;
        const auto placement = placementOf (g, area);
        const auto fresh = composedFor (area, placement) && shown == key;
        if (isDrawnDirectly() || ! placement.copyable || (inMotion (placement) && ! fresh))
        {
            const juce::Graphics::ScopedSaveState saved (g);
            drawArt (g);
            return;
        }
        if (! fresh)
        {
            compose (area, placement, drawArt);
            shown = key;
        }
        copyTo (g, placement);
    }

private:
    Key shown {};
};
} // namespace zorel
