// Paints the knob, the grain cloud's pan/width bar and macro rail, and an on/off
// switch into an image at scale 1 and 1.5, with their art cached and drawn
// directly, and prints the time per paint. Run it in a Release build; the
// figures depend on the machine's load, so read them side by side.
// Arguments: [paints per run] [part of a control's name] [direct|cached] [scale]; for
// counts that do not depend on the load, run one control and one way under
// valgrind --tool=callgrind --toggle-collect='*paintRepeatedly*'.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/performance/GrainCloudPanel.h"
#include "ui/ZorelActivityLedButton.h"
#include "ui/ZorelModulationKnob.h"

namespace
{
int paintsPerRun = 2000;
juce::String onlyControl, onlyWay;
float onlyScale = 0.0f;

__attribute__ ((noinline)) void paintRepeatedly (juce::Component& component, juce::Graphics& g)
{
    for (int i = 0; i < paintsPerRun; ++i)
        component.paintEntireComponent (g, false);
}

double microsecondsPerPaint (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false); // the first paint composes the cache
    const auto start = std::chrono::steady_clock::now();
    paintRepeatedly (component, g);
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / paintsPerRun;
}

void report (const char* name, juce::Component& component, const std::function<void (bool)>& setCached)
{
    if (onlyControl.isNotEmpty() && ! juce::String (name).contains (onlyControl))
        return;
    for (const float scale : { 1.0f, 1.5f })
    {
        if (onlyScale > 0.0f && scale != onlyScale)
            continue;
        auto timed = [&] (bool cached) {
            if (onlyWay.isNotEmpty() && onlyWay != (cached ? "cached" : "direct"))
                return 0.0;
            setCached (cached);
            return microsecondsPerPaint (component, scale);
        };
        const auto direct = timed (false);
        const auto cached = timed (true);
        std::printf ("%-28s scale %.1f   direct %7.1f us   cached %7.1f us\n", name, scale, direct, cached);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1)
        paintsPerRun = std::max (1, std::atoi (argv[1]));
    if (argc > 2)
        onlyControl = argv[2];
    if (argc > 3)
        onlyWay = argv[3];
    if (argc > 4)
        onlyScale = (float) std::atof (argv[4]);
    const juce::ScopedJuceInitialiser_GUI gui;
    using namespace zorel;

    zorelui::visualEffects.knobShadows = true;
    ZorelModulationKnob knob ("Cutoff", ZorelModulationKnob::ValueMode::Linear);
    knob.configureModulationDisplay (1.0f, 1.0f);
    knob.setKnobSize (1);
    knob.setSize (60, 68);
    knob.primarySlider.setRange (0.0, 1.0, 0.0001);
    knob.primarySlider.setValue (0.4, juce::dontSendNotification);
    knob.applyModulationRangeMode (0.3f);
    knob.liveValue = 0.55f;
    report ("modulation knob, medium", knob, [&] (bool cached) { knob.setArtCached (cached); });

    ZorelControlKnobContinuous large ("Mix");
    large.setSize (104, 116);
    report ("continuous knob, large", large, [&] (bool cached) { large.setArtCached (cached); });

    GrainCloudPanel panel;
    panel.setSize (296, 200);
    report ("pan/width bar", panel.panWidthBar, [&] (bool cached) { panel.panWidthBar.setArtCached (cached); });
    report ("macro Y rail", panel.macroYRail, [&] (bool cached) {
        panel.macroYRail.style.cachedArt = cached;
        panel.macroYRail.style.art.reset();
    });

    ZorelActivityLedButton led ("Shelf");
    led.setSize (34, 30);
    led.setToggleState (true, juce::dontSendNotification);
    report ("on/off switch", led, [&] (bool cached) { led.setArtCached (cached); });
    return 0;
}
