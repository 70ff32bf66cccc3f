#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "domain/MaterialMarkerState.h"

namespace zorel
{
// The workbench's layer glyph at the panel's left edge: shows the edited layer
// and its playback state, steps through the six layers by vertical drag (one
// layer per 24 units, up counts up) or by the wheel, and hands presses with
// Shift, Ctrl, Cmd or the right button to its owner instead of dragging.
class MaterialLayerOrnament : public juce::Component, public juce::SettableTooltipClient
{
public:
    MaterialLayerOrnament();
    ~MaterialLayerOrnament() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    static constexpr int unitsPerLayer = 24;

    std::function<void (int layer)> onLayerSelected;
    std::function<void (int layer, juce::ModifierKeys mods)> onModifierClick;

    int layer = 0;
    int dragStartLayer = 0;
    bool dragging = false;
    domain::MaterialPlaybackState playbackState = domain::MaterialPlaybackState::active;
    bool hasMaterial = false;
    // Set by the editor's drop preview: a pending drop would fill this layer.
    bool dropTarget = false;

private:
    void select (int candidate);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaterialLayerOrnament)
};
} // namespace zorel
