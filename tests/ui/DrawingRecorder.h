/*
 * Turns a drawing into a list of fills that a test can inspect next to the pixels. recordDrawing
 * makes a clear image, lets the caller paint on it through a Graphics over the recorder, and moves
 * the list out. The recorder follows transform, fill and layer opacity in a stack of its own and
 * passes the calls on to the software renderer, so both must be pushed and popped together.
 * Clipping is kept by the renderer alone, so the recorder lists a fill even where the clip hides
 * it.
 */
#pragma once

// A graphics context that draws into an image like the software renderer and
// writes down every fill it makes: the colour (opacity applied), the area in the
// root coordinates of the drawing and, for text, the font. Strokes arrive as the
// filled outlines the framework makes of them, so a stroked circle's bounds are
// the circle grown by half the line thickness.

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorel::test
{
struct DrawnFill
{
    enum class Kind
    {
        path,
        rect,
        glyph,
        image
    };
    Kind kind = Kind::path;
    juce::Colour colour; // the solid colour; transparent for gradients and images
    bool gradient = false;
    juce::Rectangle<float> bounds;
    juce::Path path; // paths only, in root coordinates
    juce::Font font; // glyphs only
    int glyph = -1; // glyphs only: the typeface's glyph number
};

class DrawingRecorder final : public juce::LowLevelGraphicsContext
{
public:
    // The stack starts with one default state, with an identity transform, so state() has
    // something to return from the first call on.
    explicit DrawingRecorder (juce::Image& target) : renderer (target) { states.push_back ({}); }

    std::vector<DrawnFill> fills;

    // The fills of one kind, in drawing order.
    std::vector<DrawnFill> ofKind (DrawnFill::Kind kind) const
    {
        std::vector<DrawnFill> out;
        for (const auto& f : fills)
            if (f.kind == kind)
                out.push_back (f);
        return out;
    }

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override
    {
        // The new offset acts before the transform already in force: under a scale of 2, an origin
        // of (10, 0) takes the point (1, 0) to (22, 0).
        state().transform = juce::AffineTransform::translation ((float) o.x, (float) o.y).followedBy (state().transform);
        renderer.setOrigin (o);
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        state().transform = t.followedBy (state().transform);
        renderer.addTransform (t);
    }
    float getPhysicalPixelScaleFactor() override { return renderer.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return renderer.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { renderer.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { renderer.clipToImageAlpha (i, t); }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
    bool isClipEmpty() const override { return renderer.isClipEmpty(); }
    void saveState() override
    {
        states.push_back (states.back());
        renderer.saveState();
    }
    void restoreState() override
    {
        // The first state is kept even if restores outnumber saves, as state() reads the back of
        // the stack, which must not be empty.
        if (states.size() > 1)
            states.pop_back();
        renderer.restoreState();
    }
    void beginTransparencyLayer (float opacity) override
    {
        // A layer gets its own state because ending it pops one. Opacities multiply, so a layer of
        // 0.5 inside another of 0.5 records colours at 0.25 of their alpha.
        states.push_back (states.back());
        state().layerOpacity *= opacity;
        renderer.beginTransparencyLayer (opacity);
    }
    void endTransparencyLayer() override
    {
        if (states.size() > 1)
            states.pop_back();
        renderer.endTransparencyLayer();
    }
    void setFill (const juce::FillType& f) override
    {
        state().fill = f;
        renderer.setFill (f);
    }
    void setOpacity (float o) override
    {
        // For a colour fill this replaces the alpha instead of multiplying it, so a second call
        // does not build on the first.
        state().fill.setOpacity (o);
        renderer.setOpacity (o);
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { renderer.setInterpolationQuality (q); }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        // Under a rotation this is the upright box around the turned rectangle, not its outline.
        // Whether the fill replaces what lies below is not recorded.
        record (DrawnFill::Kind::rect, r.toFloat().transformedBy (state().transform));
        renderer.fillRect (r, replace);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        record (DrawnFill::Kind::rect, r.transformedBy (state().transform));
        renderer.fillRect (r);
    }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            record (DrawnFill::Kind::rect, r.transformedBy (state().transform));
        renderer.fillRectList (list);
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        auto root = p;
        root.applyTransform (t.followedBy (state().transform));
        // The reference points into fills and holds until the next record() call, so the path is
        // stored at once; its bounds are taken before it is moved.
        auto& f = record (DrawnFill::Kind::path, root.getBounds());
        f.path = std::move (root);
        renderer.fillPath (p, t);
    }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        auto& f = record (DrawnFill::Kind::image, i.getBounds().toFloat().transformedBy (t.followedBy (state().transform)));
        // record() took the colour of the current fill, which an image does not show.
        f.colour = {};
        renderer.drawImage (i, t);
    }
    void drawLine (const juce::Line<float>& l) override
    {
        // The corners are the line's two ends, without any thickness, so a level line under a
        // plain scale has bounds of height 0; path stays empty.
        record (DrawnFill::Kind::path, juce::Rectangle<float> (l.getStart(), l.getEnd()).transformedBy (state().transform));
        renderer.drawLine (l);
    }
    void setFont (const juce::Font& f) override { renderer.setFont (f); }
    const juce::Font& getFont() override { return renderer.getFont(); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        const auto origin = juce::Point<float>().transformedBy (t.followedBy (state().transform));
        // A glyph's bounds are an empty rectangle at its transformed origin: they tell where it is
        // placed, not how large it is.
        auto& f = record (DrawnFill::Kind::glyph, { origin, origin });
        f.font = renderer.getFont();
        f.glyph = glyph;
        renderer.drawGlyph (glyph, t);
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill;
        float layerOpacity = 1.0f;
    };
    State& state() { return states.back(); }

    DrawnFill& record (DrawnFill::Kind kind, juce::Rectangle<float> bounds)
    {
        DrawnFill f;
        f.kind = kind;
        f.bounds = bounds;
        const auto& fill = state().fill;
        f.gradient = fill.isGradient();
        // A colour fill carries its opacity in the colour's alpha.
        if (fill.isColour())
            f.colour = state().layerOpacity < 1.0f ? fill.colour.withMultipliedAlpha (state().layerOpacity) : fill.colour;
        fills.push_back (std::move (f));
        return fills.back();
    }

    juce::LowLevelGraphicsSoftwareRenderer renderer;
    std::vector<State> states;
};

// Paints with `draw` into a transparent image of the given size through a
// recorder; the image is kept for snapshots and pixel probes.
struct RecordedDrawing
{
    juce::Image image;
    std::vector<DrawnFill> fills;

    std::vector<DrawnFill> ofKind (DrawnFill::Kind kind) const
    {
        std::vector<DrawnFill> out;
        for (const auto& f : fills)
            if (f.kind == kind)
                out.push_back (f);
        return out;
    }
};

template <typename DrawFn>
RecordedDrawing recordDrawing (int width, int height, DrawFn&& draw)
{
    // An image needs at least one pixel a side, so a size of 0 becomes 1; the final true clears
    // the image to transparent.
    RecordedDrawing result { juce::Image (juce::Image::ARGB, juce::jmax (width, 1), juce::jmax (height, 1), true), {} };
    {
        DrawingRecorder recorder (result.image);
        juce::Graphics g (recorder);
        draw (g);
        // Taking the list is the last use of the recorder, which ends with this block; the image
        // shares its pixels with the renderer's, so the drawing stays in result.
        result.fills = std::move (recorder.fills);
    }
    return result;
}
} // namespace zorel::test
