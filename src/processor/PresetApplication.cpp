#include "processor/PluginProcessor.h"

#include "processor/PresetState.h"

namespace zorel
{
namespace
{
// The plain values a preset state gives each parameter, decided off the message
// thread. A parameter the state does not name goes back to its default.
struct PreparedParameters
{
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;
};

PreparedParameters prepareParameters (const juce::ValueTree& state, const juce::Array<juce::AudioProcessorParameter*>& all)
{
    PreparedParameters prepared;
    for (auto* p : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const auto stored = state.getChildWithProperty ("id", ranged->getParameterID());
        const float value = stored.isValid() && stored.hasType ("PARAM")
                                ? static_cast<float> (static_cast<double> (stored.getProperty ("value")))
                                : ranged->convertFrom0to1 (ranged->getDefaultValue());
        prepared.values.emplace_back (ranged, value);
    }
    return prepared;
}
} // namespace

bool ZorelAudioProcessor::applyPresetState (const juce::ValueTree& state, const juce::File& sourceFile,
                                            juce::String& error, bool)
{
    if (! state.isValid())
    {
        error = "Preset file is invalid.";
        return false;
    }

    PreparedParameters prepared;
    juce::WaitableEvent done;
    const auto all = getParameters();
    workerPool.addJob ([&]
                       {
                           prepared = prepareParameters (state, all);
                           done.signal();
                       });
    done.wait (-1);

    // Writing every parameter one after the other would link each one against
    // values that are about to be replaced; the record is rebuilt once instead.
    linkingSuspended.store (true);
    for (const auto& [parameter, value] : prepared.values)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    reseedLinkingState();
    linkingSuspended.store (false);

    const auto name = state.getProperty ("name").toString();
    recordCurrentPreset (sourceFile, createPresetFingerprint(), name);
    return true;
}

void ZorelAudioProcessor::recordCurrentPreset (const juce::File& file, const juce::String& cleanFingerprint,
                                               const juce::String& name)
{
    {
        const juce::ScopedLock lock (materialLock);
        currentPresetFile = file;
        currentPresetFingerprint = cleanFingerprint;
        if (name.isNotEmpty())
            currentPresetName = name;
        else
            currentPresetName = file == juce::File() ? juce::String ("INIT MATERIAL STUDY") : file.getFileNameWithoutExtension();
    }
    parameterChangeCounter.fetch_add (1);
}

juce::String ZorelAudioProcessor::createPresetFingerprint()
{
    const juce::ScopedLock lock (materialLock);
    auto state = parameterSnapshot (parameters, getParameters());
    state.setProperty ("version", presetStateVersion, nullptr);
    return state.toXmlString();
}

juce::String ZorelAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock (materialLock);
    return currentPresetName;
}

void ZorelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state ("PARAMETERS");
    {
        const juce::ScopedLock lock (materialLock);
        state = parameterSnapshot (parameters, getParameters());
    }
    state.setProperty ("version", presetStateVersion, nullptr);
    state.setProperty ("kind", "host-state", nullptr);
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
