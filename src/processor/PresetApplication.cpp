#include "processor/PluginProcessor.h"

#include "processor/HostState.h"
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
    HostStateRestore restore;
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
                           {
                               prepareParameters (prepared, getParameters());
                               prepared.restore = readHostStateRestore (*this, copy, sourceFile);
                           }
                           done.signal();
                       });
    done.wait (-1);

    if (! prepared.canonical.isValid())
    {
        error = prepared.error;
        return false;
    }

    // Writing every parameter one after the other would link each one against
    // values that are about to be replaced; the record is rebuilt once instead.
    linkingSuspended.store (true);
    for (const auto& [parameter, value] : prepared.values)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    reseedLinkingState();
    linkingSuspended.store (false);

    modulation.restoreHistoryState (prepared.canonical.getChildWithName ("modulation").createCopy());
    if (prepared.restore.instanceColourId)
        setInstanceColourId (*prepared.restore.instanceColourId);
    if (const auto& presentation = prepared.restore.presentation)
        recordCurrentPreset (presentation->file, presentation->cleanFingerprint, presentation->name);
    else
        recordCurrentPreset (sourceFile, createPresetFingerprint(), {});
    return true;
}
} // namespace zorel
