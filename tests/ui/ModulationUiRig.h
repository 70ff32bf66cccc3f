#pragma once

// A real processor's modulation model, parameter tree and undo history, with an
// editor's selection, for the widgets that show and edit modulation.

#include <memory>
#include <mutex>

#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationNotificationsProbe.h"
#include "processor/modulation/ModulationSelection.h"
#include "processor/modulation/ModulationTargetList.h"

namespace zorel::test
{
// Layer 0's probe wraps (depth scale 1); its pan does not.
inline constexpr auto wrappingTarget = static_cast<ModulationTarget> (0);
inline constexpr auto plainTarget = static_cast<ModulationTarget> (17);

struct ModulationUiRig
{
    std::unique_ptr<ZorelAudioProcessor> processor = std::make_unique<ZorelAudioProcessor>();
    ModulationModel& model = processor->getModulationModel();
    juce::AudioProcessorValueTreeState& parameters = processor->getParameterTree();
    ProcessorUndoManager& undo = processor->getUndoManager();
    ModulationSelection selection;
    ModulationNotificationsProbe notifications { model.notifications };

    juce::RangedAudioParameter& parameter (ModulationTarget t)
    {
        return *parameters.getParameter (describeTarget (t).parameterId);
    }

    void setBase (ModulationTarget t, float normalised) { parameter (t).setValueNotifyingHost (normalised); }

    static float scaleOf (ModulationTarget t) { return describeTarget (t).displayScale; }

    // A route with this range (in multiples of the target's scale) and polarity.
    void route (domain::ModulatorId slot, ModulationTarget t, float lo, float hi, ModulationPolarity polarity)
    {
        const ModulationAssignment a { slot, t };
        model.setRange (a, { lo * scaleOf (t), hi * scaleOf (t) });
        if (model.polarity (a) != polarity)
            model.setPolarity (a, polarity);
        model.setRange (a, { lo * scaleOf (t), hi * scaleOf (t) });
    }

    // Deletes and re-creates a module, as the Mod Engine does: its handles go stale.
    void replaceModule (domain::ModulatorId slot)
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        undo.beginNewTransaction ("Replace Module");
        model.getState().removeChild (model.sourceNode (slot), &undo);
        model.getState().appendChild (ModulationDocument::makeSource (slot, domain::ModulatorType::random), &undo);
    }

    // Delivers pending change notices, as the hub's timer would.
    void deliver() { notifications.tick(); }

    juce::String canonicalXml() const { return ModulationModel::canonicalState (model.getState()).toXmlString(); }
};
} // namespace zorel::test
