// Paints the EQ panel, its curve and the grain envelope into an image, each
// with its static art drawn directly and copied from its cache, at 100 % and
// 150 %, and prints the time per paint:
//
//   zorel_effect_art_bench [PAINTS [direct|cached [CASE [SCALE]]]]
//
// PAINTS defaults to 2000; the others narrow the run to one way, the cases whose
// name contains CASE and one scale, e.g. for instruction counts that do not
// depend on the machine's load:
//
//   valgrind --tool=callgrind --toggle-collect='*paintTimes*' zorel_effect_art_bench 200 cached curve 1.5
//
// Run it under xvfb-run.
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/effects/FX_Eq.h"
#include "panels/performance/ZoruveziEnvelopeControl.h"
#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationSelection.h"

namespace
{
// The paints alone, kept out of line so that a profiler can collect just them.
[[gnu::noinline]] double paintTimes (juce::Graphics& g, const std::function<void (juce::Graphics&)>& paint, int paints)
{
    const auto start = juce::Time::getHighResolutionTicks();
    for (int i = 0; i < paints; ++i)
        paint (g);
    const auto ticks = juce::Time::getHighResolutionTicks() - start;
    return juce::Time::highResolutionTicksToSeconds (ticks) * 1.0e6 / paints;
}

double microsecondsPerPaint (juce::Component& component, const std::function<void (juce::Graphics&)>& paint,
                             float scale, int paints)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale) + 1,
                       juce::roundToInt ((float) component.getHeight() * scale) + 1, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g); // composes the cache, outside the count
    return paintTimes (g, paint, paints);
}
} // namespace

int main (int argc, char** argv)
{
    const int paints = argc > 1 ? std::max (1, std::atoi (argv[1])) : 2000;
    const juce::String way = argc > 2 ? argv[2] : "";
    const juce::String only = argc > 3 ? argv[3] : "";
    const float onlyScale = argc > 4 ? (float) std::atof (argv[4]) : 0.0f;
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("zorel-effect-art-bench-" + juce::Uuid().toString());
    sandbox.createDirectory();
    ::setenv ("ZOREL_LIBRARY_ROOT", sandbox.getChildFile ("library").getFullPathName().toRawUTF8(), 1);
    ::setenv ("ZOREL_SETTINGS_FILE", sandbox.getChildFile ("settings.xml").getFullPathName().toRawUTF8(), 1);
    sandbox.getChildFile ("settings.xml").replaceWithText ("<ZorelSettings checkForUpdatesOnStartup=\"0\"/>");

    {
        zorel::ZorelAudioProcessor processor;
        zorel::ModulationSelection selection;
        zorel::FX_Eq eq (processor.getParameterTree(), &processor.getModulationModel(), &selection);
        eq.setSize (114, 156);
        zorel::ZoruveziEnvelopeControl envelope;
        envelope.setSize (98, 32);
        envelope.fadeInSlider.setValue (0.4);
        envelope.fadeOutSlider.setValue (0.7);
        envelope.shapeCombo.setSelectedItemIndex (3);

        struct Case
        {
            const char* name;
            juce::Component& component;
            zorel::DeviceScaleArtImage& art;
            std::function<void (juce::Graphics&)> paint;
        };
        const Case cases[] = {
            { "EQ panel", eq, eq.captions, [&eq] (juce::Graphics& g) { eq.paint (g); } },
            { "EQ curve", eq.curve, eq.curve.grid, [&eq] (juce::Graphics& g) { eq.curve.paint (g); } },
            { "envelope", envelope, envelope.plate, [&envelope] (juce::Graphics& g) { envelope.paint (g); } },
        };
        std::printf ("%-18s %6s %12s %12s\n", "paint of", "scale", "direct us", "cached us");
        for (const auto& c : cases)
            for (const float scale : { 1.0f, 1.5f })
            {
                if (! juce::String (c.name).containsIgnoreCase (only) || (onlyScale > 0.0f && scale != onlyScale))
                    continue;
                double direct = 0.0, cached = 0.0;
                if (way != "cached")
                {
                    c.art.setDrawnDirectly (true);
                    direct = microsecondsPerPaint (c.component, c.paint, scale, paints);
                }
                if (way != "direct")
                {
                    c.art.setDrawnDirectly (false);
                    cached = microsecondsPerPaint (c.component, c.paint, scale, paints);
                }
                std::printf ("%-18s %6.1f %12.2f %12.2f\n", c.name, scale, direct, cached);
            }
    }
    sandbox.deleteRecursively();
    return 0;
}
