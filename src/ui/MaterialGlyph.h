#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "domain/MaterialMarkerState.h"

namespace zorel
{
// A layer's round token: dark disc, state ring, optional halo, the solo pulse,
// and the layer's art or, for missing media, the warning sign.
struct MaterialGlyph
{
    // `component` gives the instance accent. The solo pulse reads the editor's
    // clock (zorelui::environment::nowSeconds) at every call, so it animates as
    // often as the owner repaints.
    static void draw (const juce::Component* component, juce::Graphics& g, juce::Rectangle<float> bounds, int glyphId,
                      domain::MaterialPlaybackState playbackState, bool loaded, bool selected, bool highlighted,
                      bool secondaryHighlight, bool missing);

    // 0.5 + 0.5 sin (0.009 t) for t milliseconds: a period of about 698 ms.
    static float pulseAt (double milliseconds);
};
} // namespace zorel
