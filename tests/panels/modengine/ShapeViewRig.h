#pragma once

// The shape editor on a real processor's modulation model, with a shape module
// in slot 7 and the default random module in slot 6, shown in a window of its
// own. The library root is the fixture's sandbox.

#include <memory>

#include "domain/ShapeCurve.h"
#include "panels/modengine/ShapeModulationView.h"
#include "processor/PluginProcessor.h"
#include "processor/modulation/ModulationDocument.h"
#include "processor/modulation/ModulationNotificationsProbe.h"
#include "processor/presets/ContentLibrary.h"
#include "support/ui/DesktopWindow.h"
#include "support/ui/GuiTest.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"

namespace zorel::test
{
inline constexpr auto randomSlot = domain::ModulatorId::module1;
inline constexpr auto shapeSlot = domain::ModulatorId::module2;

inline domain::ShapeCurve curveOf (std::initializer_list<domain::ShapePoint> points)
{
    domain::ShapeCurve c;
    c.count = 0;
    for (const auto& p : points)
        c.points[(size_t) c.count++] = p;
    for (auto i = (size_t) c.count; i < c.points.size(); ++i)
        c.points[i] = {};
    return c;
}

class ShapeViewTest : public GuiTest
{
protected:
    ShapeViewTest()
    {
        {
            const std::scoped_lock lock (model.mutex);
            const ModulationModel::Mutation mutation (model);
            model.getState().appendChild (ModulationDocument::makeSource (shapeSlot, domain::ModulatorType::shape),
                                          nullptr);
        }
        undo.clearUndoHistory();
        deliver();
    }

    ~ShapeViewTest() override
    {
        window.reset();
        views.clear();
    }

    // A view of the mode, sized and shown on the desktop; the selection picks `slot` first.
    ShapeModulationView& show (bool probability, domain::ModulatorId slot, int w = 420, int h = 230)
    {
        selection.select (slot);
        views.push_back (std::make_unique<ShapeModulationView> (model, selection, ContentLibrary::defaultRoot(),
                                                                probability));
        auto& view = *views.back();
        view.setSize (w, h);
        window = std::make_unique<DesktopWindow> (view);
        pump (20);
        return view;
    }

    // A curve, grid and step flag stored for a source as one step, as a recall would.
    void store (domain::ModulatorId slot, const domain::ShapeCurve& curve, int grid = 16, bool step = false,
                const juce::String& name = "Test")
    {
        model.beginSourceEdit (slot, "Set Up");
        model.setShapeCurve (slot, curve, name);
        auto shape = model.configuration (slot).shape;
        shape.grid = grid;
        shape.step = step;
        model.setShapeSettings (slot, shape);
        model.endSourceEdit (slot);
        deliver();
    }

    domain::ShapeCurve curveIn (domain::ModulatorId slot) const { return model.configuration (slot).shape.curve; }

    // Pending change notices, delivered as the hub's timer would.
    void deliver() { hub.tick(); }

    static juce::Component* child (juce::Component& parent, const juce::String& name)
    {
        for (auto* c : parent.getChildren())
            if (c->getName() == name)
                return c;
        return nullptr;
    }

    ZorelAudioProcessor processor;
    ModulationModel& model = processor.getModulationModel();
    ProcessorUndoManager& undo = processor.getUndoManager();
    ModulationSelection selection;
    ModulationNotificationsProbe hub { model.notifications };
    std::vector<std::unique_ptr<ShapeModulationView>> views;
    std::unique_ptr<DesktopWindow> window;
};
} // namespace zorel::test
