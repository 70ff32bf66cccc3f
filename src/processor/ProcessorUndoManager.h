#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "processor/modulation/ModulationModel.h"

namespace zorel
{
// The processor's one undo history. An undo or redo replays a whole step change by
// change; the replay runs inside the modulation model's Replay, so a step of
// several modulation changes reaches the engine once, whole. Undo and redo through
// this type: the framework's versions are not virtual.
class ProcessorUndoManager : public juce::UndoManager
{
public:
    void setModulationModel (ModulationModel* m) noexcept { model = m; }

    // False when there was no step, or when the step failed: the framework then
    // drops the whole history yet answers true. A step that really went always
    // leaves itself behind to redo (or, after a redo, to undo).
    bool undo() { return replay ([this] { return juce::UndoManager::undo() && canRedo(); }); }
    bool redo() { return replay ([this] { return juce::UndoManager::redo() && canUndo(); }); }
    bool undoCurrentTransactionOnly() { return replay ([this] { return juce::UndoManager::undoCurrentTransactionOnly(); }); }

private:
    template <typename Step>
    bool replay (Step&& step)
    {
        if (model == nullptr)
            return step();
        const ModulationModel::Replay replaying (*model);
        return step();
    }

    ModulationModel* model = nullptr;
};
} // namespace zorel
