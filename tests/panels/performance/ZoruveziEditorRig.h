#pragma once

// The running editor on a real processor, reached at its Zoruvezi Engine panel,
// with plain-value access to the parameters the panel edits.

#include <memory>

#include "editor/PluginEditor.h"
#include "panels/performance/ZoruveziEnginePanel.h"
#include "processor/PluginProcessor.h"
#include "support/ui/GuiTest.h"

namespace zorel::test
{
class ZoruveziEditorTest : public GuiTest
{
protected:
    ZoruveziEditorTest() { zorelui::visualEffects.knobShadows = false; }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    // Host automation: the value in the parameter's own units.
    void automate (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float value (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
    bool on (const juce::String& id) { return parameter (id).getValue() >= 0.5f; }
    int choice (const juce::String& id) { return juce::roundToInt (value (id)); }

    ZorelAudioProcessor processor;
    std::unique_ptr<ZorelAudioProcessorEditor> editor = std::make_unique<ZorelAudioProcessorEditor> (processor);
    ZoruveziEnginePanel& panel = editor->getPerformancePanel()->zoruveziPanel;
    SchedulerControls& scheduler = panel.scheduler;
};
} // namespace zorel::test
