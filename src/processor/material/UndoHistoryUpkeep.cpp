#include "processor/PluginProcessor.h"

// The undo history belongs to the message thread: the editor reads it there, and
// the undo manager is not thread-safe. A clear asked for elsewhere waits as a
// flag; while it waits, no material or preset step may be undone or redone.
namespace zorel
{
void ZorelAudioProcessor::clearUndoHistory()
{
    const juce::ScopedLock lock (materialLock);
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Pending parameter values would otherwise land in the cleared history.
        parameters.copyState();
        undoManager.clearUndoHistory();
        pendingUndoClear = false;
        return;
    }
    pendingUndoClear = true;
    triggerAsyncUpdate();
}

void ZorelAudioProcessor::maintainUndoHistory()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    const juce::ScopedLock lock (materialLock);
    if (pendingUndoClear)
        clearUndoHistory();
}

ProcessorUndoManager& ZorelAudioProcessor::getUndoManager()
{
    maintainUndoHistory();
    return undoManager;
}
} // namespace zorel
