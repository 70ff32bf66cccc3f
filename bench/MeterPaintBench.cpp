// Paints the level meter of each role many times into an image at 100 % and 150 %,
// with a chord's levels that move a little every frame, and prints the time per
// paint of the whole meter (the worst case: a frame repaints only what changed).
//
//   zorel_meter_bench [PAINTS [ROLE [PERCENT [PHASE]]]]
//
// ROLE ("output" or "compressor") and PERCENT (100 or 150) pick one case, for a
// run under valgrind --tool=callgrind, whose counts do not depend on the load.
// PHASE (0 to 1, default 0) puts the meter's origin that far into a device
// pixel, as the editor's scaled panels do (at 150 % the output meter begins at
// x = 1321.5).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/effects/OutputLevelMeter.h"

int main (int argc, char** argv)
{
    const int paints = argc > 1 ? std::max (1, std::atoi (argv[1])) : 2000;
    const juce::ScopedJuceInitialiser_GUI juce;

    struct Meter
    {
        const char* name;
        zorel::OutputLevelMeter::Role role;
        int width, height;
    } meters[] = { { "output", zorel::OutputLevelMeter::Role::output, 20, 236 },
                   { "compressor", zorel::OutputLevelMeter::Role::compressor, 24, 68 } };

    const char* onlyRole = argc > 2 ? argv[2] : nullptr;
    const int onlyPercent = argc > 3 ? std::atoi (argv[3]) : 0;
    const float phase = argc > 4 ? juce::jlimit (0.0f, 1.0f, (float) std::atof (argv[4])) : 0.0f;
    for (const auto& m : meters)
        for (const float scale : { 1.0f, 1.5f })
        {
            if ((onlyRole != nullptr && std::strcmp (onlyRole, m.name) != 0)
                || (onlyPercent != 0 && onlyPercent != juce::roundToInt (scale * 100.0f)))
                continue;
            zorel::OutputLevelMeter meter (m.role);
            meter.setSize (m.width, m.height);
            meter.stageSwitch().setToggleState (true, juce::dontSendNotification);
            juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) m.width * scale + phase),
                               (int) std::ceil ((float) m.height * scale + phase), true);
            const auto paintOnce = [&] (int i)
            {
                // Peaks into the orange band, a little different each frame, and some reduction.
                const auto wobble = 0.02f * static_cast<float> (i % 7);
                meter.updateLevels (0.55f + wobble, 0.5f + wobble, 2.0f + wobble);
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale).translated (phase, phase));
                meter.paint (g);
            };
            for (int i = 0; i < 20; ++i)
                paintOnce (i);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < paints; ++i)
                paintOnce (i);
            const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
            std::printf ("%-10s %3dx%-3d at %3d %%, %.2f px in: %8.2f us per paint\n", m.name, m.width, m.height,
                         juce::roundToInt (scale * 100.0f), (double) phase, elapsed.count() / paints);
        }
    return 0;
}
