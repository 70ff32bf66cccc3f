#include "processor/PluginProcessor.h"

#include "processor/PresetState.h"

namespace zorel
{
namespace
{
// The plain values a canonical tree gives the parameters, decided off the message
// thread; the canonical form holds one value per parameter.
struct PreparedPreset
{
    juce::ValueTree canonical;
    juce::String error;
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;
};

void prepareParameters (PreparedPreset& prepared, const juce::Array<juce::AudioProcessorParameter*>& all)
{
    for (auto* p : all)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto stored = prepared.canonical.getChildWithProperty ("id", ranged->getParameterID());
            prepared.values.emplace_back (ranged, static_cast<float> (static_cast<double> (stored.getProperty ("value"))));
        }
}
} // namespace

bool ZorelAudioProcessor::applyPresetState (const juce::ValueTree& state, const juce::File& sourceFile,
                                            juce::String& error, bool)
{
    PreparedPreset prepared;
    juce::WaitableEvent done;
    const auto copy = state.createCopy();
    workerPool.addJob ([&]
                       {
                           prepared.canonical = canonicalPresetState (copy, prepared.error);
                           if (prepared.canonical.isValid())
                               prepareParameters (prepared, getParameters());
                           done.signal();
                       });
    done.wait (-1);

    if (! prepared.canonical.isValid())
    {
        error = prepared.error;
        return false;
    }

    {
        const juce::ScopedLock lock (materialLock);
        linkingSuspended = true;
        for (const auto& [parameter, value] : prepared.values)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        seedEqFrequencyCache();
        linkingSuspended = false;
        modulation.restoreHistoryState (prepared.canonical.getChildWithName ("modulation").createCopy());
    }

    recordCurrentPreset (sourceFile, createPresetFingerprint(), {});
    return true;
}

void ZorelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (materialLock);
    auto state = createPresetState();
    state.setProperty ("kind", hostStateKind, nullptr);
    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZorelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::String error;
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName ("PARAMETERS"))
    {
        juce::Logger::writeToLog ("Could not restore host state: the saved state is not readable.");
        return;
    }
    if (! applyPresetState (juce::ValueTree::fromXml (*xml), {}, error, false))
        juce::Logger::writeToLog ("Could not restore host state: " + error);
}
} // namespace zorel
