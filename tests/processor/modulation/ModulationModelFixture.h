/*
 * Builds a modulation model on a parameter tree and an undo manager, so that tests can edit it,
 * undo the edit and compare the results. Edits change the document tree under the model's mutex
 * and inside a Mutation, while the undo manager records the step. The comparison helpers then tell
 * whether two configurations or snapshots play alike, leaving out values that may move on even
 * when an edit is undone.
 */
#pragma once

#include <string>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/modulation/ModulationNotificationsProbe.h"
#include "processor/modulation/ModulationTestTrees.h"
#include "params/ParameterCatalog.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationModel.h"
#include "processor/modulation/ModulationTargetList.h"
#include "processor/ProcessorUndoManager.h"
#include "support/BareProcessor.h"

namespace zorel::test
{
// What the processor gives the model, and nothing else: the catalog's parameter
// tree bound to an undo manager, and the model built on both in that order.
class ModelHost : private BareProcessor
{
public:
    // Runs after all members are built, so the pointer handed over refers to a finished model.
    ModelHost() { undoManager.setModulationModel (&model); }
    // The model is destroyed before the undo manager, so the pointer is cleared while both still
    // exist.
    ~ModelHost() override { undoManager.setModulationModel (nullptr); }

    // Members are built in this order and destroyed in reverse: each later one takes a pointer or
    // reference to an earlier one.
    ProcessorUndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters { *this, &undoManager, "PARAMETERS",
                                                    params::createParameterLayoutFromCatalog() };
    ModulationModel model { parameters, &undoManager };
    ModulationNotificationsProbe probe { model.notifications };

    std::string xml() const { return xmlText (model.getState()); }

    // A module inserted the way the Mod Engine panel's add action inserts one.
    void addModule (domain::ModulatorId slot, domain::ModulatorType type, const juce::String& step = "Add Module")
    {
        // The lock is taken first and released last, so the mutation also ends under the mutex.
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        // Opens a step of its own, so the append does not join whatever was recorded before.
        undoManager.beginNewTransaction (step);
        model.getState().appendChild (ModulationDocument::makeSource (slot, type), &undoManager);
    }

    void removeModule (domain::ModulatorId slot)
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        undoManager.beginNewTransaction ("Remove Module");
        model.getState().removeChild (model.sourceNode (slot), &undoManager);
    }

    juce::RangedAudioParameter& parameter (int target)
    {
        // The target must have a parameter in the tree, since the result is dereferenced.
        return *parameters.getParameter (describeTarget (static_cast<ModulationTarget> (target)).parameterId);
    }
};

constexpr ModulationAssignment assignment (domain::ModulatorId slot, int target)
{
    return { slot, static_cast<ModulationTarget> (target) };
}

// Equal sounds: everything the engine plays from, but not the restart counter
// (undoing a trigger change restarts the slot once more rather than going back).
inline bool sameConfig (const domain::ModulatorConfig& a, const domain::ModulatorConfig& b)
{
    // Floats are compared exactly: undo is expected to restore the same value, not a near one.
    const auto &ra = a.random, &rb = b.random;
    const auto &sa = a.shape, &sb = b.shape;
    const auto &ea = a.evolution, &eb = b.evolution;
    return a.active == b.active && a.type == b.type && a.bypassed == b.bypassed && a.macroValue == b.macroValue
           && ra.trigger == rb.trigger && ra.linked == rb.linked && ra.sync == rb.sync && ra.hz == rb.hz
           && ra.smooth == rb.smooth && ra.division == rb.division && ra.distribution.uniform == rb.distribution.uniform
           && ra.distribution.cdf == rb.distribution.cdf && sa.trigger == sb.trigger && sa.loop == sb.loop
           && sa.sync == sb.sync && sa.step == sb.step && sa.hz == sb.hz && sa.phase == sb.phase
           && sa.division == sb.division && sa.grid == sb.grid && sa.curve == sb.curve && ea.enabled == eb.enabled
           && ea.advance == eb.advance && ea.grainLength == eb.grainLength && ea.wraps == eb.wraps;
}

inline bool sameSound (const domain::ModulationSnapshot& a, const domain::ModulationSnapshot& b)
{
    // Slots are compared by index. The revision is left out, so snapshots from different
    // publications can match.
    for (size_t s = 0; s < a.modulators.size(); ++s)
    {
        const auto &x = a.modulators[s], &y = b.modulators[s];
        if (! sameConfig (x.config, y.config) || x.ranges != y.ranges || x.routed != y.routed || x.inverted != y.inverted)
            return false;
    }
    return true;
}
} // namespace zorel::test
