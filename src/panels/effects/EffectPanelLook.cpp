/*
 * Stateless helpers for the look that effect panels share. A panel derives a band from its width,
 * then hands that band to the body painting and the toggle placement, so both line up on one
 * centre. The others act on what they are given: a component's opacity or properties, a knob to
 * bind, or a parameter tree to start an undo step on.
 */
#include "panels/effects/EffectPanelLook.h"

#include "ui/ZorelModulationKnob.h"
#include "ui/ZorelTheme.h"

namespace zorel::effectpanel
{
DrawingBand centredBand (int panelWidth, int maximumWidth)
{
    const int w = juce::jmax (0, juce::jmin (panelWidth, maximumWidth));
    // A panel 181 wide with a maximum of 100 gives w 100, offset 40 and centre 90.
    const int offset = (panelWidth - w) / 2;
    return { offset, w, offset + w / 2 };
}

DrawingBand fullBand (int panelWidth)
{
    return centredBand (panelWidth, panelWidth);
}

void paintBody (juce::Graphics& g, const DrawingBand& band)
{
    const auto x = (float) band.offset;
    const auto w = (float) band.width;
    g.setColour (zorelui::color::panelBottom);
    g.fillRoundedRectangle (x + 1.0f, 6.0f, juce::jmax (0.0f, w - 2.0f), 132.0f, 2.0f);
    g.setColour (zorelui::color::border);
    // The half-unit stroke is centred at 1.25, so its outer edge meets the fill's edge at 1.
    g.drawRoundedRectangle (x + 1.25f, 6.25f, juce::jmax (0.0f, w - 2.5f), 131.5f, 2.0f, 0.5f);
}

juce::Rectangle<int> toggleBounds (const DrawingBand& band)
{
    return { band.centre - toggleSize / 2, toggleTop, toggleSize, toggleSize };
}

void setAlpha (juce::Component& component, float alpha)
{
    if (component.getAlpha() != alpha)
        component.setAlpha (alpha);
}

void setDiscoveryTarget (juce::Component& component, int target)
{
    component.getProperties().set (modulationDiscoveryTargetIndexProperty, target);
}

std::unique_ptr<ModulationTargetBinding> bindKnob (juce::AudioProcessorValueTreeState& parameters,
                                                   ModulationModel& model, ModulationSelection& selection,
                                                   ZorelModulationKnob& knob, int target)
{
    return std::make_unique<ModulationTargetBinding> (parameters, model, selection, knob,
                                                      static_cast<ModulationTarget> (target));
}

void beginNamedStep (juce::AudioProcessorValueTreeState& parameters, const juce::String& name)
{
    // The returned copy is dropped; the call is made for its flush.
    parameters.copyState();
    if (parameters.undoManager != nullptr)
        parameters.undoManager->beginNewTransaction (name);
}
} // namespace zorel::effectpanel
