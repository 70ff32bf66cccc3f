#include "panels/performance/PerformancePanel.h"

namespace zorel
{
namespace
{
constexpr int selectorTarget = 67; // "Conduit / Selection"
} // namespace

PerformancePanel::PerformancePanel() : PanelFrame ("PerformancePanel")
{
    addAndMakeVisible (setupPanel);
    addAndMakeVisible (headerPanel);
    addAndMakeVisible (selectorPanel);
    selectorPanel.extraHeight = 15;
    addAndMakeVisible (zoruveziPanel);
    addAndMakeVisible (grainCloudPanel);
    listenToSliders (*this);
}

PerformancePanel::~PerformancePanel() = default;

void PerformancePanel::listenToSliders (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            slider->addListener (this);
        listenToSliders (*child);
    }
}

void PerformancePanel::resized()
{
    auto area = getLocalBounds();
    setupPanel.setBounds (area.removeFromTop (26));
    area.removeFromTop (2);
    headerPanel.setBounds (area.removeFromTop (69));
    selectorPanel.setBounds (area.removeFromTop (area.getHeight() / 4));
    zoruveziPanel.setBounds (area.removeFromTop (area.getHeight() / 2));
    grainCloudPanel.setBounds (area);
}

ModulationControlView* PerformancePanel::modulationViewFor (int target)
{
    if (target == selectorTarget)
        return &selectorPanel.materialSelector;

    auto& engine = zoruveziPanel;
    switch (target)
    {
        case 12: return &engine.probeKnob;
        case 13: return &engine.magKnob;
        case 14: return &engine.fragmentKnob;
        case 15: return &engine.pitchKnob;
        case 68: return &engine.scheduler.densityKnob;
        case 69: return &engine.scheduler.characterKnob;
        default: return nullptr;
    }
}

void PerformancePanel::sliderDragStarted (juce::Slider* slider)
{
    heldSliders.insert (slider);
}

void PerformancePanel::sliderDragEnded (juce::Slider* slider)
{
    heldSliders.erase (slider);
}

void PerformancePanel::endOpenGestures()
{
    grainCloudPanel.outputMeter.endOpenGestures();
    // The mouse-up releases the slider's drag notification, which ends the gesture.
    const auto held = heldSliders;
    for (auto* slider : held)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent up (source, {}, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation,
                                   juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                   juce::MouseInputSource::defaultTiltY, slider, slider, now, {}, now, 1, false);
        slider->mouseUp (up);
    }
    heldSliders.clear();
    // The envelope's fades are carried by sliders outside the component tree.
    zoruveziPanel.envelope.endGesture();
}
} // namespace zorel
