#include "panels/performance/SelectorPanel.h"

namespace zorel
{
SelectorPanel::SelectorPanel() : PanelFrame ("SelectorPanel")
{
    addChildComponent (selectionSlider);
    addChildComponent (randomnessSlider);
    addChildComponent (droneButton);
}

SelectorPanel::~SelectorPanel() = default;

juce::Point<float> SelectorPanel::glyphCentre (int layer) const
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto radius = 0.4f * static_cast<float> (juce::jmin (getWidth(), getHeight()));
    const auto angle = juce::MathConstants<float>::twoPi * static_cast<float> (layer) / static_cast<float> (numLayers);
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
}

int SelectorPanel::hitLayerGlyph (juce::Point<float> position) const
{
    for (int layer = 0; layer < numLayers; ++layer)
        if (glyphCentre (layer).getDistanceFrom (position) <= 20.0f)
            return layer;
    return -1;
}
} // namespace zorel
