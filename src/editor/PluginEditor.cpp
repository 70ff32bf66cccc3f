#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

namespace zorel
{
ZorelAudioProcessorEditor::ZorelAudioProcessorEditor (ZorelAudioProcessor& processor)
    : AudioProcessorEditor (processor)
{
    setSize (designWidth, designHeight);
}

ZorelAudioProcessorEditor::~ZorelAudioProcessorEditor() = default;

void ZorelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1a17));
    g.setColour (juce::Colour (0xffe0a040));
    g.setFont (28.0f);
    g.drawText ("Zorel", getLocalBounds().removeFromTop (80), juce::Justification::centred);
}
} // namespace zorel
