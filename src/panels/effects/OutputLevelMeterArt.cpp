// The meter's cached drawing: what does not move with the levels is composed at
// the device's pixel scale. A paint draws the columns it reaches into a frame of
// that art, restoring the lit part and stamping each lit dot from an image of
// the dots at full strength with the dot's own opacity (the renderer's own pixel
// blend, without its cost per image), copies the frame, draws the clip dots and
// the reduction bar, and copies the markings over them. The images are composed
// at the fraction of a device pixel where the meter begins and every copy lands
// on whole device pixels, so it looks as the direct drawing there does.

#include <cmath>
#include <cstring>

#include "panels/effects/OutputLevelMeter.h"
#include "ui/UiEnvironment.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
namespace color = zorelui::color;

// The cast selects the overload that takes a byte; the float overload expects 0 to 1. The alpha
// replaces the colour's own and does not scale it.
juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha (static_cast<juce::uint8> (alpha));
}

// The pixels of an image composed at `placement` that an area of the meter touches.
juce::Rectangle<int> devicePixels (juce::Rectangle<float> area, const DeviceScaleArtImage::Placement& placement)
{
    return area.transformedBy (placement.composing ({})).getSmallestIntegerContainer();
}

// Copies an area between two device images of one format.
void copyPixels (const juce::Image::BitmapData& from, juce::Image::BitmapData& to, juce::Rectangle<int> area)
{
    // Clipped to the target only, so the source must be at least as large. Rows are copied one by
    // one because a row in memory may be longer than the area is wide.
    area = area.getIntersection ({ to.width, to.height });
    for (int y = area.getY(); y < area.getBottom(); ++y)
        std::memcpy (to.getPixelPointer (area.getX(), y), from.getPixelPointer (area.getX(), y),
                     static_cast<size_t> (area.getWidth() * from.pixelStride));
}

// Composites an area of a dot image over the opaque frame with an opacity
// (0-255), pixel by pixel as the renderer draws an image with that opacity.
void blendPixels (const juce::Image::BitmapData& dots, juce::Image::BitmapData& frame, juce::Rectangle<int> area, int alpha)
{
    area = area.getIntersection ({ frame.width, frame.height });
    // The blend scales by extraAlpha / 256, so adding 1 turns 255 into the full 256. An alpha of
    // 155 gives 156 / 256, about 0.61; from 254 on the plain blend is used, which still honours
    // the dot's own alpha.
    const auto extraAlpha = static_cast<juce::uint32> (alpha + 1);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* to = frame.getPixelPointer (area.getX(), y);
        const auto* from = dots.getPixelPointer (area.getX(), y);
        for (int x = area.getX(); x < area.getRight(); ++x, to += frame.pixelStride, from += dots.pixelStride)
        {
            // A clear pixel leaves the frame as it is.
            const auto& dot = *reinterpret_cast<const juce::PixelARGB*> (from);
            if (dot.getAlpha() == 0)
                continue;
            // The casts hold only for an RGB frame and ARGB dots, the formats composeArt creates.
            auto& pixel = *reinterpret_cast<juce::PixelRGB*> (to);
            if (extraAlpha < 0xfe)
                pixel.blend (dot, extraAlpha);
            else
                pixel.blend (dot);
        }
    }
}

juce::Image deviceImage (juce::Image::PixelFormat format, int width, int height,
                         const DeviceScaleArtImage::Placement& placement)
{
    const auto pixels = placement.pixelsOf ({ static_cast<float> (width), static_cast<float> (height) });
    // Only an ARGB image is cleared here. An RGB one has undefined pixels until its user fills it
    // whole, as composeArt does with the bare art.
    return juce::Image (format, pixels.getWidth(), pixels.getHeight(), format == juce::Image::ARGB);
}
} // namespace

// Two equal columns with one pixel between them, inside margins of 2 pixels. A width of 25 leaves
// 21, so each column is 10 wide and the centres lie at 7 and 18.
std::array<float, 2> OutputLevelMeter::columnCentres() const noexcept
{
    const auto innerW = juce::jmax (static_cast<float> (getWidth()) - 4.0f, 0.0f);
    const auto columnWidth = (innerW - 1.0f) / 2.0f;
    return { 2.0f + columnWidth / 2.0f, 2.0f + columnWidth / 2.0f + columnWidth + 1.0f };
}

juce::Colour OutputLevelMeter::litColour (int dot) const
{
    // The bands begin at 0, -6 and -12 dB, with a margin of 0.001 dB because a float position may
    // fall just short. With 40 dots, dot 30 is at 0 dB and red, dot 27 at -6 dB and orange, dot 24
    // at -12 dB and yellow.
    const auto db = dbAtPosition (static_cast<float> (dot) / static_cast<float> (dotCount()));
    return db >= -0.001   ? color::meterRed
         : db >= -6.001  ? color::meterOrange
         : db >= -12.001 ? color::meterYellow
                         : zorelui::instanceAccent (this, color::accentHighlight);
}

juce::Rectangle<int> OutputLevelMeter::columnArea (int channel, bool withClipDot) const
{
    // From the clip dot, or from the top dot's edge (below the stage switch), to the foot.
    const auto x = columnCentres()[(size_t) channel];
    // The clip dot is centred 3 pixels above the scale with a radius of 0.8, hence 3.8; a lit dot
    // has a radius of 1.25. If the drawing changes these sizes, this area must follow, or stale
    // edges stay on screen.
    const auto top = withClipDot ? scaleTop() - 3.8f : scaleTop() - 1.25f;
    return juce::Rectangle<float>::leftTopRightBottom (x - 1.25f, top, x + 1.25f, static_cast<float> (getHeight()))
        .getSmallestIntegerContainer()
        .expanded (1, 0)
        .getIntersection (getLocalBounds());
}

juce::Rectangle<int> OutputLevelMeter::reductionArea() const
{
    const auto cx = juce::jmax (static_cast<float> (getWidth()) - 4.0f, 0.0f) / 2.0f + 2.0f;
    // The area runs from the marker to the foot whatever the bar's present length, so a shrinking
    // bar is erased too.
    const auto marker = thresholdMarkerY();
    return juce::Rectangle<float>::leftTopRightBottom (cx - 1.5f, marker, cx + 1.5f, static_cast<float> (getHeight()))
        .getSmallestIntegerContainer()
        .expanded (1)
        .getIntersection (getLocalBounds());
}

// Whatever composeArt draws from must show in this key, or a change would leave old art on screen.
// The role is set once in the constructor and the dot count follows from role and height, so
// neither is listed. composeArt reads the first two colours by index, so their order matters.
OutputLevelMeter::ArtKey OutputLevelMeter::artKey() const
{
    ArtKey key;
    key.width = getWidth();
    key.height = getHeight();
    key.marker = thresholdMarkerY();
    key.colours = { color::panelBottom,
                    zorelui::instanceAccent (this, color::accentMuted),
                    zorelui::instanceAccent (this, color::accentHighlight),
                    zorelui::instanceAccent (this, color::accentPrimary),
                    color::meterRed,
                    color::meterOrange,
                    color::meterYellow };
    return key;
}

void OutputLevelMeter::paintCached (juce::Graphics& g, const ArtKey& key, const DeviceScaleArtImage::Placement& placement)
{
    if (! art.unlit.isValid() || ! (art.key == key) || ! art.placement.sameGrid (placement))
        composeArt (key, placement);
    // The marking key contains the art key, so new art also brings new markings, while switching
    // the stage or moving the gain handle recomposes the markings alone.
    const MarkingKey markingKey { key, stageSwitchState(), gainHandle() };
    if (! markings.image.isValid() || ! (markings.key == markingKey) || ! markings.placement.sameGrid (placement))
        composeMarkings (markingKey, placement);

    const auto count = dotCount();
    {
        // The enclosing block ends all pixel access before the frame is copied to the screen.
        const juce::Image::BitmapData unlit (art.unlit, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData bare (art.bare, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData litDots[] { { art.litDots[0], juce::Image::BitmapData::readOnly },
                                                  { art.litDots[1], juce::Image::BitmapData::readOnly } };
        const juce::Image::BitmapData unlitDots[] { { art.unlitDots[0], juce::Image::BitmapData::readOnly },
                                                    { art.unlitDots[1], juce::Image::BitmapData::readOnly } };
        juce::Image::BitmapData frame (art.frame, juce::Image::BitmapData::readWrite);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // A column outside this paint keeps what it showed; a later paint that
            // reaches it draws it anew.
            if (! g.clipRegionIntersects (columnArea ((int) ch, false)))
                continue;
            const auto column = art.columns[ch];
            copyPixels (unlit, frame, column);
            const auto fill = positionOfPeak (peakHold[ch]);
            if (! (fill > 0.0f))
                continue;
            int lit = 0;
            // Dot i is lit while i / count does not exceed the fill: with 40 dots and a fill of
            // 0.51, dots 0 to 20 are lit and lit ends at 21. A fill of 1 gives count + 1, which
            // leaves no unlit dot.
            while (lit <= count && static_cast<float> (lit) / static_cast<float> (count) <= fill)
                ++lit;
            if (lit == 0)
                continue;

            // The first unlit dot may share a pixel row with the top lit dot, so it is
            // drawn again over the lit one, as the direct drawing orders them.
            const auto& litBoxes = art.litBoxes[ch];
            const auto& unlitBoxes = art.unlitBoxes[ch];
            const bool unlitAbove = lit <= count;
            // With every dot lit, index lit would lie past the last dot, so the top lit dot's box
            // sets the edge instead.
            const auto restoreTop = unlitAbove ? unlitBoxes[(size_t) lit].getY() : litBoxes[(size_t) lit - 1].getY();
            // Lit dots are translucent, so the unlit dots beneath them are removed first;
            // otherwise they would show through.
            copyPixels (bare, frame, column.withTop (restoreTop));
            for (int i = 0; i < lit; ++i)
            {
                // Opacity falls from the foot to the level: t is 1 for dot 0 and nears 0 at the
                // fill. With 40 dots and a fill of 0.5, dot 10 has t = 0.5 and an alpha of 255 *
                // 0.61, rounded to 156.
                const auto t = juce::jlimit (0.0f, 1.0f, 1.0f - (static_cast<float> (i) / static_cast<float> (count)) / fill);
                const auto alpha = static_cast<int> (std::round (255.0f * (0.34f + 0.54f * t)));
                // The box grown by a pixel may reach a neighbouring dot, but that one is in the
                // image of the other parity.
                blendPixels (litDots[(size_t) i & 1], frame, litBoxes[(size_t) i].expanded (1), alpha);
            }
            if (unlitAbove)
                blendPixels (unlitDots[(size_t) lit & 1], frame, unlitBoxes[(size_t) lit].expanded (1), 255);
        }
    }
    DeviceScaleArtImage::PixelCopy (g).copy (art.frame, placement.copying());

    const auto now = zorelui::environment::nowSeconds() * 1000.0;
    const auto columns = columnCentres();
    for (size_t ch = 0; ch < 2; ++ch)
        if (clipHoldUntilMs[ch] > now)
        {
            // Drawn straight onto the target like the bar below, so nothing of it has to be erased
            // from the frame later.
            g.setColour (withAlphaByte (color::meterRed, 235));
            g.fillEllipse (columns[ch] - 0.8f, scaleTop() - 3.0f - 0.8f, 1.6f, 1.6f);
        }

    drawReductionBar (g, juce::jmax (static_cast<float> (getWidth()) - 4.0f, 0.0f) / 2.0f + 2.0f, key.marker);

    if (markings.drawn.isValid())
        DeviceScaleArtImage::PixelCopy (g).copy (markings.drawn, placement.copying (markings.area.getPosition()));
}

void OutputLevelMeter::composeArt (const ArtKey& key, const DeviceScaleArtImage::Placement& placement)
{
    const auto composing = placement.composing ({});
    const auto innerW = juce::jmax (static_cast<float> (key.width) - 4.0f, 0.0f);
    const auto top = scaleTop();
    const auto bottom = top + scaleHeight();
    const auto cx = innerW / 2.0f + 2.0f;
    const auto columns = columnCentres();
    const auto count = dotCount();
    const auto muted = key.colours[1];

    art.bare = deviceImage (juce::Image::RGB, key.width, key.height, placement);
    {
        juce::Graphics g (art.bare);
        g.addTransform (composing);
        // The fill gives the undefined RGB pixels a value, and its full alpha makes the opaque
        // ground that blendPixels counts on.
        g.fillAll (key.colours[0].withAlpha (1.0f));
        g.setColour (withAlphaByte (muted, 41));
        for (const auto x : columns)
            g.drawLine (x, top, x, bottom, 0.7f);
        g.setColour (withAlphaByte (muted, 31));
        g.drawLine (cx, key.marker, cx, bottom, 0.8f);
    }
    // This has to be a real copy: assigned juce::Images share their pixels, and the dots drawn
    // next must not reach the bare art.
    art.unlit = art.bare.createCopy();
    for (auto* image : { &art.litDots[0], &art.litDots[1], &art.unlitDots[0], &art.unlitDots[1] })
        *image = deviceImage (juce::Image::ARGB, key.width, key.height, placement);

    {
        juce::Graphics unlit (art.unlit);
        juce::Graphics litDots[] { juce::Graphics (art.litDots[0]), juce::Graphics (art.litDots[1]) };
        juce::Graphics unlitDots[] { juce::Graphics (art.unlitDots[0]), juce::Graphics (art.unlitDots[1]) };
        for (auto* g : { &unlit, &litDots[0], &litDots[1], &unlitDots[0], &unlitDots[1] })
        {
            g->addTransform (composing);
            g->setColour (withAlphaByte (muted, 31));
        }

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto x = columns[ch];
            // Dot 0 marks the foot and dot count the top, so the count is included; maxDots bounds
            // the writes into the box arrays.
            for (int i = 0; i <= count && i < maxDots; ++i)
            {
                const auto y = yOfPosition (static_cast<float> (i) / static_cast<float> (count));
                const juce::Rectangle<float> litDot (x - 1.25f, y - 1.25f, 2.5f, 2.5f);
                const juce::Rectangle<float> unlitDot (x - 0.8f, y - 0.8f, 1.6f, 1.6f);
                const auto parity = (size_t) i & 1;
                litDots[parity].setColour (litColour (i));
                litDots[parity].fillEllipse (litDot);
                unlitDots[parity].fillEllipse (unlitDot);
                unlit.fillEllipse (unlitDot);
                art.litBoxes[ch][(size_t) i] = devicePixels (litDot, placement);
                art.unlitBoxes[ch][(size_t) i] = devicePixels (unlitDot, placement);
            }
            // A channel's dots share one x, so dot 0 gives the width for all. The extra pixel
            // takes in the widened boxes used for blending, so restoring the column clears
            // everything blended into it.
            const auto column = art.litBoxes[ch][0].expanded (1, 0);
            art.columns[ch] = { column.getX(), 0, column.getWidth(), art.bare.getHeight() };
        }
    }
    art.frame = art.unlit.createCopy();
    art.key = key;
    art.placement = placement;
    ++art.compositions;
}

void OutputLevelMeter::composeMarkings (const MarkingKey& key, const DeviceScaleArtImage::Placement& placement)
{
    markings.image = deviceImage (juce::Image::ARGB, key.art.width, key.art.height, placement);
    {
        juce::Graphics g (markings.image);
        g.addTransform (placement.composing ({}));
        drawMarkings (g);
    }
    const auto innerW = juce::jmax (static_cast<float> (key.art.width) - 4.0f, 0.0f);
    const auto marker = key.art.marker;
    // 0 dB is position 0.75, a quarter of the scale's height below its top.
    const auto zeroDb = scaleTop() + scaleHeight() / 4.0f;
    // These bounds repeat the geometry of drawMarkings: the line with its tab, the 0 dB ticks and
    // the handle. What is drawn outside them is cut off, so the two must change together.
    const auto drawn = juce::Rectangle<float>::leftTopRightBottom (2.0f, marker - 2.5f, innerW + 3.0f, marker + 2.5f)
                           .getUnion ({ 1.0f, zeroDb - 0.4f, innerW + 2.0f, 0.8f })
                           .getUnion (key.handle);
    markings.area = devicePixels (drawn, placement).expanded (1).getIntersection (markings.image.getBounds());
    markings.drawn = markings.area.isEmpty() ? juce::Image() : markings.image.getClippedImage (markings.area);
    markings.key = key;
    markings.placement = placement;
    ++markings.compositions;
}

// Reads the live marker, handle and stage state. Under composeMarkings these are the values
// paintCached has just put into the key, so image and key agree.
void OutputLevelMeter::drawMarkings (juce::Graphics& g)
{
    const auto accent = [this] (juce::Colour colour, int alpha)
    { return withAlphaByte (zorelui::instanceAccent (this, colour), alpha); };
    const auto innerW = juce::jmax (static_cast<float> (getWidth()) - 4.0f, 0.0f);
    const auto marker = thresholdMarkerY();

    g.setColour (accent (stageSwitchState() ? color::accentHighlight : color::accentMuted, 242));
    g.drawLine (2.0f, marker, innerW + 2.0f, marker, 1.2f);
    g.fillRect (innerW + 1.0f, marker - 2.5f, 2.0f, 5.0f);

    const auto zeroDb = scaleTop() + scaleHeight() / 4.0f;
    g.setColour (accent (color::accentMuted, 184));
    g.drawLine (1.0f, zeroDb, 4.0f, zeroDb, 0.8f);
    g.drawLine (innerW, zeroDb, innerW + 3.0f, zeroDb, 0.8f);

    g.setColour (accent (color::accentPrimary, 230));
    // Drawn last to lie over the threshold line, and a pixel narrower on each side than the box
    // pick tests: 4 pixels of its 6.
    g.fillRoundedRectangle (gainHandle().reduced (1.0f, 0.0f), 1.0f);
}
} // namespace zorel
