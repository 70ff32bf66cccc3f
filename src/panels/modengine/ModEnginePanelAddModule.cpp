// The "+" button's menu: a new module of one of six kinds in the first free
// module slot, made and configured as one undo step, then selected.

#include "panels/modengine/ModEnginePanel.h"
#include "panels/modengine/ModuleAddPresets.h"
#include "ui/MenuHost.h"
#include "ui/StylizedMenu.h"

namespace zorel
{
void ModEnginePanel::showAddModuleMenu()
{
    const bool slotFree = canAddModule (model);
    StylizedMenu menu;
    for (const auto& preset : moduleAddPresets)
        menu.addItem (preset.itemId, preset.text, slotFree);

    const juce::Component::SafePointer<ModEnginePanel> safe (this);
    showMenu (menu, StylizedMenu::atPointer (&addModuleButton), [safe] (int result)
    {
        if (safe == nullptr)
            return;
        if (const auto slot = addModulePreset (safe->model, result))
            safe->selection.select (*slot);
    });
}
} // namespace zorel
