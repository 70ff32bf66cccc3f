// Paints the workbench's waveform window into an image, as the editor's display
// frames do, and prints the time per paint: the whole window (a change of what
// it shows), a frame of grain flashes (the wave area the editor repaints) and a
// frame of flashes in which the probe moves (plus what the window asks to
// repaint for it), each at scale 1 and 1.5. A few seconds at most; not run by
// bench/run.sh.
//
//   zorel_waveform_bench [PAINTS [RUN [SCALE]]]   RUN 0, 1 or 2, SCALE 1 or 1.5: only those
//
// Instruction counts, which do not depend on the machine's load:
//   valgrind --tool=callgrind --toggle-collect='juce::Component::paintEntireComponent*' zorel_waveform_bench 20 1 1.5
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <juce_events/juce_events.h>

#include "panels/workbench/MaterialWaveformWindow.h"
#include "ui/GrainDisplayTable.h"

namespace
{
using namespace zorel;

constexpr int width = 420, height = 140;

void load (MaterialWaveformWindow& window)
{
    // Four seconds of a decaying tone with a few onsets, as overview buckets.
    std::vector<float> minimum (4096), maximum (4096);
    for (size_t i = 0; i < minimum.size(); ++i)
    {
        const double t = (double) (i % 1024) / 1024.0;
        const auto level = (float) (std::exp (-4.0 * t) * (0.6 + 0.4 * std::sin ((double) i * 0.37)));
        maximum[i] = level;
        minimum[i] = -level * 0.9f;
    }
    domain::MaterialMarkerState markers;
    for (const double p : { 0.25, 0.5, 0.75 })
        markers.markers.push_back ({ p, false });
    window.setMarkerState (markers, nullptr);
    window.setHasMaterial (true);
    window.setMaterialLength (4 * 48000);
    window.setOverview (minimum, maximum);
    MaterialWaveformWindow::WaveformOverlay overlay;
    overlay.magnify = 0.3f;
    overlay.magnifyLow = 0.1f;
    overlay.magnifyHigh = 0.6f;
    window.setOverlay (0.0f, 1.0f, overlay);
}

// What the window asks to repaint, where the framework hands a repaint to a
// component's cached image; taken away again before the window paints.
struct RepaintRecorder : juce::CachedComponentImage
{
    juce::RectangleList<int>& areas;
    const juce::Component& component;
    RepaintRecorder (juce::RectangleList<int>& into, const juce::Component& of) : areas (into), component (of) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}
};

// Paints the area and what the window asked to repaint while `beforePaint` ran.
double microsecondsPerPaint (MaterialWaveformWindow& window, float scale, juce::Rectangle<int> area, int paints,
                             const std::function<void (int)>& beforePaint)
{
    // Opaque, as the window's own image on an X server is.
    juce::Image target (juce::Image::RGB, (int) std::ceil ((float) width * scale), (int) std::ceil ((float) height * scale),
                        true);
    const auto paint = [&] (int i) {
        juce::RectangleList<int> requested;
        window.setCachedComponentImage (new RepaintRecorder (requested, window));
        requested.clear(); // installing it asked for the whole window
        beforePaint (i);
        window.setCachedComponentImage (nullptr);
        juce::RectangleList<int> dirty (area);
        dirty.add (requested);
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (dirty);
        window.paintEntireComponent (g, false);
    };
    paint (-1); // composes whatever the window caches
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < paints; ++i)
        paint (i);
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / paints;
}
} // namespace

int main (int argc, char** argv)
{
    const int paints = argc > 1 ? std::max (std::atoi (argv[1]), 1) : 400;
    const int only = argc > 2 ? std::atoi (argv[2]) : -1;
    const float onlyScale = argc > 3 ? (float) std::atof (argv[3]) : 0.0f;
    const juce::ScopedJuceInitialiser_GUI juce;

    MaterialWaveformWindow window;
    window.setSize (width, height);
    window.setVisible (true); // so that its repaint requests reach the recorder
    load (window);

    GrainDisplayTable table;
    for (int i = 0; i < 12; ++i)
    {
        auto& grain = table.entries[(size_t) i];
        grain.id = (std::uint64_t) i + 1;
        grain.layer = 0;
        grain.position = 0.3f + 0.03f * (float) i;
        grain.level = 0.7f;
        grain.alpha = 1.0f;
    }
    window.setGrainFlashes (&table, 0);

    const auto whole = window.getLocalBounds();
    const auto waveArea = WaveformGeometry::of (width, height).waveArea();
    const auto fade = [&] (int i) {
        for (int k = 0; k < 12; ++k)
            table.entries[(size_t) k].alpha = 0.2f + 0.8f * (float) ((i + k) % 8) / 8.0f;
    };
    const auto moveProbe = [&] (int i) {
        fade (i);
        window.setLiveProbe ({ 0.5f, true, 0.02f * (float) (i % 50), 0.0f });
    };

    std::printf ("waveform window %d x %d, %d paints each, microseconds per paint\n", width, height, paints);
    std::printf ("%-28s %10s %10s\n", "", "scale 1", "scale 1.5");
    const struct
    {
        const char* name;
        juce::Rectangle<int> area;
        std::function<void (int)> step;
    } runs[] = {
        { "whole window", whole, [] (int) {} },
        { "grain flash frame", waveArea, fade },
        { "moving probe frame", waveArea, moveProbe }, // with the flashes' repaint
    };
    for (const auto& run : runs)
    {
        if (only >= 0 && &run != &runs[only])
            continue;
        const auto measure = [&] (float scale) {
            return onlyScale > 0.0f && scale != onlyScale ? 0.0 : microsecondsPerPaint (window, scale, run.area, paints, run.step);
        };
        const auto one = measure (1.0f);
        const auto oneAndHalf = measure (1.5f);
        std::printf ("%-28s %10.1f %10.1f\n", run.name, one, oneAndHalf);
    }
    return 0;
}
