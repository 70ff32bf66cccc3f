#pragma once

// The Mod Engine panel on a real processor's modulation model, in a window of
// its own, with the model's notifications delivered when the test says so.

#include <memory>

#include "panels/modengine/ModEnginePanel.h"
#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationNotificationsProbe.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MenuRecorder.h"

namespace zorel::test
{
class ModEnginePanelRig : public GuiTest
{
protected:
    explicit ModEnginePanelRig (int width = 900, int height = 300)
    {
        deliver();
        panel->setSize (width, height);
        window = std::make_unique<DesktopWindow> (*panel);
        pump (20);
    }

    ~ModEnginePanelRig() override
    {
        window.reset();
        panel.reset();
    }

    void deliver() { hub.tick(); }

    // A module put into the document directly, outside the undo history, in
    // place of whatever the slot held; delivered at the next `deliver`.
    void putModule (domain::ModulatorId slot, domain::ModulatorType type = domain::ModulatorType::random)
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        if (auto old = model.sourceNode (slot); old.isValid())
            model.getState().removeChild (old, nullptr);
        model.getState().appendChild (ModulationDocument::makeSource (slot, type), nullptr);
    }

    void dropModule (domain::ModulatorId slot)
    {
        const std::scoped_lock lock (model.mutex);
        const ModulationModel::Mutation mutation (model);
        model.getState().removeChild (model.sourceNode (slot), nullptr);
    }

    juce::Point<float> centreOf (juce::Component& c) const
    {
        return panel->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    ZorelAudioProcessor processor;
    ModulationModel& model = processor.getModulationModel();
    ModulationNotificationsProbe hub { model.notifications };
    ModulationSelection selection;
    MenuRecorder menus;
    std::unique_ptr<ModEnginePanel> panel = std::make_unique<ModEnginePanel> (processor.getParameterTree(), model, selection);
    std::unique_ptr<DesktopWindow> window;
};
} // namespace zorel::test
