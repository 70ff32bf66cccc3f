// What the Mod Engine panel shows for the selected source: the left view that
// fits its kind, its settings strip and the tabs' toggle states.

#include "panels/modengine/ModEnginePanel.h"

namespace zorel
{
// Without an active selected source the default configuration stands, so the later steps need no
// separate empty case.
void ModEnginePanel::updateSourceSettings()
{
    const auto source = selection.selectedSource();
    domain::ModulatorConfig config;
    if (source.has_value())
        if (const auto current = model.configuration (*source); current.active)
            config = current;

    const bool active = config.active;
    const bool fixedKind = active && domain::isFixedType (config.type);
    const bool isShape = active && config.type == domain::ModulatorType::shape;
    // Remembered because the single fixed-source tab acts on this source, even after a module has
    // been selected. It must be set before the labels are refreshed below.
    if (fixedKind)
        lastMacroSource = *source;

    for (auto& tab : tabs)
    {
        // The macroX tab stands for all fixed sources and lights up for whichever of them is
        // selected.
        const bool on = tab->handle.id == domain::ModulatorId::macroX
                            ? source.has_value() && ! domain::isModuleSlot (*source)
                            : source.has_value() && *source == tab->handle.id;
        tab->setToggleState (on, juce::dontSendNotification);
    }
    refreshTabLabels();
    macroView.midiInputs.highlightedSource = source.has_value() ? domain::slotIndex (*source) : -1;
    macroView.midiInputs.repaint();
    updateAddAssignmentField();

    // Compared before the setVisible calls, which would erase the difference.
    const bool visibilityChanged = macroView.isVisible() != fixedKind
                                   || randomView.isVisible() != (! fixedKind && ! isShape)
                                   || shapeView.isVisible() != (! fixedKind && isShape);
    macroView.setVisible (fixedKind);
    randomView.setVisible (! fixedKind && ! isShape);
    shapeView.setVisible (! fixedKind && isShape);
    // Called on its own line so that it runs even if a view already changed; inside the condition,
    // short-circuiting could skip it.
    const bool fieldsChanged = showSourceSettingFields (config, fixedKind);
    if (visibilityChanged || fieldsChanged)
    {
        resized();
        repaint();
        return;
    }
    repaint (viewArea.getUnion (settingsArea));
}
} // namespace zorel
