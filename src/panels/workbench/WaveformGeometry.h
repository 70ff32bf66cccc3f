#pragma once

#include <algorithm>
#include <cmath>

#include <juce_graphics/juce_graphics.h>

namespace zorel
{
// Where everything of the waveform window sits for a width and height. Integer
// arithmetic throughout, halves toward zero, so a paint and a hit test made for
// the same size always agree on every pixel.
struct WaveformGeometry
{
    static constexpr int plotX = 5;
    static constexpr int plotY = 3;
    static constexpr float fullScale = 0.46f; // of the wave height, for amplitude 1

    int width = 0, height = 0;
    int plotW = 0, plotH = 0, plotBottom = 3, plotRight = 5;
    int lane = 0, side = 0;
    int waveW = 0, waveH = 0, centreY = 3;
    int columnX = 5; // centre of the right column
    int stripTop = 0, stripBottom = 0;
    int trackTop = 0, trackLen = 4, trackBottom = 0;

    static WaveformGeometry of (int w, int h) noexcept
    {
        WaveformGeometry g;
        g.width = w;
        g.height = h;
        g.plotW = std::max (w - 10, 0);
        g.plotH = std::max (h - 18, 0);
        g.plotBottom = plotY + g.plotH;
        g.plotRight = plotX + g.plotW;
        g.lane = std::min (g.plotH, 12);
        g.side = std::min (g.plotW, 12);
        g.waveW = g.plotW - g.side;
        g.waveH = g.plotH - g.lane;
        g.centreY = g.lane + plotY + g.waveH / 2;
        g.columnX = plotX + g.waveW + g.side / 2;
        g.stripTop = h - 15;
        g.stripBottom = h - 3;
        g.trackTop = g.centreY + 10;
        g.trackLen = std::max (g.plotBottom - g.trackTop, 4);
        g.trackBottom = g.trackTop + g.trackLen - 5;
        return g;
    }

    juce::Rectangle<int> innerArea() const noexcept { return { 1, 1, std::max (width - 2, 0), std::max (height - 2, 0) }; }
    juce::Rectangle<int> waveArea() const noexcept { return { plotX, lane + plotY, waveW, waveH }; }
    int waveTop() const noexcept { return lane + plotY; }
    int waveSpan() const noexcept { return std::max (waveW, 2) - 1; }
    int plotSpan() const noexcept { return std::max (plotW, 2) - 1; }

    // A trim value's handle column in the bottom strip, over the whole plot width.
    int handleX (float trim) const noexcept { return plotX + (int) (trim * (float) plotSpan()); }

    // A fraction of the trimmed range as a whole-pixel column of the wave area.
    int columnOf (double fraction) const noexcept { return plotX + (int) (fraction * waveSpan()); }

    float amplitudeY (float amplitude) const noexcept
    {
        return (float) centreY - amplitude * (float) waveH * fullScale;
    }

    float minimumLengthY (float ms) const noexcept
    {
        return (float) trackBottom - (float) (std::log (ms / 25.0) / std::log (40.0)) * (float) (trackLen - 5);
    }
};
} // namespace zorel
