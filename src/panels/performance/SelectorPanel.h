#pragma once

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/PanelFrame.h"
#include "processor/material/LayerEditingController.h"

namespace zorel
{
// The material selector ring: which layer plays, how randomly, and the drone switch.
class SelectorPanel : public PanelFrame
{
public:
    static constexpr int numLayers = 6;
    static constexpr int triggerArcSteps = 91;

    SelectorPanel();
    ~SelectorPanel() override;

    // 0 to 5 for the first layer glyph whose centre lies within 20 pixels of the point, else -1.
    int hitLayerGlyph (juce::Point<float> position) const;

    juce::Slider selectionSlider { "material_selector" };
    juce::Slider randomnessSlider { "material_randomness" };
    juce::ToggleButton droneButton { "drone_mode" };

    std::function<void (int)> onSelectLayer;
    std::function<void (int, LayerAction)> onLayerAction;
    std::function<void (int, juce::Component&)> onLayerMenu;

    std::array<float, triggerArcSteps> triggerArc {};
    std::array<float, numLayers> ledLevel {};
    std::array<double, numLayers> flashStartMs {};
    std::array<double, numLayers> flashDurationMs {};
    std::array<int, numLayers> playbackState {};
    std::array<bool, numLayers> loaded {};
    std::array<bool, numLayers> mediaMissing {};
    std::array<bool, numLayers> dropPreviewLayers {};
    int selectedLayer = 0;
    int ringExtension = 0;

private:
    juce::Point<float> glyphCentre (int layer) const;
};
} // namespace zorel
