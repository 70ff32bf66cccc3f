// The meter drawn element by element: the reference the cached drawing
// (OutputLevelMeterArt.cpp) is compared with.
#include <cmath>

#include "panels/effects/OutputLevelMeter.h"
#include "ui/UiEnvironment.h"
#include "ui/ZorelTheme.h"

namespace zorel
{
namespace
{
// Colour::withAlpha reads a float as 0 to 1 and a uint8 as 0 to 255; the cast picks the byte form.
// A value above 255 would wrap, so callers stay within 0 to 255.
juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha (static_cast<juce::uint8> (alpha));
}
} // namespace

void OutputLevelMeter::paint (juce::Graphics& g)
{
    // Noted ahead of the size check, so a paint of an empty component is noted too.
    paints.note (g);
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto placement = DeviceScaleArtImage::placementOf (g, juce::Point<float>());
    if (drawnDirectly || ! placement.copyable)
    {
        paintDirectly (g);
        return;
    }
    // In motion, the art is drawn until it rests rather than composed at every frame.
    const auto key = artKey();
    // Art that still matches in validity, key and grid is used even during motion; only a mismatch
    // while moving falls back to direct drawing. At rest, paintCached runs whether or not the art
    // matches.
    if (motion.moving (placement) && ! (art.unlit.isValid() && art.key == key && art.placement.sameGrid (placement)))
        paintDirectly (g);
    else
        paintCached (g, key, placement);
}

void OutputLevelMeter::setDrawnDirectly (bool direct)
{
    drawnDirectly = direct;
    motion.forget();
    repaint();
}

void OutputLevelMeter::paintDirectly (juce::Graphics& g)
{
    namespace color = zorelui::color;
    const auto accent = [this] (juce::Colour colour, int alpha)
    { return withAlphaByte (zorelui::instanceAccent (this, colour), alpha); };

    const auto w = static_cast<float> (getWidth());
    const auto innerW = juce::jmax (w - 4.0f, 0.0f);
    const auto top = scaleTop();
    const auto h = scaleHeight();
    const auto bottom = top + h;
    const auto columnWidth = (innerW - 1.0f) / 2.0f;
    // The two columns share innerW with a one-pixel gap between them, and cx falls midway. At a
    // width of 13, innerW is 9 and columnWidth 4, so the columns stand at 4 and 9 and cx is 6.5.
    const std::array<float, 2> columns { 2.0f + columnWidth / 2.0f, 2.0f + columnWidth / 2.0f + columnWidth + 1.0f };
    const auto cx = innerW / 2.0f + 2.0f;
    const bool stageOn = stageSwitchState();

    g.fillAll (color::panelBottom.withAlpha (1.0f));

    const auto count = dotCount();
    // Converted to milliseconds because clipHoldUntilMs is compared with it below.
    const auto now = zorelui::environment::nowSeconds() * 1000.0;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto x = columns[ch];
        g.setColour (accent (color::accentMuted, 41));
        g.drawLine (x, top, x, bottom, 0.7f);

        const auto fill = positionOfPeak (peakHold[ch]);
        for (int i = 0; i <= count; ++i)
        {
            const auto p = static_cast<float> (i) / static_cast<float> (count);
            const auto y = yOfPosition (p);
            // The test for a fill above zero also protects the division by fill below: with an
            // empty meter, the dot at p = 0 would otherwise compute 0 / 0.
            if (fill > 0.0f && p <= fill)
            {
                const auto db = dbAtPosition (p);
                // The limits sit 0.001 dB low, so a dot meant for -6 dB that comes out as -6.0005
                // still turns orange.
                juce::Colour colour = db >= -0.001   ? color::meterRed
                                      : db >= -6.001  ? color::meterOrange
                                      : db >= -12.001 ? color::meterYellow
                                                      : zorelui::instanceAccent (this, color::accentHighlight);
                // Lit dots fade towards the peak: t is 1 at position 0 and 0 at the fill level,
                // giving alphas from 224 down to 87. With fill 0.8 and p 0.4, t is 0.5 and the
                // alpha 156.
                const auto t = juce::jlimit (0.0f, 1.0f, 1.0f - p / fill);
                g.setColour (withAlphaByte (colour, static_cast<int> (std::round (255.0f * (0.34f + 0.54f * t)))));
                g.fillEllipse (x - 1.25f, y - 1.25f, 2.5f, 2.5f);
            }
            else
            {
                g.setColour (accent (color::accentMuted, 31));
                g.fillEllipse (x - 0.8f, y - 0.8f, 1.6f, 1.6f);
            }
        }
        if (clipHoldUntilMs[ch] > now)
        {
            g.setColour (withAlphaByte (color::meterRed, 235));
            g.fillEllipse (x - 0.8f, top - 3.0f - 0.8f, 1.6f, 1.6f);
        }
    }

    const auto marker = thresholdMarkerY();
    g.setColour (accent (color::accentMuted, 31));
    g.drawLine (cx, marker, cx, bottom, 0.8f);

    drawReductionBar (g, cx, marker);

    g.setColour (accent (stageOn ? color::accentHighlight : color::accentMuted, 242));
    g.drawLine (2.0f, marker, innerW + 2.0f, marker, 1.2f);
    g.fillRect (innerW + 1.0f, marker - 2.5f, 2.0f, 5.0f);

    const auto zeroDb = top + h / 4.0f;
    g.setColour (accent (color::accentMuted, 184));
    g.drawLine (1.0f, zeroDb, 4.0f, zeroDb, 0.8f);
    g.drawLine (innerW, zeroDb, innerW + 3.0f, zeroDb, 0.8f);

    const auto handle = gainHandle();
    g.setColour (accent (color::accentPrimary, 230));
    g.fillRoundedRectangle (handle.reduced (1.0f, 0.0f), 1.0f);
}

void OutputLevelMeter::drawReductionBar (juce::Graphics& g, float cx, float marker) const
{
    // Written as a negated comparison so that a NaN reduction also draws nothing.
    if (! (gainReductionDb > 0.01f))
        return;
    namespace color = zorelui::color;
    const auto accent = [this] (juce::Colour colour, int alpha)
    { return withAlphaByte (zorelui::instanceAccent (this, colour), alpha); };
    // The bar hangs from the threshold marker by the amount of reduction: a threshold of -12 dB
    // with 3 dB of reduction ends at the position of -15 dB. The clamp below keeps the height from
    // going negative when that position is not under the marker.
    const auto lower = yOfPosition (positionOfThreshold (thresholdControl.getValue() - gainReductionDb));
    const auto barHeight = juce::jmax (lower - marker, 0.0f);
    g.setColour (accent (color::accentPrimary, 230));
    g.fillRect (cx - 1.5f, marker, 3.0f, barHeight);
    g.setColour (accent (color::accentHighlight, 255));
    // The end cap is rounded to a whole coordinate, unlike the bar: marker 20 with a height of 7.4
    // puts it at 27.
    g.fillRect (cx - 1.5f, std::round (marker + barHeight), 3.0f, 1.0f);
}
} // namespace zorel
