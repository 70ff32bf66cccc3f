// Paints the layer selector ring and the grain cloud panel into an image, as the
// window repaints them while a chord sounds, and prints the CPU time of one paint
// (best and median of several runs) at device scales 1 and 1.5:
//   ring          the whole ring, with three layers playing, one lit LED and the trigger arc
//   led step      the LED box and glyph-glow box one LED step repaints
//   trigger arc   the hub and track the scheduler's arc repaints
//   pad frame     the pad's area with 24 live flashes, drawn through the panel as the window does
//
//   zorel_paint_bench [--paints N] [--runs R]
//   zorel_paint_bench --case C --callgrind     only case C at both scales, collecting
//                                              under callgrind just while it paints
//                                              (not while it composes its caches)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/performance/GrainCloudPanel.h"
#include "panels/performance/SelectorPanel.h"

#if __has_include(<valgrind/callgrind.h>)
    #include <valgrind/callgrind.h>
#else
    #define CALLGRIND_TOGGLE_COLLECT
#endif

namespace
{
using namespace zorel;

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

// Paints the areas of the component and its children in one go, as a window at `scale` does.
void paintAreas (juce::Component& c, juce::Image& canvas, float scale, const juce::RectangleList<int>& areas)
{
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (areas);
    c.paintEntireComponent (g, false);
}

struct Case
{
    const char* name;
    juce::Component* component;
    juce::RectangleList<int> areas;
};

void prepareRing (SelectorPanel& ring)
{
    ring.extraHeight = 15;
    ring.setBounds (0, 0, 296, 219);
    for (const int layer : { 0, 1, 3 })
    {
        ring.loaded[(size_t) layer] = true;
        ring.playbackState[(size_t) layer] = domain::MaterialPlaybackState::active;
    }
    ring.loaded[4] = true;
    ring.playbackState[4] = domain::MaterialPlaybackState::bypassed;
    ring.ledLevel[1] = 0.7f;
    for (size_t k = 0; k < ring.triggerArc.size(); k += 6)
        ring.triggerArc[k] = 0.6f;
    ring.materialSelector.setValue (0.4, juce::dontSendNotification);
}

void prepareCloud (GrainCloudPanel& cloud)
{
    cloud.setBounds (0, 0, 296, 190);
    const auto now = juce::Time::getMillisecondCounterHiRes();
    for (int k = 0; k < 24; ++k)
    {
        auto& flash = cloud.cloudView.flashes[(size_t) k];
        flash.active = true;
        flash.slot = k % 3;
        flash.ordinal = k % 3;
        flash.loadedCount = 3;
        flash.position = static_cast<float> (k) / 24.0f;
        flash.direction = k % 2 == 0 ? 1 : -1;
        flash.seed = static_cast<float> (k);
        flash.startMs = now;
        flash.lifetimeMs = 1.0e9f;
    }
}

// The first paint composes what the component caches; the ones timed (and, with
// `collect`, counted by callgrind) follow it.
double paintSeconds (const Case& c, float scale, int paints, bool collect = false)
{
    // An opaque window's own image, as a window under its panels has.
    juce::Image canvas (juce::Image::RGB, static_cast<int> (std::ceil (static_cast<float> (c.component->getWidth()) * scale)),
                        static_cast<int> (std::ceil (static_cast<float> (c.component->getHeight()) * scale)), true);
    paintAreas (*c.component, canvas, scale, c.areas); // composes what is cached
    if (collect)
        CALLGRIND_TOGGLE_COLLECT;
    const auto start = cpuSeconds();
    for (int i = 0; i < paints; ++i)
        paintAreas (*c.component, canvas, scale, c.areas);
    const auto seconds = (cpuSeconds() - start) / paints;
    if (collect)
        CALLGRIND_TOGGLE_COLLECT;
    return seconds;
}
} // namespace

int main (int argc, char** argv)
{
    int paints = 200, runs = 5;
    std::string only;
    bool callgrind = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--paints" && i + 1 < argc)
            paints = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--case" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--callgrind")
            callgrind = true;
        else
        {
            std::fprintf (stderr, "usage: %s [--paints N] [--runs R] [--case C [--callgrind]]\n", argv[0]);
            return 2;
        }
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    SelectorPanel ring;
    prepareRing (ring);
    GrainCloudPanel cloud;
    prepareCloud (cloud);

    const auto ledArea = [&ring]
    {
        const SelectorRingGeometry geometry (ring.getWidth(), ring.getHeight(), ring.extraHeight);
        const auto led = geometry.at (SelectorRingGeometry::layerAngle (1), geometry.trackMiddle);
        juce::RectangleList<int> areas (juce::Rectangle<float> (30.0f, 30.0f).withCentre (led).getSmallestIntegerContainer());
        areas.add (juce::Rectangle<float> (48.0f, 48.0f).withCentre (ring.glyphCentre (1)).getSmallestIntegerContainer());
        return areas;
    }();
    const auto arcArea = [&ring]
    {
        const SelectorRingGeometry geometry (ring.getWidth(), ring.getHeight(), ring.extraHeight);
        const auto r = geometry.hubRadius + 42.0f;
        return juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (geometry.centre).getSmallestIntegerContainer();
    }();

    const std::vector<Case> cases = {
        { "ring", &ring, { ring.getLocalBounds() } },
        { "led step", &ring, ledArea },
        { "trigger arc", &ring, { arcArea.getIntersection (ring.getLocalBounds()) } },
        { "pad frame", &cloud, { cloud.cloudView.getBounds() } },
    };

    if (callgrind)
    {
        for (const auto& c : cases)
            if (only == c.name)
            {
                paintSeconds (c, 1.0f, paints, true);
                paintSeconds (c, 1.5f, paints, true);
                return 0;
            }
        std::fprintf (stderr, "no case %s\n", only.c_str());
        return 2;
    }

    std::printf ("%-12s %6s %12s %12s\n", "case", "scale", "best us", "median us");
    for (const auto& c : cases)
    {
        if (! only.empty() && only != c.name)
            continue;
        for (const float scale : { 1.0f, 1.5f })
        {
            std::vector<double> times;
            for (int r = 0; r < runs; ++r)
                times.push_back (paintSeconds (c, scale, paints));
            std::sort (times.begin(), times.end());
            std::printf ("%-12s %6.1f %12.1f %12.1f\n", c.name, static_cast<double> (scale), 1.0e6 * times.front(),
                         1.0e6 * times[times.size() / 2]);
        }
    }
    return 0;
}
