#pragma once

// A real processor's parameter tree, undo history and modulation model with an
// editor's selection: what the effects rack and its panels are built on.

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationSelection.h"
#include "support/ui/MouseDrivers.h"

namespace zorel::test
{
struct EffectPanelRig
{
    ZorelAudioProcessor processor;
    juce::AudioProcessorValueTreeState& parameters = processor.getParameterTree();
    ModulationModel& model = processor.getModulationModel();
    juce::UndoManager& undo = processor.getUndoManager();
    ModulationSelection selection;

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *parameters.getParameter (id); }

    float value (const juce::String& id) { return parameters.getRawParameterValue (id)->load(); }

    // As a host would automate it, from the message thread.
    void set (const juce::String& id, float plainValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    // Writes pending parameter values into the tree, so they become undo steps now.
    void flush() { parameters.copyState(); }
};
} // namespace zorel::test
