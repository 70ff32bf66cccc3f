#pragma once

#include <memory>
#include <string>
#include <vector>

#include "domain/MarkerMap.h"
#include "panels/workbench/MaterialWaveformWindow.h"
#include "processor/material/PreparedMaterialFixtures.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"

namespace zorel::test
{
// Two seconds of clicks at known frames, decoded from a WAV written here, so
// the window edits the markers of a real prepared material.
inline std::shared_ptr<const PreparedMaterial> clickMaterial()
{
    static std::shared_ptr<const PreparedMaterial> material = [] {
        TempFolder temp;
        const auto file = temp / "clicks.wav";
        EXPECT_TRUE (writeWav (file, ThreeClicks::audio(), ThreeClicks::rate));
        return std::shared_ptr<const PreparedMaterial> (decodeFile (file));
    }();
    return material;
}

inline domain::MaterialMarkerState markersAt (std::initializer_list<double> positions, bool automatic = false)
{
    domain::MaterialMarkerState state;
    for (const double p : positions)
        state.markers.push_back ({ p, automatic });
    return state;
}

// A window of 420 x 140 px: wave area (5, 15, 398, 110), centre line 70, right
// column centre 409, bottom strip 125..137, minimum-length track 80..120.
class WaveformWindowTest : public GuiTest
{
protected:
    static constexpr int width = 420, height = 140;

    WaveformWindowTest()
    {
        window.setSize (width, height);
        window.onMarkersChanged = [this] (const domain::MaterialMarkerState& state, bool starts) {
            log.push_back (starts ? "markers+" : "markers");
            reported.push_back (state);
        };
        window.onTrimChanged = [this] (float, float) { log.push_back ("trim"); };
        window.onProbeChanged = [this] (float value) {
            log.push_back ("probe");
            probes.push_back (value);
        };
        window.onEmptyClicked = [this] { log.push_back ("empty"); };
        window.onAdjustBegin = [this] { log.push_back ("begin"); };
    }

    void load (const domain::MaterialMarkerState& state, float trimStart = 0.0f, float trimEnd = 1.0f,
               MaterialWaveformWindow::WaveformOverlay overlay = {})
    {
        const auto material = clickMaterial();
        window.setMarkerState (state, material);
        window.setHasMaterial (true);
        window.setMaterialLength (material->asset->buffer.getNumSamples());
        window.setOverview (material->overviewMin, material->overviewMax);
        window.setOverlay (trimStart, trimEnd, overlay);
    }

    // The lane column of a marker at a position inside the trim.
    int columnOf (double position, float trimStart = 0.0f, float trimEnd = 1.0f) const
    {
        return WaveformGeometry::of (width, height).columnOf ((position - trimStart) / (trimEnd - trimStart));
    }

    MaterialWaveformWindow window;
    std::vector<std::string> log;
    std::vector<float> probes;
    std::vector<domain::MaterialMarkerState> reported;
};
} // namespace zorel::test
