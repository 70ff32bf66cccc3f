// The add-module menu of the Mod Engine panel on a real processor's model, opened
// by a real click on "+" and answered through the recorded menu.

#include "panels/modengine/ModEnginePanelRig.h"
#include "support/ui/MouseDrivers.h"
#include "support/ui/Probes.h"

namespace zorel::test
{
namespace
{
using domain::ModulatorId;
using domain::ModulatorType;

// Opens the menu through the "+" button or the panel's own call, answers it by item number through
// the recorder, and checks the effect on the model, the selection and the undo history. The tests
// add modules straight to the document to decide which slots are free. Tabs catch up with the
// model when the hub ticks, while the model itself can be read right after an answer.
class ModEngineAddModuleMenu : public ModEnginePanelRig
{
protected:
    void addModule (ModulatorId slot)
    {
        putModule (slot);
        deliver();
    }

    void clickPlus()
    {
        PeerMouse mouse (*panel);
        mouse.click (centreOf (panel->addModuleButton));
        pump (10);
    }
};

TEST_F (ModEngineAddModuleMenu, TheEnvelopeGoesIntoTheFirstFreeSlotAsOneStepAndIsSelected)
{
    // With module1 present by default, filling module2 makes module3 the first free slot.
    addModule (ModulatorId::module2);
    UndoProbe undo (processor.getUndoManager());
    const auto steps = undo.steps();
    const auto publications = model.publicationCount();

    clickPlus();
    ASSERT_EQ (menus.count(), 1);
    std::vector<juce::String> texts;
    for (const auto& item : menus.items())
    {
        texts.push_back (item.text);
        EXPECT_TRUE (item.enabled) << item.text;
    }
    EXPECT_EQ (texts, (std::vector<juce::String> { "LFO", "Envelope", "Random", "S&H", "EVO Shape", "EVO Random" }));

    // Answers count from 1, so 2 is "Envelope": a shape module with a trigger of 1 and a loop of
    // 0, not a type of its own.
    menus.answer (2);
    const auto config = model.configuration (ModulatorId::module3);
    EXPECT_EQ (config.type, ModulatorType::shape);
    EXPECT_EQ (config.shape.trigger, 1);
    EXPECT_EQ (config.shape.loop, 0);
    EXPECT_EQ (selection.selectedSource(), ModulatorId::module3);
    EXPECT_EQ (undo.steps(), steps + 1);
    EXPECT_EQ (undo.names()[0], "Add Shape Module");
    EXPECT_EQ (model.publicationCount(), publications + 1);
    hub.tick();
    pump (20);
    bool tabShown = false;
    for (const auto& tab : panel->sourceTabs())
        tabShown = tabShown || tab->handle.id == ModulatorId::module3;
    EXPECT_TRUE (tabShown);
}

TEST_F (ModEngineAddModuleMenu, AFullModelDisablesEveryItemAndADismissalOrAGonePanelAddsNothing)
{
    clickPlus();
    menus.answer (0);
    EXPECT_FALSE (model.configuration (ModulatorId::module2).active) << "dismissed";

    clickPlus();
    window.reset();
    panel.reset();
    // The menu outlives the panel that opened it, so its answer must find the panel gone and leave
    // the model as it was.
    menus.answer (1);
    EXPECT_FALSE (model.configuration (ModulatorId::module2).active) << "the panel went first";

    panel = std::make_unique<ModEnginePanel> (processor.getParameterTree(), model, selection);
    panel->setSize (900, 300);
    window = std::make_unique<DesktopWindow> (*panel);
    for (auto slot : { ModulatorId::module2, ModulatorId::module3, ModulatorId::module4, ModulatorId::module5,
                       ModulatorId::module6, ModulatorId::module7, ModulatorId::module8 })
        addModule (slot);
    // Called directly because a full model disables the "+" button.
    panel->showAddModuleMenu();
    ASSERT_GE (menus.count(), 3);
    for (const auto& item : menus.items())
        EXPECT_FALSE (item.enabled) << item.text;
    const auto publications = model.publicationCount();
    menus.answer (3);
    EXPECT_EQ (model.publicationCount(), publications);
}
} // namespace
} // namespace zorel::test
