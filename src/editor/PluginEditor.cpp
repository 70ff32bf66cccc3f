#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

namespace zorel
{
ZorelAudioProcessorEditor::ZorelAudioProcessorEditor (ZorelAudioProcessor& owner)
    : AudioProcessorEditor (owner), zorelProcessor (owner)
{
    zorelProcessor.getEngine().setEditorListening (true);
    zorelProcessor.setMetersEnabled (true);
    setSize (designWidth, designHeight);
}

ZorelAudioProcessorEditor::~ZorelAudioProcessorEditor()
{
    zorelProcessor.getEngine().setEditorListening (false);
    zorelProcessor.setMetersEnabled (false);
}

void ZorelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1a17));
    g.setColour (juce::Colour (0xffe0a040));
    g.setFont (28.0f);
    g.drawText ("Zorel", getLocalBounds().removeFromTop (80), juce::Justification::centred);
}
} // namespace zorel
