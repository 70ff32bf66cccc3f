/*
 * Moves an instance's state to and from a file as an opaque blob, throwing when there is nothing
 * usable to move.
 */
#include "StateFiles.h"

#include "ToolError.h"

namespace zorel_render
{
void saveState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);

    // Checked before writing, so an empty state leaves an earlier file untouched.
    if (state.isEmpty())
        throw ToolError ("the plug-in returned an empty state");

    if (! file.replaceWithData (state.getData(), state.getSize()))
        throw ToolError ("cannot write " + file.getFullPathName());
}

void loadState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    juce::MemoryBlock state;

    // An empty file is refused too, before the instance is changed.
    if (! file.existsAsFile() || ! file.loadFileAsData (state) || state.isEmpty())
        throw ToolError ("cannot read a state from " + file.getFullPathName());

    instance.setStateInformation (state.getData(), (int) state.getSize());
}
} // namespace zorel_render
