/*
 * Finds, sets and lists the parameters of a hosted instance. Setting goes through the lookup by
 * hashed id, so an unknown id throws before anything changes. Listing walks the same parameters
 * but prints the ids the host sees.
 */
#include "Parameters.h"

#include "ParameterIds.h"
#include "ToolError.h"

namespace zorel_render
{
juce::HostedAudioProcessorParameter& findParameter (juce::AudioPluginInstance& instance, const juce::String& pluginParameterId)
{
    // The host holds the id as decimal text, so the hash is compared as a string.
    const auto wanted = juce::String (vst3ParameterIdFor (pluginParameterId));

    for (int i = 0; i < instance.getParameters().size(); ++i)
        if (auto* parameter = instance.getHostedParameter (i); parameter != nullptr && parameter->getParameterID() == wanted)
            return *parameter;

    throw ToolError ("the plug-in has no parameter '" + pluginParameterId + "' (VST3 id " + wanted + ")");
}

juce::String applyAssignment (juce::AudioPluginInstance& instance, const ParameterAssignment& assignment)
{
    auto& parameter = findParameter (instance, assignment.id);

    // Text goes through the plug-in's own parser; a normalised value is read as a plain number.
    const auto normalised = assignment.normalised ? (float) assignment.value.getDoubleValue()
                                                  : parameter.getValueForText (assignment.value);

    // Out-of-range input is clamped, so 1.5 is set as 1.0.
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));

    // Value and text are read back from the parameter, so the log shows what it now holds rather
    // than what was asked for.
    return "set " + assignment.id + " to " + juce::String (parameter.getValue(), 6) + " (\""
         + parameter.getCurrentValueAsText() + "\")";
}

juce::String parametersAsJson (juce::AudioPluginInstance& instance)
{
    juce::StringArray lines;

    for (int i = 0; i < instance.getParameters().size(); ++i)
    {
        auto* parameter = instance.getHostedParameter (i);

        if (parameter == nullptr)
            continue;

        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("index", parameter->getParameterIndex());
        // This is the hashed id in decimal, not the string id that findParameter takes.
        entry->setProperty ("id", parameter->getParameterID());
        entry->setProperty ("name", parameter->getName (1024));
        entry->setProperty ("default", (double) parameter->getDefaultValue());
        entry->setProperty ("value", (double) parameter->getValue());
        entry->setProperty ("text", parameter->getCurrentValueAsText());
        entry->setProperty ("automatable", parameter->isAutomatable());

        // The var takes over the released object and frees it.
        lines.add ("  " + juce::JSON::toString (juce::var (entry.release()), true));
    }

    return "[\n" + lines.joinIntoString (",\n") + "\n]\n";
}
} // namespace zorel_render
