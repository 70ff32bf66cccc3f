#include "processor/modulation/ModulationSelection.h"

namespace zorel
{
// The lambda form of the listener list's call is the one that survives listeners
// being removed while it iterates.

void ModulationSelection::select (std::optional<domain::ModulatorId> slot)
{
    if (slot == selected)
        return;
    selected = slot;
    listeners.call ([] (Listener& l) { l.selectedSourceChanged(); });
}

void ModulationSelection::touch (ModulationTarget target)
{
    if (focused == target)
        return;
    focused = target;
    listeners.call ([] (Listener& l) { l.focusedTargetChanged(); });
}

void ModulationSelection::reveal (ModulationAssignment assignment)
{
    select (assignment.source);
    touch (assignment.target);
    listeners.call ([] (Listener& l) { l.focusedAssignmentRequested(); });
}
} // namespace zorel
