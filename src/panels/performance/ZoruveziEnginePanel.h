#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/PanelFrame.h"
#include "panels/performance/SchedulerControls.h"
#include "panels/performance/ZoruveziDirectionControl.h"
#include "panels/performance/ZoruveziEnvelopeControl.h"
#include "ui/ZorelActivityLedButton.h"
#include "ui/ZorelModulationKnob.h"

namespace zorel
{
// The scheduler section of the performance column: the scheduler block in the
// middle, the global Probe and Fragment offsets beside it and Mag and Pitch a row
// lower, the Fragment mode LED, the grain envelope and the drift slider, joined
// by thin traces. It holds no parameter state; the editor attaches and binds
// every control. Message thread only.
class ZoruveziEnginePanel : public PanelFrame
{
public:
    ZoruveziEnginePanel();
    ~ZoruveziEnginePanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The scheduler's width for a panel width.
    static int schedulerWidthFor (int panelWidth);

    SchedulerControls scheduler;
    ZorelModulationKnob probeKnob { "Probe", ZorelModulationKnob::ValueMode::Centred };
    ZorelModulationKnob magKnob { "Mag", ZorelModulationKnob::ValueMode::Centred };
    ZorelModulationKnob fragmentKnob { "Fragment", ZorelModulationKnob::ValueMode::Centred };
    ZorelActivityLedButton unifiedButton { "UNI" };
    ZoruveziEnvelopeControl envelope;
    ZorelModulationKnob pitchKnob { "Pitch", ZorelModulationKnob::ValueMode::Centred };
    ZoruveziDirectionControl directionControl;

private:
    // A child's point in the panel's coordinates.
    juce::Point<float> inPanel (const juce::Component& child, juce::Point<float> local) const;
    juce::Point<float> dialOf (const ZorelControlKnobBase& knob) const;
    juce::Point<float> unifiedLedCentre() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoruveziEnginePanel)
};
} // namespace zorel
