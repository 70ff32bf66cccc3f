#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "params/ParameterCatalog.h"

ZorelAudioProcessor::ZorelAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "PARAMETERS", zorel::params::createParameterLayoutFromCatalog())
{
}

ZorelAudioProcessor::~ZorelAudioProcessor() = default;

void ZorelAudioProcessor::prepareToPlay (double, int) {}

void ZorelAudioProcessor::releaseResources() {}

void ZorelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
}

bool ZorelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                          : layouts.getMainOutputChannelSet();
    return mainOutput == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* ZorelAudioProcessor::createEditor()
{
    return new ZorelAudioProcessorEditor (*this);
}

void ZorelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void ZorelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZorelAudioProcessor();
}
